// Item monikers, bind contexts and the running object table, used the way a
// graph registers itself for inspection tools.
#include "com_object.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// An object whose reference count the test can read.
struct Counted : kvcom::ComObject<Counted, IPersist> {
    // IUnknown and IPersist both map to the same IPersist pointer, so identity comparisons against
    // static_cast<IUnknown*> hold; any other IID gives nullptr.
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IPersist ? static_cast<IPersist*>(this)
                                                            : nullptr;
    }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }
    // Returns Release's result after one AddRef, which is the count before the call, provided
    // Release returns the new count.
    ULONG refs() {
        AddRef();
        return Release();
    }
};

IMoniker* item(const wchar_t* delimiter, const wchar_t* name) {
    IMoniker* moniker = nullptr;
    EXPECT_EQ(CreateItemMoniker(delimiter, name, &moniker), S_OK);
    return moniker;
}

std::wstring displayName(IMoniker* moniker) {
    LPOLESTR name = nullptr;
    EXPECT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    std::wstring out = name ? name : L"";
    CoTaskMemFree(name);
    return out;
}

TEST(ItemMoniker, NameEqualityAndHash) {
    // These differ from graph only in case, in delimiter, or in one digit.
    IMoniker* graph = item(L"!", L"FilterGraph 001a2b3c pid 000001f4");
    IMoniker* upper = item(L"!", L"FILTERGRAPH 001A2B3C PID 000001F4");
    IMoniker* slash = item(L"/", L"FilterGraph 001a2b3c pid 000001f4");
    IMoniker* other = item(L"!", L"FilterGraph 001a2b3d pid 000001f4");
    EXPECT_EQ(displayName(graph), L"!FilterGraph 001a2b3c pid 000001f4");
    // Item names compare without regard to case, but the delimiter is part of equality.
    EXPECT_EQ(graph->IsEqual(upper), S_OK) << "items compare without regard to case";
    EXPECT_EQ(graph->IsEqual(slash), S_FALSE);
    EXPECT_EQ(graph->IsEqual(other), S_FALSE);
    DWORD a = 0, b = 0;
    // The hashes match for names that differ only in case, in line with IsEqual.
    graph->Hash(&a);
    upper->Hash(&b);
    EXPECT_EQ(a, b);
    DWORD kind = 0;
    EXPECT_EQ(graph->IsSystemMoniker(&kind), S_OK);
    EXPECT_EQ(kind, DWORD(MKSYS_ITEMMONIKER));
    for (IMoniker* m : {graph, upper, slash, other})
        m->Release();
}

class RunningObjects : public ::testing::Test {
protected:
    // Each test runs in a single-threaded apartment, because the running object table refuses
    // calls on a thread without one.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(RunningObjects, RegisteredObjectIsFoundBoundAndReleasedOnRevoke) {
    // The test owns this first reference and releases it at the end.
    auto* graph = new Counted;
    IRunningObjectTable* rot = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
    IMoniker* name = item(L"!", L"FilterGraph 00c0ffee pid 00000042");
    DWORD cookie = 0;
    // With ROTFLAGS_REGISTRATIONKEEPSALIVE the table takes a reference to the object and keeps its
    // own hold on the name, so the caller's name can be released right away.
    ASSERT_EQ(rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, name, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    name->Release();
    EXPECT_EQ(graph->refs(), 2u) << "the table holds a reference";

    // The lookup name differs from the registered one in case and still matches.
    IMoniker* lookup = item(L"!", L"filtergraph 00C0FFEE pid 00000042");
    EXPECT_EQ(rot->IsRunning(lookup), S_OK);
    IUnknown* found = nullptr;
    ASSERT_EQ(rot->GetObject(lookup, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(graph));
    found->Release();

    IBindCtx* bc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &bc), S_OK);
    IPersist* bound = nullptr;
    // With no left moniker, binding the item finds the object through the running object table,
    // which is why the same bind fails after Revoke.
    ASSERT_EQ(lookup->BindToObject(bc, nullptr, IID_IPersist, reinterpret_cast<void**>(&bound)),
              S_OK);
    EXPECT_EQ(bound, static_cast<IPersist*>(graph));
    bound->Release();
    EXPECT_EQ(lookup->IsRunning(bc, nullptr, nullptr), S_OK);

    IEnumMoniker* running = nullptr;
    ASSERT_EQ(rot->EnumRunning(&running), S_OK);
    IMoniker* listed = nullptr;
    bool seen = false;
    while (running->Next(1, &listed, nullptr) == S_OK) {
        // The listed name keeps the case it was registered with.
        seen |= displayName(listed) == L"!FilterGraph 00c0ffee pid 00000042";
        listed->Release();
    }
    running->Release();
    EXPECT_TRUE(seen);

