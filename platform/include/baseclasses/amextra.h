// CRenderedInputPin: the input pin of a filter that consumes its stream
// (writes it to a file, sends it away) without being a CBaseRenderer. It
// sends EC_COMPLETE when end of stream has arrived and the filter runs:
// at once when running, else on the next Run; a flush or a start from
// stopped forgets it.
#pragma once
#include "baseclasses/amfilter.h"

class CRenderedInputPin : public CBaseInputPin {
public:
    CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                      LPCWSTR pName);

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;
    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME tStart) override;

protected:
    BOOL m_bAtEndOfStream;
    BOOL m_bCompleteNotified;

private:
    void DoCompleteHandling();
};
