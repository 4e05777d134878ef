// Interfaces on the elements of an open compound file.
#pragma once
#include "storage/document.h"

namespace kvcom::storage {

// A storage interface on `entry`, or on the document's root when `entry` is
// null. Non-root entries count as open until the interface is released.
IStorage* newStorage(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode);
IStream* newStream(std::shared_ptr<Document> doc, std::shared_ptr<Entry> entry, DWORD mode);

// The STATSTG both kinds of element report (name in task memory unless
// STATFLAG_NONAME).
HRESULT statEntry(const Entry& entry, const std::wstring& name, DWORD mode, DWORD flags,
                  STATSTG* stat);

} // namespace kvcom::storage
