// A filter module written against the base classes alone: registered with
// regsvr32, listed by friendly name, created through its moniker in another
// process and in this one, streaming in a graph, and unregistered again.
#include "child_process.h"
#include "media_test_util.h"
#include "test_module_ids.h"
#include <dlfcn.h>

using namespace kvtest;

namespace {

// Reads a value under HKEY_CLASSES_ROOT; a null name reads the key's default value. Distinct
// placeholder strings tell a missing key apart from a missing or non-string value, so a failing
// EXPECT_EQ shows which.
std::wstring readString(LPCWSTR key, LPCWSTR name) {
    HKEY h = NULL;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return L"<no key>";
    WCHAR text[1024] = {};
    // One WCHAR is held back so the zero-filled buffer keeps a terminator even if the stored
    // string lacks one.
    DWORD cb = sizeof(text) - sizeof(WCHAR), type = 0;
    LONG rc = RegQueryValueExW(h, name, NULL, &type, (BYTE*)text, &cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"<no value>";
}

bool keyExists(LPCWSTR key) {
    HKEY h = NULL;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// Exact, case-sensitive match against the friendly names in the legacy filter category.
bool listed(const wchar_t* name) {
    for (const std::wstring& n : friendlyNames(CLSID_LegacyAmFilterCategory))
        if (n == name) return true;
    return false;
}

// Runs regsvr32 silently in a child process, adding /u to unregister, and returns its exit code.
int regsvr32(bool unregister) {
    std::vector<std::string> argv = {KV_REGSVR32, "/s"};
    if (unregister) argv.push_back("/u");
    argv.push_back(KV_TEST_MODULE);
    return runProgram(argv).exitCode;
}

// Registry path of the test transform's class; the same GUID appears in the moniker child's
// expected output.
const wchar_t* kClassKey = L"CLSID\\{8B0C1E30-2A6F-4C11-9D3E-5A6B7C8D9E01}";

// Each test begins with the module registered and ends with it unregistered. TearDown ignores the
// exit code because one test unregisters on its own.
class Registration : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_EQ(0, regsvr32(false));
    }
    void TearDown() override {
        regsvr32(true);
        MediaTest::TearDown();
    }
};

TEST_F(Registration, WritesTheClassKeysAndListsTheFilterByName) {
    EXPECT_EQ(L"Kelvane Test Transform", readString(kClassKey, NULL));
    std::wstring inproc = std::wstring(kClassKey) + L"\\InprocServer32";
    std::wstring expectedPath;
    // The module path is widened char by char, which matches the stored value only for an ASCII
    // path.
    for (char c : std::string(KV_TEST_MODULE))
        expectedPath.push_back((wchar_t)c);
    EXPECT_EQ(expectedPath, readString(inproc.c_str(), NULL));
    EXPECT_EQ(L"Both", readString(inproc.c_str(), L"ThreadingModel"));
    EXPECT_TRUE(listed(L"Kelvane Test Transform"));
    // Listed although its merit is do-not-use, so being in the category does not depend on merit.
    EXPECT_TRUE(listed(L"Test Converter Never"));
    // Registering again replaces the entry rather than adding a second one.
    ASSERT_EQ(0, regsvr32(false));
    int count = 0;
    // Counts exact matches of the name; two entries would mean re-registration added rather than
    // replaced.
    for (const std::wstring& n : friendlyNames(CLSID_LegacyAmFilterCategory))
        count += n == L"Kelvane Test Transform";
    EXPECT_EQ(1, count);
}

TEST_F(Registration, AnotherProcessCreatesTheFilterThroughItsMoniker) {
    Finished child = runProgram({KV_MONIKER_CHILD, "Kelvane Test Transform"});
    EXPECT_EQ(0, child.exitCode) << child.out << child.err;
    // The child prints the class id in the braced form StringFromGUID2 produces.
    EXPECT_EQ("created {8B0C1E30-2A6F-4C11-9D3E-5A6B7C8D9E01}\n", child.out);
    // A lowercase name is reported missing because the child's match is case-sensitive.
    Finished missing = runProgram({KV_MONIKER_CHILD, "kelvane test transform"});
    EXPECT_EQ("missing\n", missing.out);
}

// Creates the registered filter by friendly name, as the host does.
IBaseFilter* findFilter(const wchar_t* wanted) {
    return createByFriendlyName(CLSID_LegacyAmFilterCategory, wanted);
}

// Creates the transform by friendly name, checks that each creation yields a distinct object, then
// wires source, transform and sink pin by pin at RGB24 and streams 25 frames through.
TEST_F(Registration, TheRegisteredFilterStreamsFramesBetweenATestSourceAndSink) {
    IBaseFilter* process = findFilter(L"Kelvane Test Transform");
    ASSERT_NE(nullptr, process);
    IBaseFilter* another = findFilter(L"Kelvane Test Transform");
    EXPECT_NE(process, another); // a new instance every time
    another->Release();

    IGraphBuilder* graph = newGraph();
    IBaseFilter* source = TestSource::create(MEDIASUBTYPE_RGB24, 320, 240, 25);
    TestSink* sink = TestSink::create(MEDIASUBTYPE_RGB24);
    ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(process, L"Process"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
    IPin* p1 = pinNamed(source, L"Output");
    IPin* p2 = pinNamed(process, L"Input");
    ASSERT_EQ(S_OK, graph->Connect(p1, p2));
    p1->Release();
    p2->Release();
    p1 = pinNamed(process, L"Output");
    p2 = pinNamed(sink, L"Input");
    ASSERT_EQ(S_OK, graph->Connect(p1, p2));
    p1->Release();
    p2->Release();

    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = queryInterface<IMediaEvent>(graph, IID_IMediaEvent);
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(5000, &code));
    // The source was made with 25 frames, and the copying transform forwards each one.
    EXPECT_EQ(25, sink->received.load());
    // The source fills frame n with the byte n % 256, so the last of 25 frames (index 24) is all
    // 24s.
    EXPECT_EQ(24, sink->lastFirstByte.load()); // the copy carries the frame's bytes
    control->Stop();
    control->Release();
    events->Release();
    graph->Release();
    process->Release();
    source->Release();
    sink->Release();
}

TEST_F(Registration, UnregisteringRemovesTheKeysAndIsHarmlessTwice) {
    ASSERT_EQ(0, regsvr32(true));
    EXPECT_FALSE(keyExists(kClassKey));
    EXPECT_FALSE(listed(L"Kelvane Test Transform"));
    EXPECT_EQ(0, regsvr32(true)); // mapper says not found, key already gone: still success

    IFilterMapper2* mapper = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IFilterMapper2, (void**)&mapper));
    // The mapper reports ERROR_FILE_NOT_FOUND for a class it does not hold, while the second
    // regsvr32 /u above still exited 0.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              mapper->UnregisterFilter(NULL, NULL, CLSID_KvTestTransform));
    mapper->Release();
}

