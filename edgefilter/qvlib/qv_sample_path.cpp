// The per-sample path, on the upstream streaming thread under the receive
// lock: prepare an output sample, carry the input's properties over, start
// the output frame as a copy of the input or as zeros, count the frame, let
// the derived filter transform it, then deliver or drop it.
#include "qvdxf.h"

#include <cstddef>
#include <cstring>

HRESULT CqvFilter::Receive(IMediaSample* pSample) {
    // Samples of other streams (control data) are none of our business.
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->m_pInputPin->Receive(pSample);

    IMediaSample* pOutSample = NULL;
    HRESULT hr = InitializeOutputSample(pSample, &pOutSample);
    if (FAILED(hr)) return hr;
    hr = Transform(pSample, pOutSample);
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(pOutSample);
        m_bSampleSkipped = false;
    } else if (hr == S_FALSE) {
        // The derived filter dropped the frame: tell the graph once per pause.
        m_bSampleSkipped = true;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = true;
        }
        hr = S_OK;
    }
    pOutSample->Release();
    return hr;
}

HRESULT CqvFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample) {
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
    REFERENCE_TIME start = props->tStart;
    REFERENCE_TIME stop = props->tStop;
    IMediaSample* pOutSample = NULL;
    HRESULT hr = m_pOutput->m_pAllocator->GetBuffer(
        &pOutSample, (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &start : NULL,
        (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : NULL, flags);
    if (FAILED(hr)) return hr;
    *ppOutSample = pOutSample;

    IMediaSample2* pOutSample2 = NULL;
    if (SUCCEEDED(pOutSample->QueryInterface(IID_IMediaSample2,
                                             reinterpret_cast<void**>(&pOutSample2)))) {
        // Flags and times in one step. The output's own properties are read
        // and written back whole, so its buffer and a type change it carries
        // (with the type itself) stay as they are.
        AM_SAMPLE2_PROPERTIES outProps{};
        if (SUCCEEDED(
                pOutSample2->GetProperties(sizeof outProps, reinterpret_cast<BYTE*>(&outProps)))) {
            outProps.dwTypeSpecificFlags = props->dwTypeSpecificFlags;
            outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                                     (props->dwSampleFlags & ~DWORD(AM_SAMPLE_TYPECHANGED));
            outProps.tStart = props->tStart;
            outProps.tStop = props->tStop;
            pOutSample2->SetProperties(sizeof outProps, reinterpret_cast<const BYTE*>(&outProps));
        }
        pOutSample2->Release();
    } else {
        if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) pOutSample->SetTime(&start, &stop);
        if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) pOutSample->SetSyncPoint(TRUE);
        if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) pOutSample->SetDiscontinuity(TRUE);
        LONGLONG mediaStart = 0, mediaEnd = 0;
        if (pSample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK)
            pOutSample->SetMediaTime(&mediaStart, &mediaEnd);
    }
    if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) m_bSampleSkipped = false;
    return S_OK;
}

HRESULT CqvFilter::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    // Wraps rather than overflows after 2^31 frames.
    FrameCnt = int(unsigned(FrameCnt) + 1u);
    HRESULT hr = CopySampleProperties(pIn, pOut);
    if (FAILED(hr)) return hr;
    BYTE* pInData = NULL;
    BYTE* pOutData = NULL;
    pIn->GetPointer(&pInData);
    pOut->GetPointer(&pOutData);
    // Every whole-frame copy and clear covers gSrcSize bytes; a buffer that
    // cannot hold them (an allocator renegotiated upstream) is refused rather
    // than overrun.
    if (!pInData || !pOutData || gSrcSize < 0 || pIn->GetSize() < gSrcSize ||
        pOut->GetSize() < gSrcSize)
        return E_UNEXPECTED;
    if (CopyFrame)
        std::memcpy(pOutData, pInData, size_t(gSrcSize));
    else
        std::memset(pOutData, 0, size_t(gSrcSize));
    return TransformFrame(pInData, pOutData);
}

namespace {

// S_OK and S_FALSE answer a yes/no question; anything else is a broken sample.
HRESULT copyFlag(HRESULT answer, IMediaSample* pDest, HRESULT (IMediaSample::*set)(BOOL)) {
    if (answer != S_OK && answer != S_FALSE) return E_UNEXPECTED;
    (pDest->*set)(answer == S_OK);
    return S_OK;
}

} // namespace

HRESULT CqvFilter::CopySampleProperties(IMediaSample* pSource, IMediaSample* pDest) {
    REFERENCE_TIME start = 0, stop = 0;
    if (pSource->GetTime(&start, &stop) == S_OK) pDest->SetTime(&start, &stop);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (pSource->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        pDest->SetMediaTime(&mediaStart, &mediaStop);
    HRESULT hr = copyFlag(pSource->IsSyncPoint(), pDest, &IMediaSample::SetSyncPoint);
    if (FAILED(hr)) return hr;
    AM_MEDIA_TYPE* mediaType = NULL;
    if (pSource->GetMediaType(&mediaType) == S_OK && mediaType) {
        pDest->SetMediaType(mediaType);
        DeleteMediaType(mediaType);
    }
    hr = copyFlag(pSource->IsPreroll(), pDest, &IMediaSample::SetPreroll);
    if (FAILED(hr)) return hr;
    hr = copyFlag(pSource->IsDiscontinuity(), pDest, &IMediaSample::SetDiscontinuity);
    if (FAILED(hr)) return hr;
    pDest->SetActualDataLength(pSource->GetActualDataLength());
    return S_OK;
}
