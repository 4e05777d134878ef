// Class identifiers of the example filters, for programs that build graphs
// with them.
#pragma once
#include "objbase.h"

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7001}
DEFINE_GUID(CLSID_SdkExampleGain, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x01);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7002}
DEFINE_GUID(CLSID_SdkExampleDump, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x02);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7003}
DEFINE_GUID(CLSID_SdkExampleTone, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x03);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7004}
DEFINE_GUID(CLSID_SdkExampleVolume, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x04);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7005}
DEFINE_GUID(CLSID_SdkExampleWavWriter, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x70, 0x05);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7006}
DEFINE_GUID(CLSID_SdkExampleTee, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x06);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7007}
DEFINE_GUID(CLSID_SdkExampleFastClock, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x70, 0x07);

// The tone: ToneSamples 16-bit mono samples at ToneRate per second, in
// buffers of ToneBufferSamples; sample n is the sawtooth
// (n * ToneStep) mod 65536 read as a signed 16-bit value, so it sweeps the
// whole range, both extremes included.
enum { ToneRate = 8000, ToneSamples = 8000, ToneBufferSamples = 800, ToneStep = 1000 };

// The volume's gain in percent (100 leaves the sound as it is; results
// beyond the 16-bit range are clipped).
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7101}
DEFINE_GUID(IID_ISdkExampleVolume, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x71, 0x01);
DECLARE_INTERFACE_(ISdkExampleVolume, IUnknown) {
    STDMETHOD(SetGain)(LONG percent) PURE;
    STDMETHOD(GetGain)(LONG * percent) PURE;
};

// The fast clock runs FastClockRate times as fast as the system's.
enum { FastClockRate = 20 };

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7008}
DEFINE_GUID(CLSID_SdkExampleTestPicture, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x70, 0x08);

// The moving test picture: PictureFrames RGB24 frames of PictureWidth x
// PictureHeight at 25 per second. Counting from the top left, pixel (x, y)
// of frame n is red 0, green 5y, blue 4x, except for a white bar
// PictureBarWidth columns wide that starts at column
// PictureBarWidth * (n mod (PictureWidth / PictureBarWidth)).
enum { PictureWidth = 64, PictureHeight = 48, PictureBarWidth = 4, PictureFrames = 30 };

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7009}
DEFINE_GUID(CLSID_SdkExampleBrightness, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x70, 0x09);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E700A}
DEFINE_GUID(CLSID_SdkExampleBrightnessPage, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f,
            0x0b, 0x2e, 0x70, 0x0a);

// The brightness filter's setting: an offset added to every colour byte,
// from BrightnessMin to BrightnessMax (0, the default, changes nothing).
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7102}
DEFINE_GUID(IID_ISdkExampleBrightness, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b,
            0x2e, 0x71, 0x02);
DECLARE_INTERFACE_(ISdkExampleBrightness, IUnknown) {
    STDMETHOD(SetOffset)(LONG offset) PURE;
    STDMETHOD(GetOffset)(LONG * offset) PURE;
};
enum { BrightnessMin = -255, BrightnessMax = 255 };
