// Compound files written here are read back by an independent reader
// (python3-olefile) and by StgOpenStorage; transactions, direct mode,
// sharing and the element rules behave as callers expect.
#include "storage_test_support.h"

#include <gtest/gtest.h>

using namespace comtest;

namespace {

// Create-or-replace, transacted and exclusive: nothing written through this mode reaches the file
// until Commit.
constexpr DWORD kSaveMode = STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Failures are recorded with EXPECT, so the test carries on and the caller gets nullptr; the next
// step checks it before using it.
IStorage* create(const std::string& path, DWORD mode = kSaveMode) {
    IStorage* storage = nullptr;
    EXPECT_EQ(StgCreateDocfile(wide(path).c_str(), mode, 0, &storage), S_OK);
    return storage;
}

IStorage* open(const std::string& path, DWORD mode = kReadMode) {
    IStorage* storage = nullptr;
    EXPECT_EQ(StgOpenStorage(wide(path).c_str(), nullptr, mode, nullptr, 0, &storage), S_OK);
    return storage;
}

// The graph-file shape: one stream "ActiveMovieGraph", in sizes that land in
// the mini stream, right at its limit, and in regular sectors (several FAT
// sectors for the largest).
TEST(CompoundFile, GraphFileReadsBackIdenticallyEverywhere) {
    // 63 and 64 fill one 64-byte mini sector; 4095, 4096 and 4097 straddle the 4096-byte
    // mini-stream cutoff; 0 is an empty stream. 700000 bytes take 1368 sectors of 512 bytes, and
    // one FAT sector maps 128 of them, so the FAT needs 11 sectors.
    for (size_t size : {0, 1, 63, 64, 4095, 4096, 4097, 70000, 700000}) {
        const std::string path = scratchFile("graph.grf");
        // The pattern is seeded with the size, so each round writes different bytes and a stale
        // file from the last round cannot pass.
        const std::vector<uint8_t> data = pattern(size, unsigned(size));
        IStorage* file = create(path);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(writeStream(file, L"ActiveMovieGraph", data), S_OK);
        ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
        file->Release();

        // The expected bytes go to their own file so the Python script can compare the stream
        // against them byte for byte.
        writeFile(scratchFile("expected.bin"), data);
        // The script gets the arguments in list order as sys.argv[1] onward; runOlefile must
        // return "ok" for the check to pass.
        EXPECT_EQ(runOlefile(R"PY(
ole = olefile.OleFileIO(sys.argv[1])
check_tree(ole)
assert ole.listdir() == [['ActiveMovieGraph']], ole.listdir()
assert ole.openstream('ActiveMovieGraph').read() == open(sys.argv[2], 'rb').read()
assert ole.get_size('ActiveMovieGraph') == int(sys.argv[3])
)PY",
                             {path, scratchFile("expected.bin"), std::to_string(size)}),
                  "ok")
            << size;

        EXPECT_EQ(StgIsStorageFile(wide(path).c_str()), S_OK);
        IStorage* back = open(path);
        ASSERT_NE(back, nullptr);
        std::vector<uint8_t> read;
        // The name is opened in lower case, which shows that element names are matched without
        // regard to case.
        EXPECT_EQ(readStream(back, L"activemoviegraph", read), S_OK);
        EXPECT_EQ(read, data) << size;
        back->Release();
    }
}

