// COutputQueue: ordered delivery downstream, queued or synchronous.
#include "streams.h"
#include <new>

// A batch size below 1 is raised to 1, so the sample array has at least one slot.
COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG, DWORD, bool bFlushingOpt)
    : m_pPin(pInputPin), m_pInputPin(NULL), m_bQueued(FALSE), m_bBatchExact(bBatchExact),
      m_lBatchSize(lBatchSize < 1 ? 1 : lBatchSize), m_evFlushComplete(TRUE, phr),
      m_ppSamples(NULL), m_nBatched(0), m_bWaiting(FALSE), m_bFlushing(FALSE), m_bFlushed(TRUE),
      m_bFlushingOpt(bFlushingOpt), m_bTerminate(FALSE), m_hr(S_OK), m_hEventPop(NULL) {
    // The pin is AddRef'd before anything can fail, so the destructor's Release balances it.
    m_pPin->AddRef();
    HRESULT hr = m_pPin->QueryInterface(IID_IMemInputPin, (void**)&m_pInputPin);
    if (FAILED(hr)) {
        if (phr) *phr = hr;
        return;
    }
    m_ppSamples = new (std::nothrow) IMediaSample*[m_lBatchSize];
    if (!m_ppSamples) {
        if (phr) *phr = E_OUTOFMEMORY;
        return;
    }
    if (bAuto) {
        hr = m_pInputPin->ReceiveCanBlock();
        // With bAuto, a pin that can block (S_OK) gets the queue thread and S_FALSE means
        // synchronous delivery; if the query fails, bQueue is kept.
        if (SUCCEEDED(hr)) bQueue = hr == S_OK;
    }
    if (!bQueue) return;
    try {
        m_thread = std::thread([this] { ThreadProc(); });
        m_bQueued = TRUE;
    } catch (const std::system_error&) {
        // If the thread cannot start, m_bQueued stays FALSE and delivery is synchronous.
        if (phr) *phr = E_OUTOFMEMORY;
    }
}

