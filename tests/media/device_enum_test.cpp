// The system device enumerator, the filter mapper's entries and the capture
// graph builder.
#include "media/device_catalog.h"
#include "media_test_util.h"
#include "test_module_ids.h"

using namespace kvtest;

namespace {

const GUID CLSID_EmptyTestCategory = {
    0x1d6ee2d4, 0x93b5, 0x4f7e, {0x8f, 0x0a, 0x62, 0x41, 0x55, 0x9c, 0x10, 0x01}};

class DeviceEnum : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                         IID_ICreateDevEnum, (void**)&devEnum));
    }
    void TearDown() override {
        devEnum->Release();
        // TearDown restores the probe and removes both virtual devices even when the test stopped
        // early or already removed one, so later tests start from the same empty category.
        kv::media::setCaptureDeviceProbe(installedProbe);
        kv::media::unregisterVirtualCaptureDevice(L"alpha");
        kv::media::unregisterVirtualCaptureDevice(L"zeta");
        MediaTest::TearDown();
    }
    ICreateDevEnum* devEnum = nullptr;
    // Runs when the fixture is built, before SetUp: it clears the capture probe so only what a
    // test installs is listed, and keeps the returned value so TearDown can put it back.
    kv::media::CaptureDeviceProbe installedProbe = kv::media::setCaptureDeviceProbe(nullptr);
};

TEST_F(DeviceEnum, AnEmptyCategoryAnswersSFalseAndNoEnumerator) {
    // A non-null sentinel: the check after the call shows that an empty category writes nullptr to
    // the output instead of leaving it untouched.
    IEnumMoniker* e = (IEnumMoniker*)0x1;
    EXPECT_EQ(S_FALSE, devEnum->CreateClassEnumerator(CLSID_EmptyTestCategory, &e, 0));
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(E_POINTER, devEnum->CreateClassEnumerator(CLSID_EmptyTestCategory, NULL, 0));
}

TEST_F(DeviceEnum, VirtualCaptureDevicesFollowTheProbedOnes) {
    // With no probe and nothing registered yet, the video input category lists nothing.
    EXPECT_TRUE(friendlyNames(CLSID_VideoInputDeviceCategory).empty());
    ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(
                        L"alpha", L"Alpha Cam", CLSID_KvTestTransform, L"pattern:bars"));
    ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(L"zeta", L"Zeta Cam",
                                                            CLSID_KvTestTransform, NULL));
    // The probe returns one device that carries an extra DevicePath value, which is read back
    // through its moniker further down.
    kv::media::setCaptureDeviceProbe([] {
        return std::vector<kv::media::CaptureDevice>{
            {L"Probed Camera", CLSID_KvTestTransform, {{L"DevicePath", L"/dev/video7"}}}};
    });
    // Probed devices come ahead of the virtual ones, and Alpha is listed before Zeta.
    std::vector<std::wstring> names = friendlyNames(CLSID_VideoInputDeviceCategory);
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(L"Probed Camera", names[0]);
    EXPECT_EQ(L"Alpha Cam", names[1]);
    EXPECT_EQ(L"Zeta Cam", names[2]);

    // The bag carries the entry's values under their own names.
    IEnumMoniker* e = nullptr;
    ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &e, 0));
    IMoniker* m[3] = {};
    ULONG n = 0;
    // All three monikers are fetched in one call, and each one is released in the loop at the end.
    ASSERT_EQ(S_OK, e->Next(3, m, &n));
    IPropertyBag* bag = nullptr;
    // m[1] is Alpha Cam, going by the order above; binding it as an object to IID_IPropertyBag
    // gives a bag whose "Source" value is the string passed at registration.
    ASSERT_EQ(S_OK, m[1]->BindToObject(NULL, NULL, IID_IPropertyBag, (void**)&bag));
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, bag->Read(L"Source", &v, NULL));
    EXPECT_EQ(VT_BSTR, v.vt);
    EXPECT_STREQ(L"pattern:bars", v.bstrVal);
    VariantClear(&v);
    // An unknown value name fails instead of returning an empty variant.
    EXPECT_TRUE(FAILED(bag->Read(L"NoSuchValue", &v, NULL)));
    bag->Release();
    // m[0] is the probed camera; BindToStorage gives the same kind of bag and exposes the probe's
    // DevicePath value.
    ASSERT_EQ(S_OK, m[0]->BindToStorage(NULL, NULL, IID_IPropertyBag, (void**)&bag));
    ASSERT_EQ(S_OK, bag->Read(L"DevicePath", &v, NULL));
    EXPECT_STREQ(L"/dev/video7", v.bstrVal);
    VariantClear(&v);
    bag->Release();
    for (IMoniker* p : m)
        p->Release();
    e->Release();

    ASSERT_EQ(S_OK, kv::media::unregisterVirtualCaptureDevice(L"alpha"));
    // After Alpha is removed, only the probed camera and Zeta Cam remain.
    EXPECT_EQ(2u, friendlyNames(CLSID_VideoInputDeviceCategory).size());
}

