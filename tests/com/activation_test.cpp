// Object creation: classes registered at run time, in-process servers named
// in the registry (registered by regsvr32 in another process), system
// modules, unloading, and the errors of each path.
#include <initguid.h>

#include "com_object.h"
#include "test_env.h"
#include "test_server.h"
#include "child_process.h"

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// With RTLD_NOLOAD, dlopen returns a handle only if the module is already loaded and never loads
// it. The dlclose drops the reference this check just added, so the check does not keep the module
// loaded.
bool moduleLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The program path goes in as the first argument and the exit code is returned. Because regsvr32
// runs as its own process, its registry writes must be visible to this one.
int regsvr32(std::vector<std::string> args) {
    args.insert(args.begin(), kvtest::buildBinDir() + "/regsvr32");
    return kvtest::runProgram(args).exitCode;
}

// Sets the default value of HKCR\CLSID\{guid}\InprocServer32. The 39 WCHARs hold a braced GUID and
// its terminator. The path is widened one char at a time, and the size passed is in bytes without
// the terminator.
void registerServerPath(REFCLSID clsid, const std::string& path) {
    WCHAR guid[39];
    StringFromGUID2(clsid, guid, 39);
    std::wstring key = std::wstring(L"CLSID\\") + guid + L"\\InprocServer32";
    std::wstring value(path.begin(), path.end());
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                           DWORD(value.size() * sizeof(WCHAR))),
              ERROR_SUCCESS);
}

HRESULT createAdder(REFCLSID clsid, IKvTestAdder** adder) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKvTestAdder,
                            reinterpret_cast<void**>(adder));
}

// The callers expect 2 + 40 = 42; if Add fails, 0 is returned.
LONG addWith(IKvTestAdder* adder) {
    LONG sum = 0;
    EXPECT_EQ(adder->Add(2, 40, &sum), S_OK);
    return sum;
}

class Activation : public ::testing::Test {
protected:
    // Every test opens its own apartment and closes it in TearDown. A call that returns anything
    // other than S_OK, such as S_FALSE, fails the setup.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Activation, ServerRegisteredByRegsvr32InAnotherProcessIsCreatedAndUnloaded) {
    // The module starts unloaded, so finding it loaded later can only come from this activation.
    ASSERT_FALSE(moduleLoaded(KV_TEST_SERVER));
    ASSERT_EQ(regsvr32({"/s", KV_TEST_SERVER}), 0);

    IKvTestAdder* adder = nullptr;
    ASSERT_EQ(createAdder(CLSID_KvTestAdder, &adder), S_OK);
    EXPECT_EQ(addWith(adder), 42);
    EXPECT_TRUE(moduleLoaded(KV_TEST_SERVER));

    // A live object keeps its module loaded.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(KV_TEST_SERVER)) << "unloaded while an object lives";
    adder->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(KV_TEST_SERVER));

    // A held class factory keeps the module too.
    IClassFactory* factory = nullptr;
    // A class factory that is held pins the module even though no object exists yet.
    ASSERT_EQ(CoGetClassObject(CLSID_KvTestAdder, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(KV_TEST_SERVER));
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKvTestAdder, reinterpret_cast<void**>(&adder)),
              S_OK);
    // The factory is released first, so from here only the object keeps the module.
    factory->Release();
    EXPECT_EQ(addWith(adder), 42);
    adder->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(KV_TEST_SERVER));

    ASSERT_EQ(regsvr32({"/u", "/s", KV_TEST_SERVER}), 0);
    // Once unregistered, the class is unknown again and the out pointer comes back null.
    EXPECT_EQ(createAdder(CLSID_KvTestAdder, &adder), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(adder, nullptr);
}

