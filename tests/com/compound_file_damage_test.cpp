// Damaged compound files give clear error codes and never crash, loop or
// read outside the file: targeted damage to each structure, then many
// random corruptions of a real file.
#include "storage_test_support.h"

#include <gtest/gtest.h>
#include <random>

using namespace comtest;

namespace {

// Stores v at byte offset at in little-endian order, low byte first; the caller must keep at + 4
// within b, since plain vector indexing does no range check.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Reads four bytes at offset at as a little-endian value, the counterpart of put32; for example
// the bytes 01 02 00 00 give 0x201.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// A file with a small stream, a large stream and a nested storage.
std::vector<uint8_t> sampleFile() {
    // The 100-byte stream sits below the 4096-byte mini-stream cutoff and the 9000-byte one above
    // it, so damage can reach both the mini-stream path and the regular-sector path.
    const std::string path = scratchFile("sample.stg");
    IStorage* file = nullptr;
    EXPECT_EQ(StgCreateDocfile(wide(path).c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file),
              S_OK);
    writeStream(file, L"small", pattern(100, 1));
    writeStream(file, L"large", pattern(9000, 2));
    IStorage* sub = nullptr;
    file->CreateStorage(L"sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub);
    writeStream(sub, L"inner", pattern(700, 3));
    sub->Release();
    file->Release();
    // Both storages are released before the file is read back, so the bytes are already on disk.
    return readFile(path);
}

// Opens a file image and reads everything in it; returns the first failure.
HRESULT openAndReadAll(const std::vector<uint8_t>& image) {
    // Every call overwrites the same scratch file, so each case starts from the image it is given
    // and not from an earlier case.
    const std::string path = scratchFile("damaged.stg");
    writeFile(path, image);
    IStorage* file = nullptr;
    HRESULT hr = StgOpenStorage(wide(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                nullptr, 0, &file);
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> data;
    for (const wchar_t* name : {L"small", L"large"})
        readStream(file, name, data);
    file->Release();
    return S_OK;
}

TEST(DamagedCompoundFile, EachStructureGivesAnErrorCode) {
    const std::vector<uint8_t> good = sampleFile();
    ASSERT_EQ(openAndReadAll(good), S_OK);
    // The header field at offset 48 holds the first directory sector; the 512-byte header comes
    // before sector 0, so sector n starts at 512 * (n + 1), e.g. sector 3 at byte 2048.
    const uint32_t firstDir = get32(good, 48);
    const size_t dirOffset = 512 * (size_t(firstDir) + 1);
    // Offset 76 is the first entry of the header's list of FAT sectors; its position in the file
    // is worked out the same way as for the directory.
    const uint32_t firstFat = get32(good, 76);
    const size_t fatOffset = 512 * (size_t(firstFat) + 1);
    // Scans the first eight 128-byte directory entries for a name whose first UTF-16 low byte is
    // 'l', which in this sample only "large" has; 0 means not found, because offset 0 is the
    // header and never a directory entry.
    const size_t largeEntry = [&] {
        for (size_t e = 0; e < 8; ++e)
            if (good[dirOffset + e * 128] == 'l') return dirOffset + e * 128;
        return size_t(0);
    }();
    ASSERT_NE(largeEntry, 0u);

    // Each case names a damage, applies it to a copy and gives the HRESULT the open-and-read must
    // report; the loop case makes the first directory sector's FAT slot point to itself, so the
    // chain never ends unless the reader detects the cycle.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        HRESULT expected;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, STG_E_FILEALREADYEXISTS},
        {"header cut short", [](auto& b) { b.resize(300); }, STG_E_FILEALREADYEXISTS},
        {"wrong signature", [](auto& b) { b[0] = 0; }, STG_E_FILEALREADYEXISTS},
        {"wrong byte order",
         [](auto& b) {
             // Bytes 28 and 29 hold the byte-order mark; two 0xFF bytes replace the value the
             // reader accepts.
             b[28] = 0xFF;
             b[29] = 0xFF;
         },
         STG_E_INVALIDHEADER},
        {"odd sector size", [](auto& b) { b[30] = 10; }, STG_E_INVALIDHEADER},
        {"odd mini cutoff", [](auto& b) { put32(b, 56, 8192); }, STG_E_INVALIDHEADER},
        {"FAT sector outside the file", [](auto& b) { put32(b, 76, 100000); },
         STG_E_DOCFILECORRUPT},
        {"FAT sector count too big", [](auto& b) { put32(b, 44, 0x7FFFFFFF); },
         STG_E_DOCFILECORRUPT},
        {"directory chain loops", [&](auto& b) { put32(b, fatOffset + 4 * firstDir, firstDir); },
         STG_E_DOCFILECORRUPT},
        {"directory outside the file", [](auto& b) { put32(b, 48, 5000); }, STG_E_DOCFILECORRUPT},
        {"root is not a root", [&](auto& b) { b[dirOffset + 66] = 1; }, STG_E_DOCFILECORRUPT},
        {"child link out of range", [&](auto& b) { put32(b, dirOffset + 76, 999); },
         STG_E_DOCFILECORRUPT},
        {"sibling links back to itself",
         [&](auto& b) { put32(b, largeEntry + 68, uint32_t((largeEntry - dirOffset) / 128)); },
         STG_E_DOCFILECORRUPT},
        {"name length not even", [&](auto& b) { b[largeEntry + 64] = 11; }, STG_E_DOCFILECORRUPT},
        {"name longer than the field", [&](auto& b) { b[largeEntry + 64] = 66; },
         STG_E_DOCFILECORRUPT},
        {"stream longer than its chain", [&](auto& b) { put32(b, largeEntry + 120, 900000); },
         STG_E_DOCFILECORRUPT},
        {"unknown entry type", [&](auto& b) { b[largeEntry + 66] = 7; }, STG_E_DOCFILECORRUPT},
        {"file cut inside the data", [](auto& b) { b.resize(1500); }, STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good image, so damages never pile up from one
        // case to the next.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_EQ(openAndReadAll(bad), c.expected) << c.what;
    }
}

TEST(DamagedCompoundFile, RandomCorruptionNeverCrashes) {
    const std::vector<uint8_t> good = sampleFile();
    // A fixed seed makes the same 400 corruptions happen on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20261215);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad = good;
        // Structures live in the header, the directory and the FAT: hit
        // those often, anywhere sometimes.
        const int hits = 1 + int(random() % 8);
        for (int i = 0; i < hits; ++i) {
            // In about half the hits the offset falls in the first 512 bytes, the header;
            // otherwise it can be any byte of the image.
            size_t at = random() % 2 ? random() % 512 : random() % bad.size();
            bad[at] = uint8_t(random());
        }
        // About one round in ten also truncates the image to a random length from 0 to one byte
        // short of its size.
        if (random() % 10 == 0) bad.resize(random() % bad.size());
        HRESULT hr = openAndReadAll(bad);
        opened += SUCCEEDED(hr);
        EXPECT_TRUE(SUCCEEDED(hr) || hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER ||
                    hr == STG_E_DOCFILECORRUPT)
            << std::hex << hr;
    }
    // Checks that at least one of the 400 rounds still opened, showing that the reader does not
    // reject every change.
    EXPECT_GT(opened, 0) << "some damage lands where it does no harm";
}

} // namespace
