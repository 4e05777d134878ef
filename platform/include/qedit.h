// The sample grabber: a sink filter that hands every sample it receives to
// the application, on the streaming thread, through a callback object.
//
// Ours ends the chain itself (it has an input pin only), so a graph needs no
// renderer behind it. Call SetMediaType before connecting to choose what it
// accepts (GUID_NULL members match anything); GetConnectedMediaType tells
// the layout of the frames that arrive.
#pragma once
#include "strmif.h"
#include "uuids.h" // CLSID_SampleGrabber

DEFINE_GUID(IID_ISampleGrabberCB, 0x0579154A, 0x2B53, 0x4994, 0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E,
            0xFF, 0x85);
DEFINE_GUID(IID_ISampleGrabber, 0x6B652FFF, 0x11FE, 0x4FCE, 0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7,
            0xC7, 0x8F);

// Implemented by the application. Both methods run on the streaming thread;
// the sample and the buffer are only valid until the method returns.
struct ISampleGrabberCB : public IUnknown {
    // SampleTime: the sample's start time in seconds (0 when it has none).
    STDMETHOD(SampleCB)(double SampleTime, IMediaSample* pSample) PURE;
    STDMETHOD(BufferCB)(double SampleTime, BYTE* pBuffer, LONG BufferLen) PURE;
};

struct ISampleGrabber : public IUnknown {
    // After one sample the grabber refuses the rest and reports the end.
    STDMETHOD(SetOneShot)(BOOL OneShot) PURE;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* pType) PURE;
    STDMETHOD(GetConnectedMediaType)(AM_MEDIA_TYPE* pType) PURE;
    // Keeps a copy of the latest sample's bytes for GetCurrentBuffer.
    STDMETHOD(SetBufferSamples)(BOOL BufferThem) PURE;
    // With pBuffer null, *pBufferSize receives the size needed.
    STDMETHOD(GetCurrentBuffer)(LONG* pBufferSize, LONG* pBuffer) PURE;
    // Not offered (E_NOTIMPL): the sample goes back to its allocator at once.
    STDMETHOD(GetCurrentSample)(IMediaSample** ppSample) PURE;
    // WhichMethodToCallback: 0 SampleCB, 1 BufferCB. The grabber holds a
    // reference to the callback object until it is replaced or released.
    STDMETHOD(SetCallback)(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) PURE;
};
