// One open compound file: its model, the file behind it, and the rules for
// when the model reaches the file. Transacted: only on Commit (a Revert reads
// the file again). Direct: on Commit and when the last interface on the file
// is released.
#pragma once
#include "storage/entry.h"

#include <mutex>

namespace kvcom::storage {

class Document {
public:
    // StgCreateDocfile and StgOpenStorage after their flags were checked.
    static HRESULT create(const std::string& path, DWORD mode, std::shared_ptr<Document>& out);
    static HRESULT open(const std::string& path, DWORD mode, std::shared_ptr<Document>& out);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Every interface on the file serialises on this lock.
    std::mutex mutex;

    std::shared_ptr<Entry> root() const { return root_; }
    DWORD mode() const { return mode_; }
    bool writable() const { return (mode_ & 3) != STGM_READ; }
    const std::string& path() const { return path_; }
    void markDirty() { dirty_ = true; }
    HRESULT commit();
    HRESULT revert();

private:
    Document(int fd, std::string path, DWORD mode);
    HRESULT load();
    HRESULT replaceFile(const std::vector<uint8_t>& image);

    int fd_;
    std::string path_;
    DWORD mode_;
    std::shared_ptr<Entry> root_;
    bool dirty_ = false;
};

// Access modes as STGM bits: valid combinations only.
bool isValidAccess(DWORD mode);
bool isValidShare(DWORD mode);

} // namespace kvcom::storage