TEST_F(DeviceEnum, TheMapperWritesEntriesThatListAndUnregister) {
    IFilterMapper2* mapper = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER,
                                     IID_IFilterMapper2, (void**)&mapper));
    // Zeroed so that every field not set below stays empty; version 1 with merit MERIT_DO_NOT_USE
    // gives the merit flag further down an entry to exclude.
    REGFILTER2 rf = {};
    rf.dwVersion = 1;
    rf.dwMerit = MERIT_DO_NOT_USE;
    // "one" is the instance name, and UnregisterFilter must later give the same category, instance
    // and class.
    ASSERT_EQ(S_OK, mapper->RegisterFilter(CLSID_KvTestTransform, L"Mapped Filter", NULL,
                                           &CLSID_EmptyTestCategory, L"one", &rf));
    // Without flags, the entry is listed whatever its merit.
    EXPECT_EQ(std::vector<std::wstring>{L"Mapped Filter"}, friendlyNames(CLSID_EmptyTestCategory));
    // Entries at or below do-not-use can be left out.
    IEnumMoniker* e = nullptr;
    // The category's only entry has MERIT_DO_NOT_USE, so the merit flag leaves nothing and the
    // call returns S_FALSE.
    EXPECT_EQ(S_FALSE, devEnum->CreateClassEnumerator(CLSID_EmptyTestCategory, &e,
                                                      CDEF_MERIT_ABOVE_DO_NOT_USE));
    // A wrong instance name gives a file-not-found HRESULT; the S_OK that follows shows that "one"
    // was still registered.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              mapper->UnregisterFilter(&CLSID_EmptyTestCategory, L"two", CLSID_KvTestTransform));
    EXPECT_EQ(S_OK,
              mapper->UnregisterFilter(&CLSID_EmptyTestCategory, L"one", CLSID_KvTestTransform));
    EXPECT_TRUE(friendlyNames(CLSID_EmptyTestCategory).empty());
    mapper->Release();
}

TEST_F(DeviceEnum, ACorruptFilterDataValueIsIgnored) {
    HKEY key = NULL;
    // The instance entry is written straight into the registry, bypassing the mapper, under the
    // key the test category is listed from.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyW(HKEY_CLASSES_ROOT,
                            L"CLSID\\{1D6EE2D4-93B5-4F7E-8F0A-6241559C1001}\\Instance\\bad", &key));
    const wchar_t name[] = L"Broken";
    const wchar_t clsid[] = L"{1D6EE2D4-93B5-4F7E-8F0A-6241559C1002}";
    // FilterData bytes the enumerator can't use; FriendlyName and CLSID are written intact
    // alongside them.
    const BYTE junk[] = {'K', 'V', 'F', '1', 1, 0, 0, 0, 0, 0, 0x60, 0, 0xff, 0xff, 0xff, 0x7f};
    RegSetValueExW(key, L"FriendlyName", 0, REG_SZ, (const BYTE*)name, sizeof(name));
    RegSetValueExW(key, L"CLSID", 0, REG_SZ, (const BYTE*)clsid, sizeof(clsid));
    RegSetValueExW(key, L"FilterData", 0, REG_BINARY, junk, sizeof(junk));
    RegCloseKey(key);
    // The entry is still listed by its FriendlyName, so bad FilterData neither drops the entry nor
    // fails the enumeration.
    EXPECT_EQ(std::vector<std::wstring>{L"Broken"}, friendlyNames(CLSID_EmptyTestCategory));
    // The whole key tree is deleted so that the category is empty again for later tests.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{1D6EE2D4-93B5-4F7E-8F0A-6241559C1001}");
}

TEST_F(DeviceEnum, CaptureGraphBuilderRendersTheCapturePinThroughAnIntermediateFilter) {
    ICaptureGraphBuilder2* builder = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC_SERVER,
                                     IID_ICaptureGraphBuilder2, (void**)&builder));
    IGraphBuilder* graph = newGraph();
    // A NULL graph is refused; a graph is accepted once, and a second SetFiltergraph fails with
    // E_UNEXPECTED even when it names the same graph.
    EXPECT_EQ(E_POINTER, builder->SetFiltergraph(NULL));
    ASSERT_EQ(S_OK, builder->SetFiltergraph(graph));
    EXPECT_EQ(E_UNEXPECTED, builder->SetFiltergraph(graph));

    IBaseFilter* camera = TestSource::create(MEDIASUBTYPE_RGB24, 32, 32, 4, L"Capture");
    // An object made with new gives the test no reference, so AddRef takes one, which the Release
    // at the end balances.
    auto* process =
        new TestTransform(NULL, CLSID_KvTestTransform, MEDIASUBTYPE_RGB24, TestTransform::Pass);
    process->AddRef();
    TestSink* renderer = TestSink::create(MEDIASUBTYPE_RGB24);
    graph->AddFilter(camera, L"Source");
    graph->AddFilter(process, L"Process");
    graph->AddFilter(renderer, L"Renderer");

    // An audio stream request fails, and it leaves nothing connected that would stop the video
    // request below.
    EXPECT_TRUE(FAILED(
        builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, camera, process, renderer)));
    // The video capture pin is routed camera, then process as the intermediate, then renderer.
    ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, process,
                                          renderer));
    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = queryInterface<IMediaEvent>(graph, IID_IMediaEvent);
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    // The wait is up to 5 seconds; all four frames then have to have passed through process and
    // reached renderer.
    EXPECT_EQ(S_OK, events->WaitForCompletion(5000, &code));
    EXPECT_EQ(4, renderer->received.load());
    EXPECT_EQ(4, process->frames.load());
    // Streaming is stopped before the interfaces and filters are released.
    control->Stop();
    control->Release();
    events->Release();
    builder->Release();
    graph->Release();
    camera->Release();
    process->Release();
    renderer->Release();
}

} // namespace
