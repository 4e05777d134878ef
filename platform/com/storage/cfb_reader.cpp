// Reads a whole compound file (version 3 or 4) into the model. Every sector
// number, chain and directory link is checked before it is followed, so a
// damaged file gives an error code, never a crash or an endless loop.
#include "com_internal.h"
#include "storage/cfb_format.h"

#include <cstring>
#include <set>

namespace kvcom::storage {
namespace {

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
GUID getGuid(const uint8_t* p) {
    GUID g;
    g.Data1 = get32(p);
    g.Data2 = get16(p + 4);
    g.Data3 = get16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}
FILETIME getTime(const uint8_t* p) {
    return FILETIME{get32(p), get32(p + 4)};
}

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& image) : image_(image) {}

    HRESULT read(std::shared_ptr<Entry>& root) {
        if (!hasCompoundFileSignature(image_.data(), image_.size())) return STG_E_FILEALREADYEXISTS;
        HRESULT hr = readHeader();
        if (FAILED(hr)) return hr;
        if (!readFat() || !readDirectory() || !readMiniStream()) return STG_E_DOCFILECORRUPT;
        root = std::make_shared<Entry>();
        root->isStorage = true;
        root->clsid = getGuid(dirEntry(0) + 80);
        root->stateBits = get32(dirEntry(0) + 96);
        root->modified = getTime(dirEntry(0) + 108);
        visited_.assign(dirCount_, false);
        visited_[0] = true;
        return addChildren(*root, get32(dirEntry(0) + 76), 0) ? S_OK : STG_E_DOCFILECORRUPT;
    }

private:
    HRESULT readHeader() {
        const uint8_t* h = image_.data();
        const uint16_t major = get16(h + 26), shift = get16(h + 30);
        if (get16(h + 28) != 0xFFFE ||
            !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || get16(h + 32) != 6 ||
            get32(h + 56) != kMiniStreamCutoff)
            return STG_E_INVALIDHEADER;
        sectorSize_ = size_t(1) << shift;
        if (image_.size() < sectorSize_) return STG_E_INVALIDHEADER;
        // The last sector may be cut short; what is missing reads as zeros.
        sectorCount_ = (image_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        version4_ = major == 4;
        return S_OK;
    }

    // Bytes of a sector, or null when the number is out of the file.
    bool sectorInto(uint32_t n, std::vector<uint8_t>& out) const {
        if (n >= sectorCount_ || n > kMaxRegularSector) return false;
        size_t offset = sectorSize_ * (size_t(n) + 1);
        size_t avail = std::min(sectorSize_, image_.size() - offset);
        size_t at = out.size();
        out.resize(at + sectorSize_, 0);
        std::memcpy(out.data() + at, image_.data() + offset, avail);
        return true;
    }

    bool readFat() {
        const uint8_t* h = image_.data();
        const uint32_t fatSectors = get32(h + 44);
        if (fatSectors > sectorCount_) return false;
        std::vector<uint32_t> fatList;
        for (size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(get32(h + 76 + 4 * i));
        uint32_t difat = get32(h + 68);
        const size_t perSector = sectorSize_ / 4;
        for (size_t steps = 0; fatList.size() < fatSectors; ++steps) {
            std::vector<uint8_t> s;
            if (steps > sectorCount_ || !sectorInto(difat, s)) return false;
            for (size_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
                fatList.push_back(get32(s.data() + 4 * i));
            difat = get32(s.data() + 4 * (perSector - 1));
        }
        std::vector<uint8_t> bytes;
        for (uint32_t n : fatList)
            if (!sectorInto(n, bytes)) return false;
        fat_.resize(bytes.size() / 4);
        for (size_t i = 0; i < fat_.size(); ++i)
            fat_[i] = get32(bytes.data() + 4 * i);
        return true;
    }

    // The sectors of a chain in `table`, each below `limit`; false for a
    // chain that leaves the table, loops or ends in a special value.
    static bool chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit,
                      std::vector<uint32_t>& out) {
        out.clear();
        for (uint32_t n = start; n != kEndOfChain; n = table[n]) {
            if (n >= limit || n >= table.size() || out.size() >= limit) return false;
            out.push_back(n);
        }
        return true;
    }

    // Every sector of a chain, in order.
    bool readChain(uint32_t start, std::vector<uint8_t>& out) const {
        std::vector<uint32_t> sectors;
        if (!chain(fat_, start, sectorCount_, sectors)) return false;
        out.clear();
        out.reserve(sectors.size() * sectorSize_);
        for (uint32_t n : sectors)
            if (!sectorInto(n, out)) return false;
        return true;
    }

    // The first `size` bytes of a chain, which must be that long.
    bool readRegular(uint32_t start, uint64_t size, std::vector<uint8_t>& out) const {
        if (!readChain(start, out) || out.size() < size) return false;
        out.resize(size_t(size));
        return true;
    }

    bool readDirectory() {
        if (!readChain(get32(image_.data() + 48), directory_)) return false;
        dirCount_ = directory_.size() / kDirEntrySize;
        return dirCount_ > 0 && dirEntry(0)[66] == kTypeRoot;
    }
    const uint8_t* dirEntry(uint32_t sid) const { return directory_.data() + sid * kDirEntrySize; }

    uint64_t streamSize(const uint8_t* d) const {
        // Version 3 writers may leave garbage in the high half.
        return version4_ ? uint64_t(get32(d + 120)) | uint64_t(get32(d + 124)) << 32
                         : get32(d + 120);
    }

    bool readMiniStream() {
        const uint8_t* h = image_.data();
        std::vector<uint8_t> bytes;
        const uint32_t miniFatStart = get32(h + 60);
        if (!readChain(miniFatStart, bytes)) return false;
        miniFat_.resize(bytes.size() / 4);
        for (size_t i = 0; i < miniFat_.size(); ++i)
            miniFat_[i] = get32(bytes.data() + 4 * i);
        const uint8_t* root = dirEntry(0);
        const uint64_t size = streamSize(root);
        if (size > uint64_t(sectorCount_) * sectorSize_) return false;
        return size == 0 || readRegular(get32(root + 116), size, miniStream_);
    }

    bool readStream(const uint8_t* d, std::vector<uint8_t>& out) const {
        const uint64_t size = streamSize(d);
        if (size > kMaxStreamSize) return false;
        if (size == 0) return true;
        if (size >= kMiniStreamCutoff) return readRegular(get32(d + 116), size, out);
        std::vector<uint32_t> sectors;
        const size_t miniCount = miniStream_.size() / kMiniSectorSize;
        if (!chain(miniFat_, get32(d + 116), miniCount, sectors)) return false;
        if (sectors.size() * kMiniSectorSize < size) return false;
        for (uint32_t n : sectors)
            out.insert(out.end(), miniStream_.begin() + n * kMiniSectorSize,
                       miniStream_.begin() + (n + 1) * kMiniSectorSize);
        out.resize(size_t(size));
        return true;
    }

    // Walks the sibling tree under a storage; every entry is visited at most
    // once in the whole file, which also rules out cycles. Siblings are
    // walked with a list of pending entries (a degenerate tree may be a long
    // chain); only nested storages recurse, and their depth is bounded.
    bool addChildren(Entry& parent, uint32_t first, int nesting) {
        if (nesting > kMaxNesting) return false;
        std::vector<uint32_t> pending{first};
        std::set<std::u16string> names; // case-folded, to spot duplicates quickly
        while (!pending.empty()) {
            const uint32_t sid = pending.back();
            pending.pop_back();
            if (sid == kNoStream) continue;
            if (sid >= dirCount_ || visited_[sid]) return false;
            visited_[sid] = true;
            const uint8_t* d = dirEntry(sid);
            const uint8_t type = d[66];
            const uint16_t nameBytes = get16(d + 64);
            if ((type != kTypeStorage && type != kTypeStream) || nameBytes < 2 || nameBytes > 64 ||
                nameBytes % 2)
                return false;
            std::u16string units;
            for (size_t i = 0; i + 1 < nameBytes / 2u; ++i)
                units += char16_t(get16(d + 2 * i));
            auto entry = std::make_shared<Entry>();
            entry->name = fromUtf16(units);
            entry->isStorage = type == kTypeStorage;
            if (entry->isStorage) {
                entry->clsid = getGuid(d + 80);
                entry->stateBits = get32(d + 96);
                entry->created = getTime(d + 100);
                entry->modified = getTime(d + 108);
                if (!addChildren(*entry, get32(d + 76), nesting + 1)) return false;
            } else if (!readStream(d, entry->data)) {
                return false;
            }
            // A name that appears twice under one storage keeps one entry.
            for (char16_t& u : units)
                u = char16_t(upperCase(WCHAR(u)));
            if (names.insert(units).second) parent.children.push_back(std::move(entry));
            pending.push_back(get32(d + 68));
            pending.push_back(get32(d + 72));
        }
        return true;
    }

    static constexpr int kMaxNesting = 256;

    const std::vector<uint8_t>& image_;
    size_t sectorSize_ = 512;
    size_t sectorCount_ = 0;
    bool version4_ = false;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint8_t> directory_;
    std::vector<uint8_t> miniStream_;
    size_t dirCount_ = 0;
    std::vector<bool> visited_;
};

} // namespace

bool hasCompoundFileSignature(const uint8_t* bytes, size_t size) {
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= kHeaderSize && std::memcmp(bytes, kSignature, 8) == 0;
}

HRESULT readCompoundFile(const std::vector<uint8_t>& image, std::shared_ptr<Entry>& root) {
    try {
        return Reader(image).read(root);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

} // namespace kvcom::storage
