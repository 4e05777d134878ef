// Task memory, BSTR, VARIANT, SAFEARRAY and the memory property bag.
#include <objbase.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TaskMemory, AllocatorObjectAndFunctionsShareOneHeap) {
    IMalloc* malloc = nullptr;
    // A context other than MEMCTX_TASK is refused before any allocator is handed out.
    EXPECT_EQ(CoGetMalloc(0, &malloc), E_INVALIDARG);
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    auto* block = static_cast<char*>(malloc->Alloc(10));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc->GetSize(block), 10u);
    std::memcpy(block, "123456789", 10);
    // Growing the block from 10 to 4000 bytes must keep the first 10 bytes, including the copied
    // terminator.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4000));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "123456789");
    CoTaskMemFree(block); // allocated through the object, freed through the function
    // Freeing null must do nothing.
    CoTaskMemFree(nullptr);
    // A zero-byte request still returns a pointer, and the object's Free accepts it, so the object
    // and the functions use one heap.
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    malloc->Free(empty);
    malloc->Release();
}

TEST(Bstr, LengthPrefixedAndTerminated) {
    BSTR text = SysAllocString(L"Ridgemark");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 9u);
    EXPECT_EQ(SysStringByteLen(text), 9 * sizeof(OLECHAR));
    // The length prefix sits in the UINT just before the first character and counts bytes, not
    // characters: 9 characters give 9 * sizeof(OLECHAR).
    EXPECT_EQ(reinterpret_cast<const UINT*>(text)[-1], 9 * sizeof(OLECHAR));
    EXPECT_STREQ(text, L"Ridgemark");
    SysFreeString(text);

    const OLECHAR withZero[] = {L'a', 0, L'b'};
    BSTR counted = SysAllocStringLen(withZero, 3);
    // The embedded zero does not end the string: the count stays 3, where wcslen would give 1.
    EXPECT_EQ(SysStringLen(counted), 3u);
    EXPECT_EQ(counted[2], L'b');
    // A terminator is still placed after the counted characters.
    EXPECT_EQ(counted[3], 0);
    // Reallocation to a longer text must report TRUE and leave the new text in counted.
    EXPECT_EQ(SysReAllocString(&counted, L"longer text"), TRUE);
    EXPECT_STREQ(counted, L"longer text");
    SysFreeString(counted);

    // With no source only the length is set, and the test requires the first character to read as
    // zero.
    BSTR blank = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(blank), 4u);
    EXPECT_EQ(blank[0], 0);
    SysFreeString(blank);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    // A byte length of 3 is kept exactly, even though it is not a whole number of OLECHARs.
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    SysFreeString(bytes);

    // Null input is accepted throughout: no string is allocated, its length reads as 0, and
    // freeing it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

