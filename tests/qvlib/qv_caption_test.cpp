// A filter laid out as the wizard generates it copies every pixel and stamps
// "<count> Overlay text here" 100 pixels from the left and 10 from the top of
// the picture as displayed, whichever way its rows are stored.
#include "skeleton_filter.h"
#include "test_chain.h"

#include <cstring>
#include <string>

namespace {

using SkeletonChain = TestChain<CSkeleton>;
const COLORREF kRed = RGB(255, 0, 0);

CSkeleton* newSkeleton() {
    HRESULT hr = S_OK;
    return new CSkeleton(NAME("Skeleton"), NULL, &hr);
}

bool isRed(const BYTE* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

// Which pixels of a frame are pure red, in memory order.
std::vector<bool> redMask(const std::vector<BYTE>& frame, LONG width, LONG rows) {
    const LONG stride = (width * 3 + 3) & ~3;
    std::vector<bool> mask(size_t(width * rows));
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < width; ++x)
            mask[size_t(y * width + x)] = isRed(&frame[y * stride + x * 3]);
    return mask;
}

// The caption drawn directly with GDI on an empty bitmap of the same format.
std::vector<bool> expectedCaption(const CMediaType& type, const std::string& text) {
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, reinterpret_cast<const BITMAPINFO*>(&vih->bmiHeader),
                                      DIB_RGB_COLORS, &bits, NULL, 0);
    HDC dc = CreateCompatibleDC(NULL);
    SelectObject(dc, bitmap);
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    TextOutA(dc, 100, 10, text.c_str(), int(text.size()));
    const LONG rows = std::abs(vih->bmiHeader.biHeight);
    const BYTE* pixels = static_cast<const BYTE*>(bits);
    std::vector<BYTE> frame(pixels, pixels + frameBytes(vih->bmiHeader.biWidth, rows));
    DeleteDC(dc);
    DeleteObject(bitmap);
    return redMask(frame, vih->bmiHeader.biWidth, rows);
}

TEST(QvCaption, PixelsAreCopiedAndTheCountedCaptionStamped) {
    for (LONG height : {120, -120}) {
        SkeletonChain chain(newSkeleton(), 322, height); // rows carry 2 bytes of padding
        ASSERT_TRUE(chain.added);
        ASSERT_EQ(chain.connectAll(), S_OK);
        ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
        std::vector<PushedSample> sent;
        for (int i = 0; i < 3; ++i) {
            sent.push_back(chain.frame(i * 11));
            ASSERT_EQ(chain.source->push(sent.back()), S_OK);
        }
        const std::vector<ReceivedSample> got = chain.sink->samples();
        ASSERT_EQ(got.size(), 3u);
        const LONG rows = std::abs(height);
        const LONG stride = 968;
        for (size_t f = 0; f < got.size(); ++f) {
            const std::vector<bool> caption = redMask(got[f].data, 322, rows);
            const std::string text = std::to_string(f + 1) + " Overlay text here";
            ASSERT_EQ(caption, expectedCaption(chain.type, text)) << text << ", height " << height;
            size_t first = SIZE_MAX;
            for (LONG y = 0; y < rows; ++y)
                for (LONG x = 0; x < 322; ++x) {
                    const size_t at = size_t(y * stride + x * 3);
                    if (caption[size_t(y * 322 + x)]) {
                        first = std::min(first, at);
                        continue;
                    }
                    // A top-down frame has a negative yImage: the copy loop sees no
                    // rows and the picture stays black under the caption.
                    const BYTE black[3] = {0, 0, 0};
                    const BYTE* expected = height > 0 ? &sent[f].data[at] : black;
                    ASSERT_EQ(std::memcmp(&got[f].data[at], expected, 3), 0)
                        << "pixel " << x << "," << y << ", height " << height;
                }
            ASSERT_NE(first, SIZE_MAX) << "caption drawn";
            // 10 pixels from the top of the picture: the end of a bottom-up buffer.
            const size_t size = got[f].data.size();
            if (height > 0)
                EXPECT_GT(first, size * 3 / 4) << text;
            else
                EXPECT_LT(first, size / 4) << text;
        }
    }
}

TEST(QvCaption, OverlayIsMadeOncePerConnectionAndTheCountRunsOn) {
    SkeletonChain chain(newSkeleton(), 200, 40);
    ASSERT_TRUE(chain.added);
    ASSERT_EQ(chain.connectAll(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
    ASSERT_EQ(chain.source->push(chain.frame(0)), S_OK);
    ASSERT_EQ(chain.source->push(chain.frame(0)), S_OK);
    const HBITMAP made = chain.filter->m_DibSection;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(chain.graph.stop(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
    ASSERT_EQ(chain.source->push(chain.frame(0)), S_OK);
    EXPECT_EQ(chain.filter->m_DibSection, made) << "not made again after stop and run";
    std::vector<ReceivedSample> got = chain.sink->samples();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(redMask(got[2].data, 200, 40), expectedCaption(chain.type, "3 Overlay text here"));

    // A new output connection starts the count and the overlay afresh.
    ASSERT_EQ(chain.graph.stop(), S_OK);
    ASSERT_EQ(chain.graph.disconnect(chain.output(), chain.sink->input()), S_OK);
    ASSERT_EQ(chain.connectOutput(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
    ASSERT_EQ(chain.source->push(chain.frame(0)), S_OK);
    got = chain.sink->samples();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(redMask(got[3].data, 200, 40), expectedCaption(chain.type, "1 Overlay text here"));
}

TEST(QvCaption, AFormatGdiCannotDrawOnGoesThroughWithoutCaption) {
    // 24-bit RGB with a compression GDI refuses: the filter accepts it, the
    // overlay set-up fails, and the copied frame is delivered uncaptioned.
    SkeletonChain chain(newSkeleton(), 200, 40);
    reinterpret_cast<VIDEOINFOHEADER*>(chain.type.Format())->bmiHeader.biCompression = BI_BITFIELDS;
    Ref<PushSource> source(new PushSource(chain.type, frameBytes(200, 40)));
    ASSERT_EQ(chain.graph.add(source.get(), L"Odd source"), S_OK);
    ASSERT_EQ(chain.graph.connect(source->output(), chain.input()), S_OK);
    ASSERT_EQ(chain.connectOutput(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.graph.run()));
    const PushedSample s = chain.frame(4);
    ASSERT_EQ(source->push(s), S_OK);
    ASSERT_EQ(chain.filter->Overlay(std::vector<BYTE>(s.data).data(), "x"), E_FAIL);
    const std::vector<ReceivedSample> got = chain.sink->samples();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, s.data);
}

} // namespace