COutputQueue::~COutputQueue() {
    {
        CAutoLock lck(this);
        // The flag is set under the lock so the thread's wait predicate cannot miss it; the thread
        // is joined before samples and pins are released.
        m_bTerminate = TRUE;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    FreeSamples();
    delete[] m_ppSamples;
    if (m_pInputPin) m_pInputPin->Release();
    m_pPin->Release();
}

void COutputQueue::FreeSamples() {
    CAutoLock lck(this);
    for (Packet& p : m_List)
        if (p.kind == Sample) p.pSample->Release();
    m_List.clear();
    for (LONG i = 0; i < m_nBatched; i++)
        m_ppSamples[i]->Release();
    m_nBatched = 0;
}

// With the queue, the thread delivers with the lock released, so callers
// adding samples are not held up by a slow downstream pin; synchronous
// delivery runs on the caller's thread, which waits anyway.
void COutputQueue::DeliverBatch() {
    if (m_nBatched == 0) return;
    LONG n = m_nBatched;
    IMediaSample* batch[64];
    // Batches of up to 64 use the stack; a batch of 100 goes on the heap.
    IMediaSample** samples = n <= 64 ? batch : new (std::nothrow) IMediaSample*[n];
    if (!samples) {
        m_hr = E_OUTOFMEMORY;
        FreeSamples();
        return;
    }
    for (LONG i = 0; i < n; i++)
        samples[i] = m_ppSamples[i];
    // The samples move to a local array and the count is reset before the lock may be dropped, so
    // the shared batch is empty during delivery.
    m_nBatched = 0;
    HRESULT hr = m_hr;
    // After an earlier failure or during a flush (m_hr not S_OK) the samples are released
    // undelivered.
    if (hr == S_OK) {
        if (m_bQueued) Unlock();
        LONG processed = 0;
        hr = m_pInputPin->ReceiveMultiple(samples, n, &processed);
        if (m_bQueued) Lock();
    }
    for (LONG i = 0; i < n; i++)
        samples[i]->Release();
    if (samples != batch) delete[] samples;
    // Only the first failure is kept; later samples are dropped until Reset or EndFlush sets m_hr
    // back to S_OK.
    if (hr != S_OK && m_hr == S_OK) m_hr = hr;
}

void COutputQueue::ThreadProc() {
    std::unique_lock<CCritSec> lock(*this);
    for (;;) {
        // m_bWaiting lets IsIdle see that the thread is parked with nothing to do.
        m_bWaiting = TRUE;
        m_wake.wait(lock, [this] { return m_bTerminate || m_bFlushing || !m_List.empty(); });
        m_bWaiting = FALSE;
        if (m_bTerminate) return;
        if (m_bFlushing) {
            // Everything queued before the flush is dropped; EndFlush waits for this.
            for (Packet& p : m_List)
                if (p.kind == Sample) p.pSample->Release();
            m_List.clear();
            for (LONG i = 0; i < m_nBatched; i++)
                m_ppSamples[i]->Release();
            m_nBatched = 0;
            m_evFlushComplete.Set();
            // The thread then waits for EndFlush to clear m_bFlushing before taking new packets.
            m_wake.wait(lock, [this] { return m_bTerminate || !m_bFlushing; });
            continue;
        }
        Packet p = m_List.front();
        m_List.pop_front();
        if (m_hEventPop) SetEvent(m_hEventPop);
        switch (p.kind) {
        case Sample:
            if (m_hr != S_OK) {
                p.pSample->Release();
                break;
            }
            m_ppSamples[m_nBatched++] = p.pSample;
            // With batch size 4 and no exact batching, two queued samples go as a batch of two
            // once the list empties; exact batching waits for four or a control packet.
            if (m_nBatched == m_lBatchSize || (!m_bBatchExact && m_List.empty())) DeliverBatch();
            break;
        case EndOfStream:
            // The pending batch goes first so the end of stream follows every earlier sample; the
            // pin is called without the lock so producers are not held up.
            DeliverBatch();
            lock.unlock();
            m_pPin->EndOfStream();
            lock.lock();
            break;
        case Segment:
            DeliverBatch();
            lock.unlock();
            m_pPin->NewSegment(p.tStart, p.tStop, p.dRate);
            lock.lock();
            break;
        case ResetPacket:
            DeliverBatch();
            // Clearing the error after the batch keeps the reset in order with the samples queued
            // before it.
            m_hr = S_OK;
            break;
        case SendPacket:
            DeliverBatch();
            break;
        }
    }
}

void COutputQueue::Queue(const Packet& packet) {
    // Callers hold the lock; clearing m_bFlushed tells the flush shortcut there is something to
    // flush.
    m_List.push_back(packet);
    m_bFlushed = FALSE;
    m_wake.notify_all();
}

HRESULT COutputQueue::Receive(IMediaSample* pSample) {
    LONG processed;
    return ReceiveMultiple(&pSample, 1, &processed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                      LONG* nSamplesProcessed) {
    CAutoLock lck(this);
    // The count is always nSamples: every sample's reference is taken over, whether delivered,
    // queued or released.
    if (nSamplesProcessed) *nSamplesProcessed = nSamples;
    // Refused (after a failure, while flushing): released all the same.
    if (m_hr != S_OK) {
        for (LONG i = 0; i < nSamples; i++)
            pSamples[i]->Release();
        return m_hr;
    }
    for (LONG i = 0; i < nSamples; i++) {
        if (m_bQueued) {
            Queue({Sample, pSamples[i], 0, 0, 0});
            continue;
        }
        m_ppSamples[m_nBatched++] = pSamples[i];
        if (m_nBatched == m_lBatchSize) DeliverBatch();
    }
    // Without exact batching a synchronous call delivers whatever it gathered before returning.
    if (!m_bQueued && !m_bBatchExact) DeliverBatch();
    m_bFlushed = FALSE;
    return m_hr;
}

void COutputQueue::EOS() {
    CAutoLock lck(this);
    if (m_bQueued) {
        if (!m_bFlushing) Queue({EndOfStream, NULL, 0, 0, 0});
        return;
    }
    DeliverBatch();
    m_pPin->EndOfStream();
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CAutoLock lck(this);
    if (m_bQueued) {
        if (!m_bFlushing) Queue({Segment, NULL, tStart, tStop, dRate});
        return;
    }
    DeliverBatch();
    m_pPin->NewSegment(tStart, tStop, dRate);
}

void COutputQueue::SendAnyway() {
    CAutoLock lck(this);
    if (m_bQueued)
        Queue({SendPacket, NULL, 0, 0, 0});
    else
        DeliverBatch();
}

void COutputQueue::Reset() {
    CAutoLock lck(this);
    if (m_bQueued)
        Queue({ResetPacket, NULL, 0, 0, 0});
    else
        m_hr = S_OK;
}

void COutputQueue::BeginFlush() {
    if (m_bQueued) {
        {
            CAutoLock lck(this);
            m_bFlushing = TRUE;
            // S_FALSE stops new samples from being taken while the flush runs.
            if (m_hr == S_OK) m_hr = S_FALSE;
            // With the shortcut on and nothing received since the last flush, neither the thread
            // nor the downstream pin is flushed; EndFlush then skips them too.
            if (m_bFlushed && m_bFlushingOpt) return;
            m_evFlushComplete.Reset();
            m_wake.notify_all();
        }
        m_pPin->BeginFlush();
        return;
    }
    // Downstream first, so a Receive blocked there returns.
    m_pPin->BeginFlush();
    CAutoLock lck(this);
    m_bFlushing = TRUE;
    if (m_hr == S_OK) m_hr = S_FALSE;
}

void COutputQueue::EndFlush() {
    {
        CAutoLock lck(this);
        if (m_bFlushed && m_bFlushingOpt) {
            m_bFlushing = FALSE;
            m_hr = S_OK;
            return;
        }
    }
    // Queued, this waits until the thread has dropped its packets and set the event; synchronous,
    // the batch is dropped here.
    if (m_bQueued)
        m_evFlushComplete.Wait();
    else
        FreeSamples();
    {
        CAutoLock lck(this);
        m_bFlushing = FALSE;
        m_bFlushed = TRUE;
        m_hr = S_OK;
    }
    // Wakes the thread from its flush wait before downstream is told the flush has ended.
    m_wake.notify_all();
    m_pPin->EndFlush();
}

BOOL COutputQueue::IsIdle() {
    CAutoLock lck(this);
    if (!m_bQueued) return m_nBatched == 0;
    // Queued, idle means the thread is waiting with no packets left and no partial batch.
    return m_bWaiting && m_List.empty() && m_nBatched == 0;
}