// Loads the module without COM and calls its entry points directly. It checks that
// DllGetClassObject refuses unknown classes and non-factory interfaces, and that DllCanUnloadNow
// returns S_OK only while no object from the module is alive.
TEST(ModuleEntryPoints, ServeOnlyTheirTemplatesAndCountLiveObjects) {
    void* module = dlopen(KV_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module);
    auto getClassObject = (LPFNGETCLASSOBJECT)dlsym(module, "DllGetClassObject");
    auto canUnload = (LPFNCANUNLOADNOW)dlsym(module, "DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnload);
    EXPECT_EQ(nullptr, dlsym(module, "g_Templates")); // module-local

    void* p = NULL;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(CLSID_FilterGraph, IID_IClassFactory, &p));
    EXPECT_EQ(E_NOINTERFACE, getClassObject(CLSID_KvTestTransform, IID_IBaseFilter, &p));
    EXPECT_EQ(S_OK, canUnload());

    IClassFactory* factory = NULL;
    ASSERT_EQ(S_OK, getClassObject(CLSID_KvTestTransform, IID_IClassFactory, (void**)&factory));
    // Under COM aggregation rules an outer object may request only IUnknown, so asking for
    // IBaseFilter must fail.
    IUnknown* outer = (IUnknown*)factory; // any object will do as an outer one
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer, IID_IBaseFilter, &p));
    IBaseFilter* filter = NULL;
    ASSERT_EQ(S_OK, factory->CreateInstance(NULL, IID_IBaseFilter, (void**)&filter));
    factory->Release();
    // The factory is released, but the filter is still alive, so unloading is refused.
    EXPECT_EQ(S_FALSE, canUnload());
    CLSID clsid;
    filter->GetClassID(&clsid);
    EXPECT_TRUE(IsEqualCLSID(CLSID_KvTestTransform, clsid));
    filter->Release();
    EXPECT_EQ(S_OK, canUnload());
    dlclose(module);
}

} // namespace
