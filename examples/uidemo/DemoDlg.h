// The sample's main dialog: a greeting built by data exchange, a menu whose
// Start/Stop items grey each other, a modal list dialog, and a live video
// window (a virtual camera's capture graph) placed under the controls.
#pragma once
#include "resource.h"

#include <afxwin.h>
#include <dshow.h>

#define WM_GRAPHNOTIFY (WM_APP + 1)

class CDemoDlg : public CDialog {
public:
    CDemoDlg(CWnd* parent = NULL);
    CString m_name;
    CString m_greeting;
    CString m_camera;
    int m_events; // graph events taken so far

    // Options of the command line (for unattended runs and screenshots).
    BOOL m_startVideo;
    UINT m_quitAfter;
    CString m_screenshot;

    HRESULT StartVideo();
    void StopVideo();
    IVideoWindow* VideoWindow() const { return m_pVidW; }

protected:
    CMenu m_Menu;
    HICON m_hIcon;
    IGraphBuilder* m_pGrB;
    IMediaControl* m_pMedC;
    IMediaEventEx* m_pMedE;
    IVideoWindow* m_pVidW;

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL DestroyWindow();
    void PlaceVideo();
    afx_msg void OnGreet();
    afx_msg void OnChoose();
    afx_msg void OnStart();
    afx_msg void OnStop();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnGraphNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
