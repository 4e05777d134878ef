// Writes a whole compound file. Layout: header, stream sectors, the mini
// stream, the mini FAT, the directory, then the FAT and any DIFAT sectors.
#include "com_internal.h"
#include "storage/cfb_format.h"

#include <algorithm>
#include <cstring>

namespace kvcom::storage {
namespace {

// Sector size of the written file. The header records it as a shift of 9, so the two must change
// together.
constexpr size_t kSector = 512;
// Each FAT entry is a 4-byte sector number, so one sector holds 128 of them. Mini FAT and DIFAT
// sectors use the same count.
constexpr size_t kFatPerSector = kSector / 4;
// The header carries the first 109 FAT sector numbers itself, 4 bytes each from offset 76. FAT
// sectors beyond these are listed in DIFAT sectors.
constexpr size_t kHeaderDifat = 109;

// One directory slot to be written. Its index in dirs_ is its directory ID, which left, right,
// child and the parent's child field refer to. layOutStreams fills in start and size.
struct DirRecord {
    const Entry* entry;
    std::u16string name;
    uint8_t type;
    uint8_t color = kBlack;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

// Little-endian stores, the byte order the header declares.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
// The first three GUID fields are stored little-endian, the last eight bytes as they are.
void putGuid(uint8_t* p, const GUID& g) {
    put32(p, g.Data1);
    put16(p + 4, g.Data2);
    put16(p + 6, g.Data3);
    std::memcpy(p + 8, g.Data4, 8);
}
void putTime(uint8_t* p, const FILETIME& t) {
    put32(p, t.dwLowDateTime);
    put32(p + 4, t.dwHighDateTime);
}

class Writer {
public:
    // The root always takes slot 0. addChildren then numbers the rest of the tree depth first,
    // storage by storage.
    explicit Writer(const Entry& root) {
        dirs_.push_back({&root, u"Root Entry", kTypeRoot});
        addChildren(0);
    }

