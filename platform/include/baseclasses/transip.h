// CTransInPlaceFilter: a transform that works on the sample it receives and
// passes that same sample on. Both pins share one allocator whenever the
// neighbours allow it; when they cannot (downstream insists on its own, or
// upstream's samples are read-only and the filter modifies data) each sample
// is copied into an output buffer first (UsingDifferentAllocators, Copy).
// The media type is the same on both sides: the input offers and accepts
// what the downstream pin does, the output what the upstream pin does.
#pragma once
#include "baseclasses/transfrm.h"

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CTransformInputPin {
public:
    CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                          LPCWSTR pName);

    // The downstream pin's types (VFW_E_NOT_CONNECTED while the output is not connected).
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // CheckInputType, and acceptance by the downstream pin when connected.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Hands upstream the downstream pin's allocator, so one serves both.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Passes the allocator on downstream; with read-only samples and a
    // filter that modifies data, the output gets an allocator of its own.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

    IMemAllocator* PeekAllocator() const { return m_pAllocator; }
    BOOL ReadOnly() const { return m_bReadOnly; }

protected:
    CTransInPlaceFilter* const m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
public:
    CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                           LPCWSTR pName);

    // The upstream pin's types (VFW_E_NOT_CONNECTED while the input is not connected).
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The input's allocator first (no copy), else the usual negotiation.
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;

    void SetAllocator(IMemAllocator* pAllocator);
    IMemInputPin* ConnectedIMemInputPin() { return m_pInputPin; }
    IMemAllocator* PeekAllocator() const { return m_pAllocator; }

protected:
    CTransInPlaceFilter* const m_pTIPFilter;
};

class CTransInPlaceFilter : public CTransformFilter {
    friend class CTransInPlaceInputPin;
    friend class CTransInPlaceOutputPin;

public:
    // bModifiesData: FALSE for filters that only read the samples (they may
    // then share even a read-only allocator).
    CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr,
                        bool bModifiesData = true);

    // Pins "Input" and "Output".
    CBasePin* GetPin(int n) override;

    // Types are agreed by the neighbours: no list of our own.
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    // Sizes an allocator of our own like the input's (used only when copying).
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    // When the two sides end up with different types, the other side is
    // reconnected with this one's.
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin* pReceivePin) override;

    // The work, on the sample itself: S_OK deliver, S_FALSE drop, failure stop.
    virtual HRESULT Transform(IMediaSample* pSample) = 0;
    HRESULT Receive(IMediaSample* pSample) override;

protected:
    // A buffer of the output allocator with the source's data and properties
    // (null when none could be had).
    IMediaSample* Copy(IMediaSample* pSource);
    CTransInPlaceInputPin* InputPin() const { return (CTransInPlaceInputPin*)m_pInput; }
    CTransInPlaceOutputPin* OutputPin() const { return (CTransInPlaceOutputPin*)m_pOutput; }
    bool UsingDifferentAllocators() const {
        return InputPin()->PeekAllocator() != OutputPin()->PeekAllocator();
    }

    const bool m_bModifiesData;

private:
    using CTransformFilter::Transform;
};
