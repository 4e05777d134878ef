// The sample pool: CBaseAllocator keeps the free list and the commit state,
// CMemAllocator owns the memory behind the samples.
#include "streams.h"
#include <cstdlib>
#include <mutex>

namespace {
// A power of two; the sign is checked first, as align - 1 overflows for INT_MIN.
bool validAlignment(LONG align) {
    // The sign test runs first, so the mask test only sees positive values: 16 & 15 is 0 and
    // passes, while 12 & 11 is 8 and fails.
    return align > 0 && (align & (align - 1)) == 0;
}
} // namespace

// The pool starts empty and uncommitted with every size zero, so a Commit before SetProperties
// fails in Alloc; the HRESULT argument is never written.
CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CUnknown(pName, pUnk), m_pFree(NULL), m_lFree(0), m_lAllocated(0), m_lCount(0), m_lSize(0),
      m_lAlignment(0), m_lPrefix(0), m_bChanged(FALSE), m_bCommitted(FALSE),
      m_bDecommitInProgress(FALSE) {}

CBaseAllocator::~CBaseAllocator() {}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMemAllocator) return GetInterface((IMemAllocator*)this, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    // Properties change only while decommitted and with every sample back: m_lAllocated differing
    // from m_lFree means a caller still holds a sample.
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    if (m_lAllocated != m_lFree) return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // A cbAlign of 0 counts as 1, which means no alignment.
    LONG align = pRequest->cbAlign ? pRequest->cbAlign : 1;
    if (!validAlignment(align)) return VFW_E_BADALIGN;
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = align;
    m_lPrefix = pRequest->cbPrefix;
    // Makes the next Commit call Alloc again, even though samples from an earlier commit still
    // exist.
    m_bChanged = TRUE;
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::Commit() {
    CAutoLock cObjectLock(&m_cs);
    // A second Commit does nothing.
    if (m_bCommitted) return NOERROR;
    // A commit during a pending decommit keeps the samples we have.
    m_bDecommitInProgress = FALSE;
    // Memory is built on the first commit or after new properties; otherwise the samples kept by
    // Free are reused.
    if (m_lAllocated == 0 || m_bChanged) {
        HRESULT hr = Alloc();
        if (FAILED(hr)) return hr;
    }
    m_bCommitted = TRUE;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    CAutoLock cObjectLock(&m_cs);
    if (!m_bCommitted) return NOERROR;
    m_bCommitted = FALSE;
    m_bDecommitInProgress = TRUE;
    // If every sample is back, the pool is freed now; otherwise the pending flag makes the
    // ReleaseBuffer that returns the last sample call Free.
    if (m_lFree == m_lAllocated) {
        m_bDecommitInProgress = FALSE;
        Free();
    }
    // Threads waiting in GetBuffer must see the decommit.
    m_freeCond.notify_all();
    return NOERROR;
}

HRESULT CBaseAllocator::Alloc() {
    // The base class only checks the sizes: a count or buffer size of 0 gives VFW_E_SIZENOTSET.
    if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
    m_bChanged = FALSE;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*,
                                       DWORD dwFlags) {
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = NULL;
    CMediaSample* pSample = NULL;
    {
        std::unique_lock<CCritSec> lock(m_cs);
        // The commit state is checked again after each wake, so a Decommit during the wait returns
        // VFW_E_NOT_COMMITTED rather than a sample.
        for (;;) {
            if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
            if (m_pFree) break;
            if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            m_freeCond.wait(lock);
        }
        // The free list is a singly linked stack through m_pNext, so the most recently released
        // sample is handed out first.
        pSample = m_pFree;
        m_pFree = pSample->m_pNext;
        pSample->m_pNext = NULL;
        m_lFree--;
    }
    // Each sample out keeps the allocator alive.
    NonDelegatingAddRef();
    // The count of 1 is the caller's reference.
    pSample->m_cRef = 1;
    *ppBuffer = pSample;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    auto* p = static_cast<CMediaSample*>(pSample);
    {
        std::lock_guard<CCritSec> lock(m_cs);
        p->m_pNext = m_pFree;
        m_pFree = p;
        m_lFree++;
        // The last sample to come back completes a pending Decommit.
        if (m_bDecommitInProgress && m_lFree == m_lAllocated) {
            m_bDecommitInProgress = FALSE;
            Free();
        }
        m_freeCond.notify_one();
    }
    // The reference taken in GetBuffer is dropped after the lock is released, because this release
    // may destroy the allocator and its lock.
    NonDelegatingRelease();
    return NOERROR;
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr), m_pBuffer(NULL) {}

// Free keeps the memory, so the destructor calls ReallyFree itself to release it.
CMemAllocator::~CMemAllocator() {
    Decommit();
    ReallyFree();
}

CUnknown* CALLBACK CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) CMemAllocator(NAME("CMemAllocator"), pUnk, phr);
    // phr is written only on failure, and only when it is given.
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    ALLOCATOR_PROPERTIES adjusted = *pRequest;
    // Each buffer (prefix included) starts on an aligned address.
    LONG align = adjusted.cbAlign ? adjusted.cbAlign : 1;
    if (!validAlignment(align)) return VFW_E_BADALIGN;
    // The buffer is grown so that prefix plus buffer is a multiple of the alignment. With cbBuffer
    // 1001, cbPrefix 24 and cbAlign 16, the total of 1025 rounds up to 1040, and cbBuffer becomes
    // 1016.
    LONGLONG total = (LONGLONG)adjusted.cbBuffer + adjusted.cbPrefix;
    LONGLONG rounded = (total + align - 1) / align * align;
    if (rounded > 0x7FFFFFFF) return E_OUTOFMEMORY;
    adjusted.cbBuffer = (LONG)(rounded - adjusted.cbPrefix);
    return CBaseAllocator::SetProperties(&adjusted, pActual);
}