    // The calls fix the sector order: stream chains and the mini stream and mini FAT
    // (layOutStreams), then the directory, then FAT and DIFAT. Each step appends to fat_, so
    // image() runs once per Writer, as writeCompoundFile does.
    std::vector<uint8_t> image() {
        layOutStreams();
        // Rounds up to whole sectors. Slots left over in the last sector are written as unused
        // entries below.
        const size_t dirSectors = (dirs_.size() * kDirEntrySize + kSector - 1) / kSector;
        const uint32_t firstDir = uint32_t(fat_.size());
        appendChain(dirSectors);
        // The FAT describes itself and the DIFAT sectors too: grow both until
        // they cover every sector.
        size_t fatSectors = 0, difatSectors = 0;
        // Each pass can only raise the counts, and the loop stops when a pass changes nothing.
        // Example: 200 sectors so far give total 200 and needFat 2. The next pass sees total 202,
        // still needFat 2, and stops. Each DIFAT sector holds 127 numbers plus a link, so 237 FAT
        // sectors need (128 + 126) / 127 = 2 DIFAT sectors.
        for (;;) {
            size_t total = fat_.size() + fatSectors + difatSectors;
            size_t needFat = (total + kFatPerSector - 1) / kFatPerSector;
            size_t needDifat =
                needFat > kHeaderDifat
                    ? (needFat - kHeaderDifat + kFatPerSector - 2) / (kFatPerSector - 1)
                    : 0;
            if (needFat == fatSectors && needDifat == difatSectors) break;
            fatSectors = needFat;
            difatSectors = needDifat;
        }
        const uint32_t firstFat = uint32_t(fat_.size());
        // FAT and DIFAT sectors are marked in the FAT with their special values rather than
        // chained.
        fat_.insert(fat_.end(), fatSectors, kFatSector);
        const uint32_t firstDifat = uint32_t(fat_.size());
        fat_.insert(fat_.end(), difatSectors, kDifatSector);
        const size_t sectors = fat_.size();
        // Pads the FAT to whole sectors with free entries. The loop above made fatSectors * 128
        // cover every sector counted in sectors.
        fat_.resize(fatSectors * kFatPerSector, kFreeSector);

        // Zero-filled, so every field not written below stays zero: reserved bytes, the header's
        // CLSID, name padding and terminators.
        std::vector<uint8_t> out(kHeaderSize + sectors * kSector, 0);
        // Sector n begins right after the header; sector numbers in the FAT and directory count
        // from here.
        auto sector = [&](size_t n) { return out.data() + kHeaderSize + n * kSector; };
        writeHeader(out.data(), firstDir, fatSectors, firstFat, difatSectors, firstDifat);
        // appendChain gives each large stream consecutive sectors, so one copy from its first
        // sector fills the whole chain. The rest of its last sector stays zero.
        for (const DirRecord& d : dirs_)
            if (d.type == kTypeStream && d.size >= kMiniStreamCutoff)
                std::memcpy(sector(d.start), d.entry->data.data(), d.entry->data.size());
        // The mini stream sits in the root entry's chain, which layOutStreams laid out.
        if (!miniStream_.empty())
            std::memcpy(sector(dirs_[0].start), miniStream_.data(), miniStream_.size());
        // The mini FAT sectors are consecutive, so its entries are written as one run across
        // sector boundaries. The FAT below is written the same way.
        for (size_t i = 0; i < miniFat_.size(); ++i)
            put32(sector(miniFatStart_) + 4 * i, miniFat_[i]);
        // Every slot in the directory sectors is written, and those past the last record are
        // written as unused.
        for (size_t i = 0; i < dirSectors * kSector / kDirEntrySize; ++i)
            writeDirEntry(sector(firstDir) + i * kDirEntrySize,
                          i < dirs_.size() ? &dirs_[i] : nullptr);
        for (size_t i = 0; i < fat_.size(); ++i)
            put32(sector(firstFat) + 4 * i, fat_[i]);
        // FAT sector numbers from the 110th on go into DIFAT sectors, 127 per sector. Example:
        // with 240 FAT sectors, indices 109..235 fill DIFAT sector 0, and 236..239 take slots 0..3
        // of sector 1.
        for (size_t i = kHeaderDifat; i < fatSectors; ++i) {
            size_t n = (i - kHeaderDifat) / (kFatPerSector - 1),
                   slot = (i - kHeaderDifat) % (kFatPerSector - 1);
            put32(sector(firstDifat + n) + 4 * slot, uint32_t(firstFat + i));
        }
        // Fills the unused slots with free markers and links each DIFAT sector to the next; the
        // last gets end of chain. With 240 FAT sectors, sector 1 has used = min(4, 127) = 4, so
        // slots 4..126 are marked free.
        for (size_t n = 0; n < difatSectors; ++n) {
            uint8_t* s = sector(firstDifat + n);
            size_t used =
                std::min(fatSectors - kHeaderDifat - n * (kFatPerSector - 1), kFatPerSector - 1);
            for (size_t slot = used; slot < kFatPerSector - 1; ++slot)
                put32(s + 4 * slot, kFreeSector);
            put32(s + 4 * (kFatPerSector - 1),
                  n + 1 < difatSectors ? uint32_t(firstDifat + n + 1) : kEndOfChain);
        }
        return out;
    }

private:
    // Gives the children of a storage consecutive directory slots in
    // directory order and links them as a balanced tree.
    void addChildren(size_t sid) {
        const Entry& storage = *dirs_[sid].entry;
        // Records are built and sorted before insertion, so siblings get consecutive slots in
        // compareNames order, which link needs to form a search tree.
        std::vector<DirRecord> kids;
        for (const auto& c : storage.children)
            kids.push_back({c.get(), toUtf16(c->name), c->isStorage ? kTypeStorage : kTypeStream});
        std::sort(kids.begin(), kids.end(), [](const DirRecord& a, const DirRecord& b) {
            return compareNames(a.name, b.name) < 0;
        });
        const size_t base = dirs_.size();
        dirs_.insert(dirs_.end(), kids.begin(), kids.end());
        // levels is the height of the balanced tree, floor(log2 n) + 1. For example, 5 children
        // give 3 (5, 2, 1).
        size_t levels = 0;
        for (size_t n = kids.size(); n; n /= 2)
            ++levels;
        // A storage with no children gets kNoStream as child, since link returns it for an empty
        // range.
        dirs_[sid].child = link(base, 0, kids.size(), 0, levels);
        // Grandchildren are appended only after all siblings are placed, so each storage's own
        // children stay contiguous.
        for (size_t i = base; i < base + kids.size(); ++i)
            if (dirs_[i].type == kTypeStorage) addChildren(i);
    }

    // Halving the sorted run puts every missing child on the last two levels,
    // so colouring the deepest level red (all else black) gives every path
    // the same number of black nodes and no red node a red child.
    uint32_t link(size_t base, size_t lo, size_t hi, size_t depth, size_t levels) {
        // Example with 5 siblings and levels 3: index 2 becomes the subtree root at depth 0,
        // indices 1 and 4 sit at depth 1, and indices 0 and 3 sit at depth 2 and turn red.
        if (lo >= hi) return kNoStream;
        size_t mid = lo + (hi - lo) / 2;
        DirRecord& d = dirs_[base + mid];
        d.left = link(base, lo, mid, depth + 1, levels);
        d.right = link(base, mid + 1, hi, depth + 1, levels);
        // A lone child (levels 1) stays black.
        d.color = levels > 1 && depth == levels - 1 ? kRed : kBlack;
        return uint32_t(base + mid);
    }

    uint32_t appendChain(size_t count) {
        // A count of 0 leaves the FAT untouched and returns end of chain, which is also the start
        // written for empty chains.
        if (count == 0) return kEndOfChain;
        uint32_t first = uint32_t(fat_.size());
        for (size_t i = 0; i < count; ++i)
            fat_.push_back(i + 1 < count ? uint32_t(fat_.size() + 1) : kEndOfChain);
        return first;
    }