// Many siblings, nested storages and class identifiers: the directory tree
// stays a valid red-black tree in the format's order at every size.
TEST(CompoundFile, NestedStoragesAndManySiblings) {
    const std::string path = scratchFile("tree.stg");
    IStorage* file = create(path);
    ASSERT_NE(file, nullptr);
    const CLSID cls = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(file->SetClass(cls), S_OK);
    std::vector<std::string> names;
    // Names of varied length and order make the sibling tree rebalance at many sizes: i = 8 gives
    // "sx8" and i = 20 gives "sxxxxxx20"; stream i holds i * 300 bytes, so stream 0 is empty.
    for (int i = 0; i < 37; ++i) {
        std::string name = "s" + std::string(size_t(i % 7), 'x') + std::to_string(i);
        names.push_back(name);
        ASSERT_EQ(writeStream(file, wide(name).c_str(), pattern(size_t(i) * 300, unsigned(i))),
                  S_OK);
    }
    IStorage* sub = nullptr;
    ASSERT_EQ(file->CreateStorage(L"Filters", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub),
              S_OK);
    ASSERT_EQ(writeStream(sub, L"Ridgemark Filter", pattern(5000, 9)), S_OK);
    IStorage* deeper = nullptr;
    ASSERT_EQ(sub->CreateStorage(L"Pins", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &deeper),
              S_OK);
    ASSERT_EQ(writeStream(deeper, L"Input", pattern(10, 1)), S_OK);
    deeper->Release();
    sub->Release();
    ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
    file->Release();

    // olefile lists streams at every depth: the 37 at the root plus two under Filters make 39.
    EXPECT_EQ(runOlefile(R"PY(
ole = olefile.OleFileIO(sys.argv[1])
check_tree(ole)
assert ole.root.clsid == '12345678-9ABC-DEF0-0102-030405060708', ole.root.clsid
assert ole.get_size('Filters/Pins/Input') == 10
assert ole.get_size('Filters/Ridgemark Filter') == 5000
assert len(ole.listdir(storages=False)) == 39, ole.listdir()
assert ole.get_type('Filters') == olefile.STGTY_STORAGE
)PY",
                         {path}),
              "ok");

    IStorage* back = open(path);
    ASSERT_NE(back, nullptr);
    IEnumSTATSTG* list = nullptr;
    ASSERT_EQ(back->EnumElements(0, nullptr, 0, &list), S_OK);
    STATSTG stat;
    size_t count = 0, storages = 0;
    // EnumElements sees only the root's direct children: the 37 streams plus the Filters storage
    // make 38. Each returned name is allocated and must be freed with CoTaskMemFree.
    while (list->Next(1, &stat, nullptr) == S_OK) {
        ++count;
        storages += stat.type == STGTY_STORAGE;
        CoTaskMemFree(stat.pwcsName);
    }
    list->Release();
    EXPECT_EQ(count, 38u);
    EXPECT_EQ(storages, 1u);
    // STATFLAG_NONAME leaves pwcsName unset, so there is nothing to free here.
    ASSERT_EQ(back->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.clsid, cls);
    std::vector<uint8_t> data;
    // names[20] was written with 20 * 300 = 6000 bytes from pattern seed 20.
    EXPECT_EQ(readStream(back, wide(names[20]).c_str(), data), S_OK);
    EXPECT_EQ(data, pattern(6000, 20));
    back->Release();
}