// The same CLSID is pointed at a new path for each case, so each path's own failure is seen: no
// file gives CO_E_DLLNOTFOUND, and a file that is not a module, or a module without the entry,
// gives CO_E_ERRORINDLL.
TEST_F(Activation, BrokenRegistrationsGiveTheirOwnErrors) {
    const std::string text = kvtest::scratchDir() + "/not-a-module.ax";
    std::ofstream(text) << "just text\n";
    const CLSID broken = {0x1b2c3d4e, 0x1111, 0x2222, {3, 3, 3, 3, 3, 3, 3, 3}};
    struct Case {
        std::string path;
        HRESULT expected;
    } cases[] = {
        {kvtest::scratchDir() + "/missing.ax", CO_E_DLLNOTFOUND},
        {text, CO_E_ERRORINDLL},
        {KV_TEST_NO_ENTRY, CO_E_ERRORINDLL},
        {KV_TEST_SERVER, CLASS_E_CLASSNOTAVAILABLE}, // a server that does not serve the class
    };
    for (const Case& c : cases) {
        registerServerPath(broken, c.path);
        IUnknown* object = nullptr;
        EXPECT_EQ(CoCreateInstance(broken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  c.expected)
            << c.path;
        // On failure the out pointer is set to null.
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(Activation, UnknownClassesAndContexts) {
    const CLSID unknown = {0x0badc0de, 0x1234, 0x5678, {9, 9, 9, 9, 9, 9, 9, 9}};
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    // The real server is registered so the next failures come from the context, the null pointer
    // or aggregation, not from a missing class.
    ASSERT_EQ(regsvr32({"/s", KV_TEST_SERVER}), 0);
    EXPECT_EQ(CoCreateInstance(CLSID_KvTestAdder, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG)
        << "there are no out-of-process servers";
    EXPECT_EQ(
        CoCreateInstance(CLSID_KvTestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
        E_POINTER);
    // Aggregation asks for IUnknown only; this server does not aggregate.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&object);
    EXPECT_EQ(CoCreateInstance(CLSID_KvTestAdder, outer, CLSCTX_INPROC_SERVER, IID_IKvTestAdder,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_KvTestAdder, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Activation, SystemModulesServeUnregisteredClassesAndStayLoaded) {
    // A system module that cannot be found is passed over without an error.
    KvAddSystemModule("libkvcom-no-such-module.so"); // not installed: skipped
    KvAddSystemModule(KV_TEST_SYSTEM_MODULE);
    const std::string path = kvtest::buildLibDir() + "/" + KV_TEST_SYSTEM_MODULE;

    // Named in the registry (by another spelling of its path), a system
    // module is still a system module: it stays loaded.
    registerServerPath(CLSID_KvTestSystemAdder,
                       kvtest::buildLibDir() + "/./" + KV_TEST_SYSTEM_MODULE);
    IKvTestAdder* adder = nullptr;
    ASSERT_EQ(createAdder(CLSID_KvTestSystemAdder, &adder), S_OK);
    adder->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(path.c_str()));

    // Without a registry entry the system modules are asked.
    WCHAR guid[39];
    StringFromGUID2(CLSID_KvTestSystemAdder, guid, 39);
    // Deleting the whole CLSID key leaves the system modules as the only place the class can come
    // from.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + guid).c_str()),
              ERROR_SUCCESS);
    ASSERT_EQ(createAdder(CLSID_KvTestSystemAdder, &adder), S_OK);
    EXPECT_EQ(addWith(adder), 42);
    adder->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(path.c_str()));

    // A registry entry comes first, even a broken one.
    registerServerPath(CLSID_KvTestSystemAdder, kvtest::scratchDir() + "/gone.ax");
    // A registry entry pointing at a missing file is used instead of the system module, and its
    // error is returned.
    EXPECT_EQ(createAdder(CLSID_KvTestSystemAdder, &adder), CO_E_DLLNOTFOUND);
}

// A class object registered at run time, which records what it was asked.
struct LocalFactory : kvcom::ComObject<LocalFactory, IClassFactory> {
    IUnknown* lastOuter = nullptr;
    // Points at the caller's flag, which the destructor sets, so the test can see the last
    // reference go.
    bool* destroyed;
    explicit LocalFactory(bool* flag) : destroyed(flag) {}
    ~LocalFactory() override { *destroyed = true; }
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this)
                                                                 : nullptr;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        lastOuter = outer;
        // The factory returns itself with one more reference, so the test can compare the pointer
        // it gets back.
        return QueryInterface(riid, ppv); // stands in for a new object
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TEST_F(Activation, RunTimeRegistrationsComeFirstAndEndWithTheirApartment) {
    ASSERT_EQ(regsvr32({"/s", KV_TEST_SERVER}), 0);
    bool destroyed = false;
    auto* factory = new LocalFactory(&destroyed);
    DWORD cookie = 0;
    // While registered, this class object is used ahead of the registry's server, whose module
    // then never loads.
    ASSERT_EQ(CoRegisterClassObject(CLSID_KvTestAdder, factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KvTestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(static_cast<IClassFactory*>(factory)));
    object->Release();
    EXPECT_FALSE(moduleLoaded(KV_TEST_SERVER));

    // The outer is the address of cookie, only compared and never called. The local factory takes
    // it, where the server refused aggregation.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&cookie);
    ASSERT_EQ(CoCreateInstance(CLSID_KvTestAdder, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(factory->lastOuter, outer);
    object->Release();

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie that has been revoked is rejected the second time.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    IKvTestAdder* adder = nullptr;
    ASSERT_EQ(createAdder(CLSID_KvTestAdder, &adder), S_OK) << "the registry's server again";
    adder->Release();

    // A registration still standing when its thread's apartment ends is revoked.
    std::thread([&] {
        // Registering again overwrites cookie and is never revoked. CoUninitialize must revoke it
        // and drop its reference, so the Release below leaves no reference and destroyed becomes
        // true.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(CoRegisterClassObject(CLSID_KvTestAdder, factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        CoUninitialize();
    }).join();
    factory->Release();
    EXPECT_TRUE(destroyed);
}

// Creating objects on one thread while another keeps asking to unload: a
// module must never go while an activation is under way or an object lives.
TEST_F(Activation, UnloadingRacesWithCreation) {
    ASSERT_EQ(regsvr32({"/s", KV_TEST_SERVER}), 0);
    std::atomic<bool> done{false};
    // The unloader runs in its own multithreaded apartment and asks for unloading without pause
    // until creation is done.
    std::thread unloader([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        while (!done)
            CoFreeUnusedLibraries();
        CoUninitialize();
    });
    int created = 0;
    for (int i = 0; i < 300; ++i) {
        IKvTestAdder* adder = nullptr;
        // Stopping at the first failure leaves created below 300, so the final check reports it.
        if (createAdder(CLSID_KvTestAdder, &adder) != S_OK) break;
        created += addWith(adder) == 42;
        adder->Release();
    }
    done = true;
    unloader.join();
    EXPECT_EQ(created, 300);
    // With every object released and the unloader stopped, one more call must unload the server.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(KV_TEST_SERVER));
}

} // namespace
