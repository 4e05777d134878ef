// CDisp: values as debug text, in the module's TCHAR (this file is built
// with and without UNICODE).
#include <gtest/gtest.h>
#include <streams.h>

#include <string>

namespace {

// Copies each TCHAR into a char with a plain cast up to the terminator, so the expected values
// below can be narrow literals whether or not UNICODE is defined.
std::string text(LPCTSTR s) {
    std::string out;
    for (; *s; s++)
        out += (char)*s;
    return out;
}

TEST(Disp, NumbersTimesAndIdentifiers) {
    // REFERENCE_TIME ticks in one second, so second * 3 / 2 is 1.5 seconds and -second * 5 / 2 is
    // -2.5 seconds.
    const LONGLONG second = UNITS;
    struct Case {
        std::string shown;
        const char* expected;
    };
    // The plain LONGLONG form is sixteen zero-padded hex digits, so -1 shows every bit set. The
    // day case is 86400 + 3600 + 60 + 1 = 90061 whole seconds plus a thousandth. In the two-hour
    // case the zero days and minutes are left out, but the seconds are still shown.
    const Case cases[] = {
        {text(CDisp((LONGLONG)255)), "0x00000000000000FF"},
        {text(CDisp((LONGLONG)-1)), "0xFFFFFFFFFFFFFFFF"},
        {text(CDisp((LONGLONG)-5, CDISP_DEC)), "-5"},
        {text(CDisp(1.5)), "1.500"},
        {text(CDisp(CRefTime((REFERENCE_TIME)0))), "0.000 sec"},
        {text(CDisp(CRefTime(second * 3 / 2))), "1.500 sec"},
        {text(CDisp(CRefTime(-second * 5 / 2))), "-2.500 sec"},
        {text(CDisp(CRefTime((86400 + 3600 + 60 + 1) * second + second / 1000))),
         "1 days 1 hrs 1 mins 1.001 sec"},
        {text(CDisp(CRefTime(2 * 3600 * second))), "2 hrs 0.000 sec"},
        {text(CDisp(MEDIASUBTYPE_RGB24)), "{E436EB7D-524F-11CE-9F53-0020AF0BA770}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.shown);
}

TEST(Disp, MediaTypesPinsAndPointers) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB565);
    mt.SetFormatType(&FORMAT_VideoInfo);
    EXPECT_EQ("Video RGB565 VideoInfo", text(CDisp((const AM_MEDIA_TYPE*)&mt)));
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    EXPECT_EQ("Video {32595559-0000-0010-8000-00AA00389B71} VideoInfo", text(CDisp(&mt)));
    EXPECT_EQ("(no media type)", text(CDisp((const AM_MEDIA_TYPE*)NULL)));

    IMemAllocator* allocator = NULL;
    ASSERT_EQ(S_OK, CreateMemoryAllocator(&allocator));
    char address[32];
    std::snprintf(address, sizeof address, "0x%p", (void*)allocator);
    // The allocator is neither a pin nor a filter, so its IUnknown is expected to print as its
    // bare address, the same as the void* form.
    EXPECT_EQ(address, text(CDisp((IUnknown*)allocator))); // neither pin nor filter
    EXPECT_EQ(address, text(CDisp((const void*)allocator)));
    allocator->Release();
}

} // namespace