    // Streams are handled in slot order. The mini stream and mini FAT chains come after all
    // large-stream chains.
    void layOutStreams() {
        for (DirRecord& d : dirs_) {
            if (d.type != kTypeStream) continue;
            const std::vector<uint8_t>& data = d.entry->data;
            d.size = data.size();
            // Empty streams keep start kEndOfChain and size 0, and they use no sector at all.
            if (data.empty()) continue;
            if (d.size >= kMiniStreamCutoff) {
                d.start = appendChain((data.size() + kSector - 1) / kSector);
                continue;
            }
            // The mini chain starts at the next free mini FAT index and links consecutively, like
            // appendChain does for sectors.
            size_t count = (data.size() + kMiniSectorSize - 1) / kMiniSectorSize;
            d.start = uint32_t(miniFat_.size());
            for (size_t i = 0; i < count; ++i)
                miniFat_.push_back(i + 1 < count ? uint32_t(miniFat_.size() + 1) : kEndOfChain);
            miniStream_.insert(miniStream_.end(), data.begin(), data.end());
            // Pads the mini stream to whole mini sectors, so each stream's mini sector number
            // matches its byte offset.
            miniStream_.resize(miniFat_.size() * kMiniSectorSize, 0);
        }
        // The mini stream is the root entry's stream.
        dirs_[0].size = miniStream_.size();
        // With no small streams the chain is empty, and the root gets start end of chain and size
        // 0.
        dirs_[0].start = appendChain((miniStream_.size() + kSector - 1) / kSector);
        miniFatSectors_ = (miniFat_.size() * 4 + kSector - 1) / kSector;
        miniFatStart_ = appendChain(miniFatSectors_);
        // Pads the mini FAT to whole sectors with free entries.
        miniFat_.resize(miniFatSectors_ * kFatPerSector, kFreeSector);
    }

    void writeHeader(uint8_t* h, uint32_t firstDir, size_t fatSectors, uint32_t firstFat,
                     size_t difatSectors, uint32_t firstDifat) {
        static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(h, kSignature, 8);
        put16(h + 24, 0x003E); // minor version
        put16(h + 26, 0x0003); // major version 3
        put16(h + 28, 0xFFFE); // little-endian
        put16(h + 30, 9);      // 512-byte sectors
        put16(h + 32, 6);      // 64-byte mini sectors
        put32(h + 44, uint32_t(fatSectors));
        put32(h + 48, firstDir);
        put32(h + 56, uint32_t(kMiniStreamCutoff));
        put32(h + 60, miniFatSectors_ ? miniFatStart_ : kEndOfChain);
        put32(h + 64, uint32_t(miniFatSectors_));
        put32(h + 68, difatSectors ? firstDifat : kEndOfChain);
        put32(h + 72, uint32_t(difatSectors));
        // Slots past the last FAT sector are marked free.
        for (size_t i = 0; i < kHeaderDifat; ++i)
            put32(h + 76 + 4 * i, i < fatSectors ? uint32_t(firstFat + i) : kFreeSector);
    }

    static void writeDirEntry(uint8_t* p, const DirRecord* d) {
        // An unused slot keeps zeros everywhere else, so its type byte is 0.
        if (!d) { // an unused slot
            put32(p + 68, kNoStream);
            put32(p + 72, kNoStream);
            put32(p + 76, kNoStream);
            return;
        }
        // The zeroed buffer supplies the name's terminator.
        for (size_t i = 0; i < d->name.size(); ++i)
            put16(p + 2 * i, uint16_t(d->name[i]));
        // The length is in bytes and includes the terminator: "Root Entry" has 10 code units,
        // giving 22.
        put16(p + 64, uint16_t((d->name.size() + 1) * 2));
        p[66] = d->type;
        p[67] = d->color;
        put32(p + 68, d->left);
        put32(p + 72, d->right);
        put32(p + 76, d->child);
        // Storages and the root carry a class and state bits. Only non-root storages get times, so
        // the root's stay zero.
        if (d->type != kTypeStream) {
            putGuid(p + 80, d->entry->clsid);
            put32(p + 96, d->entry->stateBits);
        }
        if (d->type == kTypeStorage) {
            putTime(p + 100, d->entry->created);
            putTime(p + 108, d->entry->modified);
        }
        put32(p + 116, d->start);
        // Version 3 stores a 32-bit size, so only the low 32 bits are written.
        put32(p + 120, uint32_t(d->size));
    }

    // Directory records indexed by directory ID, with the root first.
    std::vector<DirRecord> dirs_;
    // One entry per sector, indexed by sector number. It grows as chains are appended, and image()
    // pads it to whole FAT sectors.
    std::vector<uint32_t> fat_;
    // Mini FAT, indexed by mini sector number.
    std::vector<uint32_t> miniFat_;
    // The contents of all small streams back to back, each padded to whole mini sectors.
    std::vector<uint8_t> miniStream_;
    size_t miniFatSectors_ = 0;
    // First mini FAT sector, or end of chain when there is none.
    uint32_t miniFatStart_ = kEndOfChain;
};

} // namespace

// Builds the whole image in memory. Allocation failures come out as std::bad_alloc, which
// Document::commit catches.
std::vector<uint8_t> writeCompoundFile(const Entry& root) {
    return Writer(root).image();
}

} // namespace kvcom::storage