HRESULT CMemAllocator::Alloc() {
    CAutoLock lck(&m_cs);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) return hr;
    // SetProperties refuses while samples are out, so ReallyFree here drops every old sample along
    // with the old memory.
    if (m_pBuffer) {
        // Samples from an earlier commit are all back (or SetProperties
        // would have refused): start over with the new properties.
        ReallyFree();
    }
    // Sample i's data starts at i times stride plus the prefix. With a stride of 1040 and a prefix
    // of 24, sample 2 starts at offset 2104. The product is taken in 64 bits so it cannot overflow
    // before the limit check.
    LONGLONG stride = (LONGLONG)m_lSize + m_lPrefix;
    LONGLONG total = stride * m_lCount;
    if (total > 0x7FFFFFFF) return E_OUTOFMEMORY;
    // std::aligned_alloc needs the size to be a multiple of the alignment, so the total is rounded
    // up. The alignment is raised to at least pointer size.
    size_t align = (size_t)(m_lAlignment < (LONG)sizeof(void*) ? sizeof(void*) : m_lAlignment);
    size_t bytes = ((size_t)total + align - 1) / align * align;
    m_pBuffer = (LPBYTE)std::aligned_alloc(align, bytes);
    if (!m_pBuffer) return E_OUTOFMEMORY;
    for (LONG i = 0; i < m_lCount; i++) {
        auto* pSample =
            new (std::nothrow) CMediaSample(NAME("Default memory media sample"), this, &hr,
                                            m_pBuffer + i * stride + m_lPrefix, m_lSize);
        // ReallyFree deletes the samples made so far, which are all on the free list, and frees
        // the buffer.
        if (!pSample) {
            ReallyFree();
            return E_OUTOFMEMORY;
        }
        pSample->m_pNext = m_pFree;
        m_pFree = pSample;
        m_lAllocated++;
        m_lFree++;
    }
    m_bChanged = FALSE;
    return NOERROR;
}

// The memory stays until the properties change or the allocator dies, so a
// stop and run costs no reallocation.
void CMemAllocator::Free() {}

// Only samples on the free list are deleted, so this is called only once all samples are back.
void CMemAllocator::ReallyFree() {
    while (m_pFree) {
        CMediaSample* p = m_pFree;
        m_pFree = p->m_pNext;
        delete p;
    }
    m_lAllocated = 0;
    m_lFree = 0;
    std::free(m_pBuffer);
    m_pBuffer = NULL;
}

STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    *ppAllocator = NULL;
    // Our own class rather than a creation through COM: the allocator is
    // there even where the platform's module is not registered.
    HRESULT hr = S_OK;
    CMemAllocator* pAllocator = new CMemAllocator(NAME("Memory allocator"), NULL, &hr);
    // The temporary reference keeps the object alive across QueryInterface. After the final
    // release, only the reference handed to the caller remains.
    pAllocator->NonDelegatingAddRef();
    if (SUCCEEDED(hr))
        hr = pAllocator->NonDelegatingQueryInterface(IID_IMemAllocator, (void**)ppAllocator);
    pAllocator->NonDelegatingRelease();
    return hr;
}
