// CSourceSeeking: positions, rate, formats and capabilities as a source
// filter's seeking object answers them, and which changes reach the filter.
#include <gtest/gtest.h>
#include <streams.h>

namespace {

// UNITS counts 100-nanosecond ticks per second, so 2 * kSecond is 20,000,000 in reference time.
const LONGLONG kSecond = UNITS;

// Starts at duration 10 s, start 2 s and stop 8 s, and counts each Change call so the tests can
// see which changes reached the filter.
class Seeking : public CSourceSeeking {
public:
    explicit Seeking(CCritSec* lock) : CSourceSeeking(TEXT("seeking"), NULL, NULL, lock) {
        m_rtDuration = 10 * kSecond;
        m_rtStart = 2 * kSecond;
        m_rtStop = 8 * kSecond;
    }
    // The comma expression bumps the counter and then yields S_OK.
    HRESULT ChangeStart() override { return starts++, S_OK; }
    HRESULT ChangeStop() override { return stops++, S_OK; }
    HRESULT ChangeRate() override {
        rates++;
        // A negative rate is refused; the rate test expects the previous rate to be kept when this
        // fails.
        return m_dRateSeeking < 0 ? E_INVALIDARG : S_OK;
    }
    int starts = 0, stops = 0, rates = 0;
};

TEST(SourceSeeking, SetPositionsMovesStartAndStopAndTellsTheFilter) {
    // From 2 s to 8 s, a relative start of -1 gives 1 s and a relative stop of -1 gives 7 s. An
    // incremental stop of 4 is added to the new absolute start of 1, giving 5 s. Refused cases
    // move nothing and call nothing.
    const DWORD Abs = AM_SEEKING_AbsolutePositioning, Rel = AM_SEEKING_RelativePositioning,
                Inc = AM_SEEKING_IncrementalPositioning, None = AM_SEEKING_NoPositioning;
    struct Case {
        const char* what;
        LONGLONG current;
        DWORD currentFlags;
        LONGLONG stop;
        DWORD stopFlags;
        HRESULT hr;
        LONGLONG start, end; // positions afterwards, in seconds
        int starts, stops;
    };
    const Case cases[] = {
        {"absolute start", 3, Abs, 0, None, S_OK, 3, 8, 1, 0},
        {"relative start", -1, Rel, 0, None, S_OK, 1, 8, 1, 0},
        {"absolute stop", 0, None, 5, Abs, S_OK, 2, 5, 0, 1},
        {"relative stop", 0, None, -1, Rel, S_OK, 2, 7, 0, 1},
        {"stop from the new start", 1, Abs, 4, Inc, S_OK, 1, 5, 1, 1},
        {"key frames, no flush", 4, Abs | AM_SEEKING_SeekToKeyFrame | AM_SEEKING_NoFlush, 0, None,
         S_OK, 4, 8, 1, 0},
        {"incremental start", 1, Inc, 0, None, E_INVALIDARG, 2, 8, 0, 0},
        {"unknown flag", 1, Abs | 0x400, 0, None, E_INVALIDARG, 2, 8, 0, 0},
        {"segment flag", 0, None, 5, Abs | AM_SEEKING_Segment, E_INVALIDARG, 2, 8, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object per case, so each one starts at 2 s and 8 s with zero counts.
        CCritSec lock;
        Seeking seeking(&lock);
        LONGLONG current = c.current * kSecond, stop = c.stop * kSecond;
        EXPECT_EQ(c.hr, seeking.SetPositions(&current, c.currentFlags, &stop, c.stopFlags))
            << c.what;
        LONGLONG start = 0, end = 0;
        EXPECT_EQ(S_OK, seeking.GetPositions(&start, &end));
        EXPECT_EQ(c.start * kSecond, start) << c.what;
        EXPECT_EQ(c.end * kSecond, end) << c.what;
        EXPECT_EQ(c.starts, seeking.starts) << c.what;
        EXPECT_EQ(c.stops, seeking.stops) << c.what;
    }
}

TEST(SourceSeeking, ReturnTimeAndMissingPointers) {
    CCritSec lock;
    Seeking seeking(&lock);
    LONGLONG current = kSecond, stop = 2 * kSecond;
    // A relative +1 from 2 s gives 3 s, and the incremental stop of +2 counts from that new start,
    // giving 5 s; ReturnTime writes both results back.
    ASSERT_EQ(S_OK, seeking.SetPositions(
                        &current, AM_SEEKING_RelativePositioning | AM_SEEKING_ReturnTime, &stop,
                        AM_SEEKING_IncrementalPositioning | AM_SEEKING_ReturnTime));
    EXPECT_EQ(3 * kSecond, current);
    EXPECT_EQ(5 * kSecond, stop);
    // A null pointer is refused whenever its flags ask for a move or a return time.
    EXPECT_EQ(E_POINTER, seeking.SetPositions(NULL, AM_SEEKING_AbsolutePositioning, NULL, 0));
    EXPECT_EQ(E_POINTER, seeking.SetPositions(NULL, 0, NULL, AM_SEEKING_ReturnTime));

    LONGLONG duration = 0, earliest = -1, latest = 0;
    EXPECT_EQ(S_OK, seeking.GetDuration(&duration));
    EXPECT_EQ(10 * kSecond, duration);
    EXPECT_EQ(S_OK, seeking.GetAvailable(&earliest, &latest));
    EXPECT_EQ(0, earliest);
    EXPECT_EQ(10 * kSecond, latest);
    EXPECT_EQ(E_NOTIMPL, seeking.GetCurrentPosition(&current));
}

TEST(SourceSeeking, RateChangesReachTheFilterAndRefusedOnesAreUndone) {
    CCritSec lock;
    Seeking seeking(&lock);
    double rate = 0;
    // The rates 2.0 and -1.0 both reach ChangeRate, while 0.0 is expected to be stopped before it,
    // so the count ends at 2.
    EXPECT_EQ(S_OK, seeking.SetRate(2.0));
    EXPECT_EQ(S_OK, seeking.GetRate(&rate));
    EXPECT_EQ(2.0, rate);
    EXPECT_EQ(E_INVALIDARG, seeking.SetRate(-1.0)); // the filter refuses it
    EXPECT_EQ(S_OK, seeking.GetRate(&rate));
    EXPECT_EQ(2.0, rate);
    EXPECT_EQ(E_INVALIDARG, seeking.SetRate(0.0)); // never reaches the filter
    EXPECT_EQ(2, seeking.rates);
}

TEST(SourceSeeking, OnlyMediaTimeAndTheCapabilitiesItHas) {
    CCritSec lock;
    Seeking seeking(&lock);
    // Only media time is expected: frame format gets S_FALSE from the queries and E_INVALIDARG
    // from SetTimeFormat.
    EXPECT_EQ(S_OK, seeking.IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(S_FALSE, seeking.IsFormatSupported(&TIME_FORMAT_FRAME));
    EXPECT_EQ(S_OK, seeking.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(E_INVALIDARG, seeking.SetTimeFormat(&TIME_FORMAT_FRAME));
    EXPECT_EQ(S_FALSE, seeking.IsUsingTimeFormat(&TIME_FORMAT_FRAME));
    GUID format = GUID_NULL;
    EXPECT_EQ(S_OK, seeking.QueryPreferredFormat(&format));
    EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);

    LONGLONG converted = 0;
    // Converting 1234 from media time to a NULL target format leaves it unchanged; a frame target
    // is refused.
    EXPECT_EQ(S_OK, seeking.ConvertTimeFormat(&converted, NULL, 1234, &TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(1234, converted);
    EXPECT_EQ(E_INVALIDARG, seeking.ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, 1234, NULL));

    struct Case {
        DWORD asked;
        HRESULT hr;
        DWORD kept;
    };
    const DWORD forwards = AM_SEEKING_CanSeekForwards, absolute = AM_SEEKING_CanSeekAbsolute,
                current = AM_SEEKING_CanGetCurrentPos, segments = AM_SEEKING_CanDoSegments;
    // If all the asked bits are held, the result is S_OK; if only some are, S_FALSE with just
    // those kept; if none are, E_FAIL with zero. So the object has forwards and absolute seeking
    // but not current position or segments.
    for (Case c : {Case{forwards | absolute, S_OK, forwards | absolute},
                   {forwards | current, S_FALSE, forwards},
                   {current | segments, E_FAIL, 0}}) {
        DWORD caps = c.asked;
        EXPECT_EQ(c.hr, seeking.CheckCapabilities(&caps)) << c.asked;
        EXPECT_EQ(c.kept, caps) << c.asked;
    }

    seeking.NonDelegatingAddRef(); // the object lives on the stack: never let it go to 0
    IMediaSeeking* asked = NULL;
    ASSERT_EQ(S_OK, seeking.NonDelegatingQueryInterface(IID_IMediaSeeking, (void**)&asked));
    // The pointer returned is the object itself through its IMediaSeeking base; the Release below
    // balances the reference the query added.
    EXPECT_EQ((IMediaSeeking*)&seeking, asked);
    asked->Release();
}

} // namespace
