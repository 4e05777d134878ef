// Ridgemark.ax registers and unregisters itself through regsvr32 with the
// effects the host relies on, and serves its one class.
#include "ridgemark_module.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Registration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Registration, RegisterListsTheFilterAndUnregisterRemovesIt) {
    // regsvr32 runs with /s, so its exit code is the only report; 0 means the module's
    // registration succeeded.
    ASSERT_EQ(runRegsvr32(false), 0);
    EXPECT_EQ(classesRootValue(kRidgemarkKey, NULL), "Ridgemark Filter");
    const std::string server = std::string(kRidgemarkKey) + "\\InprocServer32";
    // The two sides are compared as filesystem paths against the absolute module path, because the
    // registered server path is the module's full location.
    EXPECT_EQ(std::filesystem::path(classesRootValue(server, NULL)),
              std::filesystem::absolute(KV_RIDGEMARK_MODULE));
    // The "Both" threading model lets COM load the filter into apartments of either kind.
    EXPECT_EQ(classesRootValue(server, "ThreadingModel"), "Both");
    // Exactly one entry in the legacy filter category carries the friendly name.
    EXPECT_EQ(timesListed(L"Ridgemark Filter"), 1);

    // Registering again replaces the registration: still listed once.
    ASSERT_EQ(runRegsvr32(false), 0);
    // The filter is created by friendly name, as a host does. After the second registration, this
    // shows the replaced entry still leads to a working server.
    IBaseFilter* filter =
        kvtest::createByFriendlyName(CLSID_LegacyAmFilterCategory, L"Ridgemark Filter");
    ASSERT_NE(filter, nullptr);
    CLSID clsid{};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    // The listed name must lead to kRidgemarkClsid, not merely to some filter.
    EXPECT_TRUE(IsEqualCLSID(clsid, kRidgemarkClsid));
    filter->Release();
    EXPECT_EQ(timesListed(L"Ridgemark Filter"), 1);

    ASSERT_EQ(runRegsvr32(true), 0);
    // classesRootValue gives "<absent>" when the key cannot be opened, so this checks that the
    // CLSID key itself is gone.
    EXPECT_EQ(classesRootValue(kRidgemarkKey, NULL), "<absent>");
    EXPECT_EQ(timesListed(L"Ridgemark Filter"), 0);
    // Unregistering what is not registered is no error.
    EXPECT_EQ(runRegsvr32(true), 0);
}

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

TEST_F(Registration, ServesOnlyItsOwnClass) {
    HMODULE module = LoadLibraryA(KV_RIDGEMARK_MODULE);
    ASSERT_NE(module, nullptr);
    auto getClassObject =
        reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<CanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnload, nullptr);

    void* object = nullptr;
    // This differs from kRidgemarkClsid only in its last byte (0x04 against 0x03), so the module
    // must compare the whole CLSID.
    const GUID other = {
        0x71cefaa4, 0xd18e, 0x48ac, {0xb3, 0xcb, 0x79, 0x0d, 0x36, 0x11, 0x6d, 0x04}};
    EXPECT_EQ(getClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    // On refusal, the out pointer must be left null.
    EXPECT_EQ(object, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(kRidgemarkClsid, IID_IClassFactory, (void**)&factory), S_OK);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(NULL, IID_IBaseFilter, (void**)&filter), S_OK);
    factory->Release();
    // The factory is released but the filter is still alive, so the module must refuse to unload.
    EXPECT_EQ(canUnload(), S_FALSE);
    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    // Three slots are requested so that a third pin, if there were one, would show in fetched.
    IPin* pin[3] = {};
    ULONG fetched = 0;
    pins->Next(3, pin, &fetched);
    EXPECT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i)
        pin[i]->Release();
    pins->Release();
    filter->Release();
    // With every object released, unloading is allowed; FreeLibrary comes only after this check.
    EXPECT_EQ(canUnload(), S_OK);
    FreeLibrary(module);
}

} // namespace
