// Copying elements between storages through their interfaces, so that the
// two may belong to different files (or to other implementations).
#pragma once
#include "objbase.h"

namespace kvcom::storage {

// Copies one element of `from` into `to` under `newName`, replacing an
// element of that name there.
HRESULT copyElement(IStorage* from, const OLECHAR* name, bool isStorage, IStorage* to,
                    const OLECHAR* newName);

// Copies every element of `from` into `to`, except those named in `exclude`
// and the kinds (IID_IStorage, IID_IStream) listed in `excludeKinds`. The
// class of `from` goes along.
HRESULT copyContents(IStorage* from, IStorage* to, DWORD excludeKindCount, const IID* excludeKinds,
                     SNB exclude);

} // namespace kvcom::storage