TEST(CompoundFile, TransactedChangesReachTheFileOnlyOnCommit) {
    const std::string path = scratchFile("transacted.stg");
    IStorage* file = create(path);
    ASSERT_EQ(writeStream(file, L"ActiveMovieGraph", pattern(100, 1)), S_OK);
    // The file is created on disk, but with no Commit the stream is discarded, so olefile finds an
    // empty root.
    file->Release(); // no Commit: discarded
    EXPECT_EQ(
        runOlefile("ole = olefile.OleFileIO(sys.argv[1])\nassert ole.listdir() == []", {path}),
        "ok");

    // Committed work survives a later uncommitted change and a Revert.
    file = open(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_EQ(writeStream(file, L"kept", pattern(10, 2)), S_OK);
    ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
    // From here on in this test the name open refers to this stream and hides the helper function
    // of the same name.
    IStream* open = nullptr;
    ASSERT_EQ(file->CreateStream(L"dropped", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &open),
              S_OK);
    // Revert drops everything since the last Commit, including "dropped", and any stream opened in
    // that time turns stale, so its writes return STG_E_REVERTED.
    ASSERT_EQ(file->Revert(), S_OK);
    ULONG written = 0;
    EXPECT_EQ(open->Write("x", 1, &written), STG_E_REVERTED);
    open->Release();
    std::vector<uint8_t> data;
    EXPECT_EQ(readStream(file, L"kept", data), S_OK);
    EXPECT_EQ(readStream(file, L"dropped", data), STG_E_FILENOTFOUND);
    file->Release();
    EXPECT_EQ(runOlefile("ole = olefile.OleFileIO(sys.argv[1])\nassert ole.listdir() == [['kept']]",
                         {path}),
              "ok");
}

TEST(CompoundFile, DirectModeWritesWhenReleased) {
    const std::string path = scratchFile("direct.stg");
    // Without STGM_TRANSACTED the storage is in direct mode: the data reaches the file on Release
    // with no Commit.
    IStorage* file = create(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_EQ(writeStream(file, L"data", pattern(5000, 3)), S_OK);
    file->Release();
    IStorage* back = open(path);
    std::vector<uint8_t> data;
    EXPECT_EQ(readStream(back, L"data", data), S_OK);
    EXPECT_EQ(data, pattern(5000, 3));
    back->Release();
}

TEST(CompoundFile, OpeningAndSharingRules) {
    const std::string path = scratchFile("rules.stg");
    IStorage* file = create(path);
    IStorage* other = nullptr;
    EXPECT_EQ(
        StgCreateDocfile(wide(path).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &other),
        STG_E_FILEALREADYEXISTS)
        << "without STGM_CREATE an existing file is left alone";
    // While the first handle holds the file exclusively, any other open, even read-only, and any
    // create with STGM_CREATE are refused as share violations.
    EXPECT_EQ(StgOpenStorage(wide(path).c_str(), nullptr, kReadMode, nullptr, 0, &other),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgCreateDocfile(wide(path).c_str(), kSaveMode, 0, &other), STG_E_SHAREVIOLATION);
    // Commit gives the later readers a file to open; its result is not checked.
    file->Commit(STGC_DEFAULT);
    file->Release();

    // Readers that let others read share the file.
    const DWORD shared = STGM_READ | STGM_SHARE_DENY_WRITE;
    // STGM_SHARE_DENY_WRITE lets other readers in but refuses any opener that asks to write, as
    // the exclusive read-write open below shows.
    IStorage* a = open(path, shared);
    IStorage* b = open(path, shared);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(StgOpenStorage(wide(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, &other),
              STG_E_SHAREVIOLATION);
    IStream* stream = nullptr;
    // A storage opened for reading refuses to create elements with STG_E_ACCESSDENIED.
    EXPECT_EQ(a->CreateStream(L"x", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              STG_E_ACCESSDENIED);
    a->Release();
    b->Release();

    const std::string text = scratchFile("plain.txt");
    // Five plain bytes have no compound-file signature: StgIsStorageFile answers S_FALSE, and
    // opening the file gives STG_E_FILEALREADYEXISTS, the same code the damage tests expect for a
    // bad signature.
    writeFile(text, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(StgIsStorageFile(wide(text).c_str()), S_FALSE);
    EXPECT_EQ(StgOpenStorage(wide(text).c_str(), nullptr, kReadMode, nullptr, 0, &other),
              STG_E_FILEALREADYEXISTS);
    const std::string missing = scratchFile("missing.stg");
    EXPECT_EQ(StgIsStorageFile(wide(missing).c_str()), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgOpenStorage(wide(missing).c_str(), nullptr, kReadMode, nullptr, 0, &other),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(StgCreateDocfile(wide(scratchFile("no/such/dir.stg")).c_str(), kSaveMode, 0, &other),
              STG_E_PATHNOTFOUND);
    // STGM_CREATE needs write access; with STGM_READ alone the flags are refused.
    EXPECT_EQ(StgCreateDocfile(wide(path).c_str(), STGM_READ | STGM_CREATE, 0, &other),
              STG_E_INVALIDFLAG);
    // other stays nullptr through every refused call above.
    EXPECT_EQ(other, nullptr);
}

TEST(CompoundFile, ElementRules) {
    IStorage* file = create(scratchFile("elements.stg"));
    IStream* stream = nullptr;
    const DWORD rw = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    // 31 characters plus the terminator fill the 32-character name field, so this is the longest
    // accepted name; the 32-character name below is refused.
    EXPECT_EQ(file->CreateStream(L"0123456789012345678901234567890", rw, 0, 0, &stream), S_OK);
    stream->Release();
    const wchar_t* badNames[] = {
        L"", L"01234567890123456789012345678901", L"a!b", L"a/b", L"a\\b", L"a:b"};
    for (const wchar_t* name : badNames)
        EXPECT_EQ(file->CreateStream(name, rw, 0, 0, &stream), STG_E_INVALIDNAME) << name;
    // Streams inside a storage must be opened with STGM_SHARE_EXCLUSIVE; any other sharing mode is
    // an invalid flag.
    EXPECT_EQ(file->CreateStream(L"shared", STGM_READWRITE | STGM_SHARE_DENY_NONE, 0, 0, &stream),
              STG_E_INVALIDFLAG);

    ASSERT_EQ(file->CreateStream(L"Graph", rw, 0, 0, &stream), S_OK);
    IStream* again = nullptr;
    // A stream that is already open cannot be opened again, even under a name that differs only in
    // case, nor replaced with STGM_CREATE; without STGM_CREATE an existing name gives
    // STG_E_FILEALREADYEXISTS.
    EXPECT_EQ(file->OpenStream(L"GRAPH", nullptr, rw, 0, &again), STG_E_ACCESSDENIED)
        << "already open";
    EXPECT_EQ(file->CreateStream(L"graph", rw | STGM_CREATE, 0, 0, &again), STG_E_ACCESSDENIED);
    EXPECT_EQ(file->CreateStream(L"graph", rw, 0, 0, &again), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(file->OpenStream(L"missing", nullptr, rw, 0, &again), STG_E_FILENOTFOUND);
    IStorage* notStorage = nullptr;
    // Opening a stream's name as a storage reports STG_E_FILENOTFOUND, not a type error.
    EXPECT_EQ(file->OpenStorage(L"Graph", nullptr, rw, nullptr, 0, &notStorage),
              STG_E_FILENOTFOUND);

    // Seek, sparse writes, SetSize, clones with their own position.
    LARGE_INTEGER to{};
    to.QuadPart = 10;
    ULARGE_INTEGER at{};
    // Writing at offset 10 of an empty stream makes it 13 bytes long, and bytes 0 to 9 read back
    // as zeros.
    ASSERT_EQ(stream->Seek(to, STREAM_SEEK_SET, &at), S_OK);
    ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 13u);
    EXPECT_STREQ(stat.pwcsName, L"Graph");
    CoTaskMemFree(stat.pwcsName);
    to.QuadPart = -20;
    // From position 13, moving back 20 would land before the start, so the seek is refused.
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
    IStream* clone = nullptr;
    // The clone keeps its own seek pointer, so seeking it to 0 leaves the original stream where it
    // was.
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    to.QuadPart = 0;
    clone->Seek(to, STREAM_SEEK_SET, nullptr);
    char buffer[20] = {};
    ULONG got = 0;
    ASSERT_EQ(clone->Read(buffer, sizeof buffer, &got), S_OK);
    EXPECT_EQ(got, 13u);
    EXPECT_EQ(std::string(buffer, 13), std::string(10, '\0') + "abc");
    ULARGE_INTEGER size{};
    size.QuadPart = 11;
    // SetSize cuts the stream to 11 bytes; the clone's position is 13 after its read, past the new
    // end, so the next read returns 0 bytes and still succeeds.
    ASSERT_EQ(stream->SetSize(size), S_OK);
    ASSERT_EQ(clone->Read(buffer, sizeof buffer, &got), S_OK);
    EXPECT_EQ(got, 0u);
    clone->Release();

    // Destroying an open element turns its interface stale.
    ASSERT_EQ(file->DestroyElement(L"graph"), S_OK);
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(file->DestroyElement(L"graph"), STG_E_FILENOTFOUND);
    stream->Release();

    ASSERT_EQ(file->CreateStream(L"old", rw, 0, 0, &stream), S_OK);
    stream->Release();
    // After the rename the stream is reopened read-only, so writing to it is refused with
    // STG_E_ACCESSDENIED.
    EXPECT_EQ(file->RenameElement(L"old", L"new"), S_OK);
    EXPECT_EQ(file->OpenStream(L"new", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              S_OK);
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED) << "opened for reading";
    stream->Release();
    file->Release();
}

TEST(CompoundFile, CopyAndMoveBetweenFiles) {
    const DWORD rw = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    IStorage* source = create(scratchFile("copy-source.stg"));
    ASSERT_EQ(writeStream(source, L"graph", pattern(6000, 1)), S_OK);
    ASSERT_EQ(writeStream(source, L"skip", pattern(10, 2)), S_OK);
    IStorage* sub = nullptr;
    ASSERT_EQ(source->CreateStorage(L"sub", rw, 0, 0, &sub), S_OK);
    const CLSID cls = {0xabcdef01, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    ASSERT_EQ(sub->SetClass(cls), S_OK);
    ASSERT_EQ(writeStream(sub, L"inner", pattern(50, 3)), S_OK);

    // Into one of its own elements: refused, not an endless copy.
    EXPECT_EQ(source->CopyTo(0, nullptr, nullptr, sub), STG_E_ACCESSDENIED);
    sub->Release();

    const std::string targetPath = scratchFile("copy-target.stg");
    IStorage* target = create(targetPath);
    // The exclusion list is a null-terminated array of names; "skip" is left out of the copy.
    OLECHAR skip[] = L"skip";
    OLECHAR* exclude[] = {skip, nullptr};
    // Copies "graph" and "sub", together with sub's class identifier, into the target.
    ASSERT_EQ(source->CopyTo(0, nullptr, exclude, target), S_OK);
    // STGMOVE_MOVE puts the stream into the target as "moved" and removes it from the source, so
    // the target ends up holding "graph" and "moved" with the same bytes.
    ASSERT_EQ(source->MoveElementTo(L"graph", target, L"moved", STGMOVE_MOVE), S_OK);
    std::vector<uint8_t> data;
    EXPECT_EQ(readStream(source, L"graph", data), STG_E_FILENOTFOUND);
    source->Release();
    // The target is transacted, so only this Commit writes what olefile later checks.
    ASSERT_EQ(target->Commit(STGC_DEFAULT), S_OK);
    target->Release();

    EXPECT_EQ(runOlefile(R"PY(
ole = olefile.OleFileIO(sys.argv[1])
check_tree(ole)
assert sorted(ole.listdir()) == [['graph'], ['moved'], ['sub', 'inner']], ole.listdir()
assert ole.openstream('graph').read() == ole.openstream('moved').read()
assert ole.getclsid('sub') == 'ABCDEF01-0001-0002-0304-05060708090A', ole.getclsid('sub')
)PY",
                         {targetPath}),
              "ok");
}

} // namespace
