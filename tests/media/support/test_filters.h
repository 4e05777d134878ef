// Small filters written only against the SDK base classes, for the media
// tests and benchmarks: a pushing source, a counting sink (a renderer) and a
// one-in one-out transform that passes samples on or copies them.
#pragma once
#include "streams.h"
#include <atomic>
#include <vector>

namespace kvtest {

// A test subtype no platform filter produces or accepts ("TSTX").
DEFINE_GUID(MEDIASUBTYPE_TestX, 0x58545354, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
            0x9B, 0x71);

// Video of the subtype with a VIDEOINFOHEADER for width x height, 24 bits.
void makeVideoType(CMediaType* mt, const GUID& subtype, int width, int height);

// Pushes `frames` frames (forever when negative) on one pin, "Output" unless
// named otherwise; every byte of frame n is n % 256. Ends with end of stream.
class TestSource : public CSource {
public:
    TestSource(const GUID& subtype, int width, int height, int frames, LPCWSTR pinName);
    // With one reference.
    static IBaseFilter* create(const GUID& subtype, int width, int height, int frames,
                               LPCWSTR pinName = L"Output");
    int delivered() const { return delivered_; }

private:
    class Stream;
    std::atomic<int> delivered_{0};
};

// A renderer: pin "Input" accepts video of one subtype, counts samples and
// flushes, and reports EC_COMPLETE at end of stream.
class TestSink : public CBaseFilter {
public:
    explicit TestSink(const GUID& subtype);
    ~TestSink() override;
    static TestSink* create(const GUID& subtype); // with one reference
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    std::atomic<int> received{0};
    std::atomic<int> endOfStreams{0};
    std::atomic<int> flushes{0};
    std::atomic<int> lastFirstByte{-1};
    std::atomic<bool> discontinuitySeen{false};

private:
    class Pin;
    CCritSec filterLock_;
    CCritSec receiveLock_;
    Pin* pin_;
};

// One input ("Input", video of inSubtype) and one output ("Output",
// RGB24 video with the input's format block). Mode Pass hands each sample on
// untouched; Copy copies it into a sample of the output allocator.
class TestTransform : public CBaseFilter {
public:
    enum Mode { Pass, Copy };
    TestTransform(LPUNKNOWN outer, REFCLSID clsid, const GUID& inSubtype, Mode mode);
    ~TestTransform() override;
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    std::atomic<int> frames{0};

private:
    class InputPin;
    class OutputPin;
    CCritSec filterLock_;
    CCritSec receiveLock_;
    GUID inSubtype_;
    Mode mode_;
    InputPin* input_;
    OutputPin* output_;
};

} // namespace kvtest
