// The graph's event interfaces, served by its event queue.
#include "graph/filter_graph.h"

namespace kv::media {

STDMETHODIMP FilterGraph::GetEventHandle(OAEVENT* hEvent) {
    return events_.getEventHandle(hEvent);
}

STDMETHODIMP FilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                                   LONG msTimeout) {
    return events_.getEvent(lEventCode, lParam1, lParam2, msTimeout);
}

// Checks state_ under lock_ and releases the lock before waiting, so other calls that take lock_
// are not held up for msTimeout. A graph that is not running answers VFW_E_WRONG_STATE at once and
// sets *pEvCode to 0 when pEvCode is given.
STDMETHODIMP FilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
    {
        CAutoLock lock(&lock_);
        if (state_ != State_Running) {
            if (pEvCode) *pEvCode = 0;
            return VFW_E_WRONG_STATE;
        }
    }
    return events_.waitForCompletion(msTimeout, pEvCode);
}

STDMETHODIMP FilterGraph::CancelDefaultHandling(LONG lEvCode) {
    return events_.cancelDefaultHandling(lEvCode);
}

STDMETHODIMP FilterGraph::RestoreDefaultHandling(LONG lEvCode) {
    return events_.restoreDefaultHandling(lEvCode);
}

// No event of this platform carries allocated parameters.
STDMETHODIMP FilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) {
    return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) {
    return events_.setNotifyWindow(hwnd, lMsg, lInstanceData);
}

STDMETHODIMP FilterGraph::SetNotifyFlags(LONG lNoNotifyFlags) {
    return events_.setNotifyFlags(lNoNotifyFlags);
}

STDMETHODIMP FilterGraph::GetNotifyFlags(LONG* lplNoNotifyFlags) {
    return events_.getNotifyFlags(lplNoNotifyFlags);
}

// finishStep posts its EC_STEP_COMPLETE through events_ directly, not through Notify, so the
// completion it reports after pausing is not intercepted a second time.
STDMETHODIMP FilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    // A step the graph awaits reaches the application once the graph has paused.
    if (EventCode == EC_STEP_COMPLETE && stepDriver_.completed(EventParam1, EventParam2))
        return S_OK;
    // Every other event, and any step completion the driver does not claim, is queued here. S_OK
    // is returned either way, so the caller cannot tell whether an event was held back.
    events_.notify(EventCode, EventParam1, EventParam2);
    return S_OK;
}

} // namespace kv::media
