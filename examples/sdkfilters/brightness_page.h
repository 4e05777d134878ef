// The brightness filter's property page: the offset in an edit field,
// written to the filter when the page is applied.
#pragma once
#include <streams.h>

class CBrightnessPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit CBrightnessPage(LPUNKNOWN pUnk);
    struct ISdkExampleBrightness* m_pBrightness = NULL;
};
