// Apartments: counted per thread, one model per thread, and the calls that
// need one refuse on a thread without it while memory and strings work.
#include <objbase.h>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Whether the calling thread has an apartment, seen through a call that needs one.
bool hasApartment() {
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (rot) rot->Release();
    EXPECT_TRUE(hr == S_OK || hr == CO_E_NOTINITIALIZED) << std::hex << hr;
    return hr == S_OK;
}

template <class F> void onNewThread(F f) {
    std::thread thread(f);
    thread.join();
}

TEST(Apartment, InitialisationIsCountedAndKeepsItsModel) {
    onNewThread([] {
        EXPECT_FALSE(hasApartment());
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        EXPECT_TRUE(hasApartment()) << "one CoUninitialize per successful initialisation";
        CoUninitialize();
        EXPECT_FALSE(hasApartment());
        CoUninitialize(); // one too many: harmless
        EXPECT_FALSE(hasApartment());
        // After the last CoUninitialize the thread may choose another model.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
    });
}

TEST(Apartment, UnknownFlagsAreRefused) {
    onNewThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, 0x1000), E_INVALIDARG);
        EXPECT_FALSE(hasApartment());
    });
}

TEST(Apartment, EachThreadNeedsItsOwn) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    onNewThread([] {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(GUID_NULL, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(
            CoGetClassObject(GUID_NULL, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
            CO_E_NOTINITIALIZED);
        IRunningObjectTable* rot = reinterpret_cast<IRunningObjectTable*>(1);
        EXPECT_EQ(GetRunningObjectTable(0, &rot), CO_E_NOTINITIALIZED);
        EXPECT_EQ(rot, nullptr);
        DWORD cookie = 0;
        IMalloc* malloc = nullptr;
        ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
        EXPECT_EQ(CoRegisterClassObject(GUID_NULL, malloc, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie),
                  CO_E_NOTINITIALIZED);

        // These need no apartment, as on the original platform.
        void* block = CoTaskMemAlloc(16);
        EXPECT_NE(block, nullptr);
        CoTaskMemFree(block);
        BSTR text = SysAllocString(L"free-threaded");
        EXPECT_EQ(SysStringLen(text), 13u);
        SysFreeString(text);
        IBindCtx* bc = nullptr;
        EXPECT_EQ(CreateBindCtx(0, &bc), S_OK);
        if (bc) bc->Release();
        IMoniker* moniker = nullptr;
        EXPECT_EQ(CreateItemMoniker(L"!", L"x", &moniker), S_OK);
        if (moniker) moniker->Release();
    });
    EXPECT_TRUE(hasApartment());
    CoUninitialize();
}

} // namespace
