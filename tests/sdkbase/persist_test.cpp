// CPersistStream and the integers it writes: the text form, what reading
// refuses, and the version and dirty flag around the derived class's data.
#include "memory_stream.h"

#include <gtest/gtest.h>
#include <streams.h>

#include <climits>
#include <string>

namespace {

// u"00000000000 " is twelve 16-bit units, 24 bytes, and the size check holds each value to exactly
// WRITEINT_SIZE bytes.
TEST(WriteInt, WritesElevenPaddedCharactersAndASpaceThatReadBack) {
    struct Case {
        int value;
        std::u16string text;
    };
    // A minus sign takes the first of the eleven places, so -7 has ten digits after it. INT_MAX
    // needs only ten digits and keeps one leading zero.
    const Case cases[] = {
        {0, u"00000000000 "},     {7, u"00000000007 "},       {-7, u"-0000000007 "},
        {12345, u"00000012345 "}, {INT_MAX, u"02147483647 "}, {INT_MIN, u"-2147483648 "},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        ASSERT_EQ(S_OK, WriteInt(&stream, c.value));
        EXPECT_EQ(c.text, stream.units()) << c.value;
        EXPECT_EQ((size_t)WRITEINT_SIZE, stream.bytes.size());
        HRESULT hr = E_FAIL;
        // Write does not move position, so the read starts at the value just written.
        EXPECT_EQ(c.value, ReadInt(&stream, hr));
        EXPECT_EQ(S_OK, hr) << c.value;
    }
}

TEST(ReadInt, AcceptsShortFormsAndRefusesWhatIsNoInt) {
    struct Case {
        std::u16string text;
        HRESULT hr;
        int value;
    };
    // A number may end at a space, a newline, a tab or a NUL. INT_MIN is accepted, but one more
    // than INT_MAX is refused. So are letters after digits, a lone minus, no digits, and data that
    // ends without a terminator; each refused case gives a value of 0.
    const Case cases[] = {
        {u"42 ", S_OK, 42},
        {u"-42\n", S_OK, -42},
        {std::u16string(u"9\0", 2), S_OK, 9},
        {u"00000000000000000000005\t", S_OK, 5}, // leading zeros never overflow
        {u"-2147483648 ", S_OK, INT_MIN},
        {u"2147483648 ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"99999999999999999999 ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"12a ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"- ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u" ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"123", VFW_E_INVALID_FILE_FORMAT, 0}, // the data ends inside the number
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        stream.setUnits(c.text);
        HRESULT hr = S_OK;
        int value = ReadInt(&stream, hr);
        EXPECT_EQ(c.hr, hr) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.value, value) << std::string(c.text.begin(), c.text.end());
    }

    // A failing stream read is passed through as hr, with 0 as the value.
    MemoryStream failing;
    failing.setUnits(u"5 ");
    failing.failReads = true;
    HRESULT hr = S_OK;
    EXPECT_EQ(0, ReadInt(&failing, hr));
    EXPECT_EQ(STG_E_READFAULT, hr);
}

// Settings saved as two ints after the version.
class Settings : public CPersistStream {
public:
    // No outer unknown and no dirty-flag owner.
    Settings() : CPersistStream(NULL, NULL) {}
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }
    DWORD GetSoftwareVersion() override { return version; }
    // The data alone; GetSizeMax adds one more WRITEINT_SIZE for the version, giving the 3 *
    // WRITEINT_SIZE checked below.
    int SizeMax() override { return 2 * WRITEINT_SIZE; }
    HRESULT WriteToStream(IStream* stream) override {
        HRESULT hr = WriteInt(stream, level);
        // Stops at the first failing write so that its error is what Save returns.
        return FAILED(hr) ? hr : WriteInt(stream, radius);
    }
    HRESULT ReadFromStream(IStream* stream) override {
        reads++;
        HRESULT hr = S_OK;
        level = ReadInt(stream, hr);
        // The radius is read only after a good level, so a bad level's error is not overwritten.
        if (SUCCEEDED(hr)) radius = ReadInt(stream, hr);
        return hr;
    }
    // The version that Load read from the data, rather than this object's own version.
    DWORD fileVersion() const { return mPS_dwFileVersion; }

    DWORD version = 3;
    int level = 0;
    int radius = 0;
    int reads = 0;
};

TEST(PersistStream, SavesVersionAndDataAndLoadsThemBack) {
    Settings saved;
    saved.level = -12;
    saved.radius = 640;
    // Marked dirty so the test can see that Save(FALSE) keeps the flag and Save(TRUE) clears it.
    saved.SetDirty(TRUE);
    ULARGE_INTEGER size{};
    ASSERT_EQ(S_OK, saved.GetSizeMax(&size));
    EXPECT_EQ(3u * WRITEINT_SIZE, size.QuadPart);

    MemoryStream stream;
    ASSERT_EQ(S_OK, saved.Save(&stream, FALSE));
    EXPECT_EQ(S_OK, saved.IsDirty()); // not asked to clear it
    // The first save writes a version and two ints, which must fit the size claimed.
    EXPECT_LE(stream.bytes.size(), size.QuadPart);
    // This second save appends a second copy. Position is still 0, so Load reads the first.
    ASSERT_EQ(S_OK, saved.Save(&stream, TRUE));
    EXPECT_EQ(S_FALSE, saved.IsDirty());

    Settings loaded;
    loaded.version = 9; // reading records the version the data has
    ASSERT_EQ(S_OK, loaded.Load(&stream));
    EXPECT_EQ(3u, loaded.fileVersion());
    EXPECT_EQ(-12, loaded.level);
    EXPECT_EQ(640, loaded.radius);
}

TEST(PersistStream, BrokenDataFailsLoadWithoutReachingTheFilter) {
    MemoryStream stream;
    // The version field is not a number, so Load fails before ReadFromStream is called and reads
    // stays 0.
    stream.setUnits(u"0000000x003 ");
    Settings settings;
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, settings.Load(&stream));
    EXPECT_EQ(0, settings.reads);

    // A good version with truncated data: the filter's read reports it.
    stream.setUnits(u"00000000003 00000000005 ");
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, settings.Load(&stream));
    EXPECT_EQ(1, settings.reads);
    EXPECT_EQ(E_POINTER, settings.Load(NULL));
}

} // namespace