    // Revoke drops the table's reference, leaving the test's one; a cookie that is already revoked
    // is invalid.
    EXPECT_EQ(rot->Revoke(cookie), S_OK);
    EXPECT_EQ(graph->refs(), 1u);
    EXPECT_EQ(rot->Revoke(cookie), E_INVALIDARG);
    EXPECT_EQ(rot->IsRunning(lookup), S_FALSE);
    EXPECT_EQ(lookup->BindToObject(bc, nullptr, IID_IUnknown, reinterpret_cast<void**>(&found)),
              MK_E_UNAVAILABLE);
    // A failed bind leaves the out pointer null.
    EXPECT_EQ(found, nullptr);
    bc->Release();
    lookup->Release();
    rot->Release();
    graph->Release();
}

TEST_F(RunningObjects, SecondRegistrationOfANameIsNotedAndBothStand) {
    auto* first = new Counted;
    auto* second = new Counted;
    IRunningObjectTable* rot = nullptr;
    ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
    IMoniker* name = item(L"!", L"twice");
    DWORD a = 0, b = 0;
    EXPECT_EQ(rot->Register(0, first, name, &a), S_OK);
    // A second registration under an equal name succeeds with MK_S_MONIKERALREADYREGISTERED and
    // its own cookie; after the first is revoked, the lookup finds the second.
    EXPECT_EQ(rot->Register(0, second, name, &b), MK_S_MONIKERALREADYREGISTERED);
    EXPECT_NE(a, b);
    // A flags value outside the accepted ones is refused.
    EXPECT_EQ(rot->Register(0x100, first, name, &b), E_INVALIDARG);
    EXPECT_EQ(rot->Revoke(a), S_OK);
    IUnknown* found = nullptr;
    ASSERT_EQ(rot->GetObject(name, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(second));
    found->Release();
    // A cookie that was never issued is refused.
    EXPECT_EQ(rot->Revoke(b + 1000), E_INVALIDARG);
    rot->Revoke(b);
    name->Release();
    first->Release();
    second->Release();
}

TEST_F(RunningObjects, EndOfAnApartmentRevokesItsRegistrations) {
    auto* graph = new Counted;
    // A failed ASSERT inside the thread only leaves the lambda. The thread's CoUninitialize ends
    // its apartment, which revokes the registration and drops the table's reference, so only the
    // test's reference remains.
    std::thread([graph] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        IRunningObjectTable* rot = nullptr;
        ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
        IMoniker* name = item(L"!", L"left behind");
        DWORD cookie = 0;
        ASSERT_EQ(rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, name, &cookie), S_OK);
        name->Release();
        rot->Release();
        CoUninitialize();
    }).join();
    EXPECT_EQ(graph->refs(), 1u);
    graph->Release();
}

TEST(ItemMoniker, SavedAndLoadedThroughAStream) {
    const std::wstring path = [] {
        std::string p = kvtest::scratchDir() + "/moniker.stg";
        return std::wstring(p.begin(), p.end());
    }();
    IStorage* file = nullptr;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               &file),
              S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(file->CreateStream(L"name", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              S_OK);
    // The name has characters outside ASCII, one of them above U+FFFF, to test how names are saved
    // and loaded.
    IMoniker* saved = item(L"!", L"Caf\u00e9 \U0001F3A5");
    ASSERT_EQ(saved->Save(stream, TRUE), S_OK);
    LARGE_INTEGER start{};
    ULARGE_INTEGER end{};
    // A zero move from the current position reports the offset after Save, which is the number of
    // bytes written.
    stream->Seek(start, STREAM_SEEK_CUR, &end);
    ULARGE_INTEGER max{};
    saved->GetSizeMax(&max);
    // GetSizeMax must be at least the number of bytes Save actually wrote.
    EXPECT_LE(end.QuadPart, max.QuadPart);

    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    // The empty delimiter and name are replaced by Load.
    IMoniker* loaded = item(L"", L"");
    ASSERT_EQ(loaded->Load(stream), S_OK);
    EXPECT_EQ(displayName(loaded), displayName(saved));
    EXPECT_EQ(loaded->IsEqual(saved), S_OK);

    // A stream cut short leaves the moniker as it was.
    ULARGE_INTEGER shorter{};
    // Dropping the last two bytes makes Load fail, and partial keeps its own delimiter and name.
    shorter.QuadPart = end.QuadPart - 2;
    stream->SetSize(shorter);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    IMoniker* partial = item(L"?", L"kept");
    EXPECT_TRUE(FAILED(partial->Load(stream)));
    EXPECT_EQ(displayName(partial), L"?kept");
    for (IMoniker* m : {saved, loaded, partial})
        m->Release();
    stream->Release();
    file->Release();
}

} // namespace
