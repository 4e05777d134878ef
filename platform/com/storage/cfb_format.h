// The compound-file format: reading a whole file into the model and writing
// a model out as a file image (version 3: 512-byte sectors, a FAT, a mini
// FAT for streams under 4096 bytes, and a directory whose siblings form a
// red-black tree).
#pragma once
#include "storage/entry.h"

namespace kvcom::storage {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kDirEntrySize = 128;
constexpr size_t kMiniSectorSize = 64;
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint8_t kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;
constexpr uint8_t kRed = 0, kBlack = 1;

bool hasCompoundFileSignature(const uint8_t* bytes, size_t size);

// Reads a file image into a tree whose root is the root storage.
// STG_E_FILEALREADYEXISTS: not a compound file at all; STG_E_INVALIDHEADER: a
// header this reader cannot use; STG_E_DOCFILECORRUPT: damaged structure.
HRESULT readCompoundFile(const std::vector<uint8_t>& image, std::shared_ptr<Entry>& root);

// The version 3 image of a tree.
std::vector<uint8_t> writeCompoundFile(const Entry& root);

} // namespace kvcom::storage