// Only vt is set here; the helpers below fill the value field that vt selects.
VARIANT make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT i4(LONG value) {
    VARIANT v = make(VT_I4);
    v.lVal = value;
    return v;
}
VARIANT ui4(ULONG value) {
    VARIANT v = make(VT_UI4);
    v.ulVal = value;
    return v;
}
VARIANT r8(double value) {
    VARIANT v = make(VT_R8);
    v.dblVal = value;
    return v;
}
VARIANT boolean(bool value) {
    VARIANT v = make(VT_BOOL);
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT text(const wchar_t* value) {
    VARIANT v = make(VT_BSTR);
    // The BSTR belongs to the variant and is freed by VariantClear.
    v.bstrVal = SysAllocString(value);
    return v;
}

// The converted value as comparable text: "vt:value".
std::wstring describe(const VARIANT& v) {
    wchar_t buffer[128];
    switch (v.vt) {
    case VT_EMPTY:
        return L"empty";
    case VT_I2:
        swprintf(buffer, 128, L"i2:%d", v.iVal);
        break;
    case VT_I4:
        swprintf(buffer, 128, L"i4:%d", v.lVal);
        break;
    case VT_UI4:
        swprintf(buffer, 128, L"ui4:%u", v.ulVal);
        break;
    case VT_R8:
        swprintf(buffer, 128, L"r8:%g", v.dblVal);
        break;
    case VT_BOOL:
        // VARIANT_TRUE prints as -1 and VARIANT_FALSE as 0, which is what the table's bool rows
        // expect.
        swprintf(buffer, 128, L"bool:%d", v.boolVal);
        break;
    case VT_BSTR:
        // Uses the stored length, so an empty string comes out as just "bstr:".
        return L"bstr:" + std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
    default:
        // A type without a case prints as "vt" followed by its number, for example "vt99".
        swprintf(buffer, 128, L"vt%d", v.vt);
    }
    return buffer;
}

TEST(Variant, ChangeTypeBetweenTheCommonKinds) {
    struct Case {
        VARIANT from;
        VARTYPE to;
        USHORT flags;
        HRESULT hr;
        const wchar_t* expected;
    } cases[] = {
        {i4(42), VT_BSTR, 0, S_OK, L"bstr:42"},
        {i4(-7), VT_R8, 0, S_OK, L"r8:-7"},
        {i4(70000), VT_I2, 0, DISP_E_OVERFLOW, nullptr},
        {i4(-1), VT_UI4, 0, DISP_E_OVERFLOW, nullptr},
        {i4(0), VT_BOOL, 0, S_OK, L"bool:0"},
        {i4(5), VT_BOOL, 0, S_OK, L"bool:-1"},
        {ui4(4000000000u), VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {ui4(4000000000u), VT_BSTR, 0, S_OK, L"bstr:4000000000"},
        {r8(2.5), VT_I4, 0, S_OK, L"i4:2"}, // halves round to even
        {r8(3.5), VT_I4, 0, S_OK, L"i4:4"},
        {r8(-2.5), VT_I2, 0, S_OK, L"i2:-2"},
        {r8(1.5), VT_BSTR, 0, S_OK, L"bstr:1.5"},
        {r8(3e10), VT_I4, 0, DISP_E_OVERFLOW, nullptr},
        {boolean(true), VT_I4, 0, S_OK, L"i4:-1"},
        {boolean(true), VT_BSTR, 0, S_OK, L"bstr:-1"},
        {boolean(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, L"bstr:False"},
        {text(L" 17 "), VT_I4, 0, S_OK, L"i4:17"},
        {text(L"4294967295"), VT_UI4, 0, S_OK, L"ui4:4294967295"},
        {text(L"-3"), VT_UI4, 0, DISP_E_OVERFLOW, nullptr},
        {text(L"2.75"), VT_R8, 0, S_OK, L"r8:2.75"},
        {text(L"True"), VT_BOOL, 0, S_OK, L"bool:-1"},
        {text(L"abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {text(L""), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {make(VT_EMPTY), VT_I4, 0, S_OK, L"i4:0"},
        {make(VT_EMPTY), VT_BSTR, 0, S_OK, L"bstr:"},
        {i4(9), VT_EMPTY, 0, S_OK, L"empty"},
        {make(VT_NULL), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {i4(1), VARTYPE(99), 0, DISP_E_BADVARTYPE, nullptr},
    };
    // Each case converts into a destination that already holds a string. For {i4(70000), VT_I2}
    // the value exceeds the 16-bit range, so DISP_E_OVERFLOW is expected and describe(out) must
    // still read "bstr:old contents". For {i4(5), VT_BOOL} the non-zero value becomes
    // VARIANT_TRUE, shown as "bool:-1".
    for (Case& c : cases) {
        VARIANT out = text(L"old contents"); // replaced on success, kept on failure
        HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
        EXPECT_EQ(hr, c.hr) << describe(c.from) << " -> " << c.to;
        // A null expected text means the call must fail and leave the destination untouched.
        const std::wstring expected = c.expected ? c.expected : L"bstr:old contents";
        EXPECT_EQ(describe(out), expected) << describe(c.from);
        VariantClear(&out);
        // Frees the BSTR that text() allocated for the string sources; clearing a numeric source
        // only resets it to VT_EMPTY.
        VariantClear(&c.from);
    }
}

TEST(Variant, ChangeTypeInPlaceReleasesTheOldValue) {
    VARIANT v = text(L"123");
    // Source and destination are the same variant, so the conversion has to read the string before
    // the result overwrites it.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(describe(v), L"i4:123");
    // Converting back must produce a new string from the integer 123.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(describe(v), L"bstr:123");
    VariantClear(&v);
}

TEST(Variant, CopyIsDeepAndClearReleases) {
    VARIANT source = text(L"Alpha Cam");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    // A deep copy gets its own BSTR, so clearing the source below leaves the copy's text intact.
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_STREQ(copy.bstrVal, L"Alpha Cam");
    VariantClear(&source);
    // VariantClear resets the type to VT_EMPTY after freeing the string.
    EXPECT_EQ(source.vt, VT_EMPTY);

    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(bytes, nullptr);
    // Writes straight into pvData; the vector holds exactly 3 one-byte elements starting at index
    // 0.
    std::memcpy(bytes->pvData, "\x01\x02\x03", 3);
    VARIANT binary = make(VT_ARRAY | VT_UI1);
    binary.parray = bytes;
    ASSERT_EQ(VariantCopy(&copy, &binary), S_OK); // also clears the string it held
    // The array is duplicated, so binary and copy each clear their own array.
    EXPECT_NE(copy.parray, bytes);
    EXPECT_EQ(std::memcmp(copy.parray->pvData, "\x01\x02\x03", 3), 0);
    VariantClear(&binary);
    VariantClear(&copy);

    VARIANT bad = make(VARTYPE(99));
    // Type 99 is rejected by both copy and clear. copy was cleared just above, so it holds nothing
    // that could be lost.
    EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

TEST(SafeArray, ByteVectorBoundsLocksAndCopies) {
    // SAFEARRAYBOUND is {element count, lower bound}: 5 elements from 1, so the valid indexes run
    // from 1 through 5.
    SAFEARRAYBOUND bound{5, 1};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
    ASSERT_NE(array, nullptr);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 5);
    // The array has one dimension, so dimension 2 is out of range.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    std::memcpy(data, "hello", 5);
    // SafeArrayAccessData locked the array, and destroying it while it is locked is refused.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    // A second unlock without a matching lock is an error.
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(std::memcmp(copy->pvData, "hello", 5), 0);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, &bound), nullptr) << "vectors only";

    // Element 1 is left null; the copy must duplicate element 0's string into a new BSTR.
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    static_cast<BSTR*>(strings->pvData)[0] = SysAllocString(L"one");
    ASSERT_EQ(SafeArrayCopy(strings, &copy), S_OK);
    EXPECT_STREQ(static_cast<BSTR*>(copy->pvData)[0], L"one");
    EXPECT_NE(static_cast<BSTR*>(copy->pvData)[0], static_cast<BSTR*>(strings->pvData)[0]);
    SafeArrayDestroy(strings); // frees the strings it holds
    SafeArrayDestroy(copy);
}

TEST(PropertyBag, StoresCopiesAndConvertsOnRead) {
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(KvCreateMemoryPropertyBag(&bag), S_OK);
    VARIANT name = text(L"Zeta Cam");
    ASSERT_EQ(bag->Write(L"FriendlyName", &name), S_OK);
    VariantClear(&name); // the bag kept its own copy

    VARIANT out;
    VariantInit(&out);
    // Names match without regard to case, so "friendlyname" finds "FriendlyName".
    ASSERT_EQ(bag->Read(L"friendlyname", &out, nullptr), S_OK);
    EXPECT_EQ(describe(out), L"bstr:Zeta Cam");
    VariantClear(&out);

    VARIANT number = text(L"12");
    ASSERT_EQ(bag->Write(L"Index", &number), S_OK);
    VariantClear(&number);
    // out was cleared above, so setting vt alone is enough, and the bag converts the stored string
    // "12" into VT_I4.
    out.vt = VT_I4; // asks for a number
    ASSERT_EQ(bag->Read(L"Index", &out, nullptr), S_OK);
    EXPECT_EQ(describe(out), L"i4:12");

    VARIANT replacement = i4(13);
    // Written under a different case, the name replaces the existing "Index" entry instead of
    // adding a second one.
    ASSERT_EQ(bag->Write(L"INDEX", &replacement), S_OK);
    // out held only an integer, so VariantInit drops nothing that needed freeing. Reading with
    // VT_EMPTY returns the stored type, now VT_I4 13.
    VariantInit(&out);
    ASSERT_EQ(bag->Read(L"Index", &out, nullptr), S_OK);
    EXPECT_EQ(describe(out), L"i4:13");

    VariantInit(&out);
    // An unknown name fails with E_INVALIDARG and leaves out empty.
    EXPECT_EQ(bag->Read(L"DevicePath", &out, nullptr), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
    bag->Release();
}

} // namespace
