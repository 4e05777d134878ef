// COutputQueue: delivery to one downstream input pin, either synchronous
// (on the caller's thread, batched) or through a queue served by a thread
// of its own, so a pin that may block downstream does not hold up the
// caller (a tee's other outputs, say). Samples, end of stream, new segments
// and flushes reach the downstream pin in the order they were given.
//
// The queue takes over the caller's reference to every sample it is given
// (Receive, ReceiveMultiple): it releases them once delivered or discarded.
// After a delivery fails, later samples are discarded and the failure is
// returned until Reset or a flush.
#pragma once
#include "baseclasses/wxutil.h"
#include "strmif.h"
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class COutputQueue : public CCritSec {
public:
    // bAuto: queue when the pin says ReceiveCanBlock, else as bQueue says.
    // lBatchSize: samples handed over per ReceiveMultiple; bBatchExact: only
    // full batches go (until EOS, a new segment or SendAnyway), otherwise a
    // partial batch goes as soon as nothing more is waiting.
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE,
                 LONG lBatchSize = 1, BOOL bBatchExact = FALSE, LONG lListSize = 10,
                 DWORD dwPriority = 0, bool bFlushingOpt = false);
    ~COutputQueue();
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    void BeginFlush();
    // Waits until queued data is discarded, then passes the flush on.
    void EndFlush();
    void EOS();
    // Sends a partial batch now.
    void SendAnyway();
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed);
    // Clears a delivery failure (in order, after what is queued).
    void Reset();
    // Nothing queued, nothing batched, nothing being delivered.
    BOOL IsIdle();
    // Set each time the thread takes an item off the queue.
    void SetPopEvent(HANDLE hEvent) { m_hEventPop = hEvent; }
    BOOL IsQueued() const { return m_bQueued; }

protected:
    enum PacketKind { Sample, EndOfStream, Segment, ResetPacket, SendPacket };
    struct Packet {
        PacketKind kind;
        IMediaSample* pSample;
        REFERENCE_TIME tStart, tStop;
        double dRate;
    };

    void ThreadProc();
    void Queue(const Packet& packet);
    // Delivers the batch (if any) and forgets it; under the object lock.
    void DeliverBatch();
    void FreeSamples();

    IPin* m_pPin;
    IMemInputPin* m_pInputPin;
    BOOL m_bQueued;
    BOOL m_bBatchExact;
    LONG m_lBatchSize;
    std::deque<Packet> m_List;
    std::condition_variable_any m_wake;
    CAMEvent m_evFlushComplete;
    IMediaSample** m_ppSamples;
    LONG m_nBatched;
    BOOL m_bWaiting; // the thread waits for work
    BOOL m_bFlushing;
    BOOL m_bFlushed;
    bool m_bFlushingOpt;
    BOOL m_bTerminate;
    HRESULT m_hr;
    HANDLE m_hEventPop;
    std::thread m_thread;
};
