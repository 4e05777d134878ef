// The automation bases: early binding works through the interface, the
// dispatch half answers without a type library and says so.
#include <gtest/gtest.h>
#include <streams.h>

namespace {

// A position object as a filter writes one: only IMediaPosition's methods.
class Position : public CMediaPosition {
public:
    // A NULL outer unknown makes the object its own IUnknown, so QueryInterface and the reference
    // count below act on this object alone.
    Position() : CMediaPosition(TEXT("position"), NULL) {}
    // The comma operator stores the value and then returns S_OK. The duration is fixed at 12.5.
    STDMETHODIMP get_Duration(REFTIME* p) override { return *p = 12.5, S_OK; }
    STDMETHODIMP put_CurrentPosition(REFTIME t) override { return current = t, S_OK; }
    STDMETHODIMP get_CurrentPosition(REFTIME* p) override { return *p = current, S_OK; }
    STDMETHODIMP get_StopTime(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP put_StopTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP get_PrerollTime(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP put_Rate(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Rate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP CanSeekForward(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP CanSeekBackward(LONG*) override { return E_NOTIMPL; }
    // Written by put_CurrentPosition and read back by get_CurrentPosition; this is the only state
    // the early-binding check needs.
    REFTIME current = 0;
};

TEST(Automation, InterfaceAndDispatchAreOneObjectAndEarlyBindingWorks) {
    Position* object = new Position;
    // A newly created CUnknown has a count of zero. This AddRef is the test's own reference, and
    // it has to be the last one released.
    IUnknown* unknown = object->NonDelegatingUnknown();
    unknown->AddRef();
    IMediaPosition* position = NULL;
    IDispatch* dispatch = NULL;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IMediaPosition, (void**)&position));
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IDispatch, (void**)&dispatch));
    // IMediaPosition derives from IDispatch, so both queries give one interface pointer.
    EXPECT_EQ((void*)position, (void*)dispatch);
    // Set to a non-null value first, so the check below shows that a failed QueryInterface clears
    // the out pointer.
    void* other = (void*)1;
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(IID_IMediaControl, &other));
    EXPECT_EQ(NULL, other);

    EXPECT_EQ(S_OK, position->put_CurrentPosition(3.25));
    REFTIME now = 0;
    EXPECT_EQ(S_OK, position->get_CurrentPosition(&now));
    EXPECT_EQ(3.25, now);

    position->Release();
    dispatch->Release();
    // Both interface references have been returned, so this release takes the count to zero and
    // frees the object.
    EXPECT_EQ(0u, unknown->Release());
}

TEST(Automation, DispatchSaysThereIsNoTypeLibrary) {
    // On the stack, with no AddRef: the test never releases through the interface, so the count is
    // never used.
    Position object;
    IDispatch* dispatch = &object;
    // Preset to 7 so the check shows that the count is overwritten with zero.
    UINT count = 7;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(E_POINTER, dispatch->GetTypeInfoCount(NULL));

    struct TypeInfoCase {
        UINT index;
        HRESULT expected;
    };
    // Index 0 is the one type info the object claims, and it fails because no library loads. Index
    // 1 is out of range. Each time, info is preset to a non-null value so the test can see that it
    // is cleared.
    for (TypeInfoCase c : {TypeInfoCase{0, TYPE_E_CANTLOADLIBRARY}, {1, TYPE_E_ELEMENTNOTFOUND}}) {
        ITypeInfo* info = (ITypeInfo*)&object;
        EXPECT_EQ(c.expected, dispatch->GetTypeInfo(c.index, 0, &info)) << c.index;
        EXPECT_EQ(NULL, info) << c.index;
    }
    EXPECT_EQ(E_POINTER, dispatch->GetTypeInfo(0, 0, NULL));

    WCHAR duration[] = L"Duration", rate[] = L"Rate";
    LPOLESTR names[] = {duration, rate};
    // Preset to 5 and 6 so the checks below show that every slot is set to DISPID_UNKNOWN, even
    // though the call fails.
    DISPID ids[2] = {5, 6};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids));
    EXPECT_EQ(DISPID_UNKNOWN, ids[0]);
    EXPECT_EQ(DISPID_UNKNOWN, ids[1]);
    // Any riid other than IID_NULL is refused.
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
              dispatch->GetIDsOfNames(IID_IMediaPosition, names, 2, 0, ids));

    DISPPARAMS none = {NULL, NULL, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Invoke needs the same missing type library as GetTypeInfo(0), so it fails with the same code
    // and leaves the result VT_EMPTY.
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY,
              dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, NULL, NULL));
    EXPECT_EQ(VT_EMPTY, result.vt);
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
              dispatch->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &none, NULL, NULL, NULL));
}

} // namespace
