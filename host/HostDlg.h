// The main dialog: owns the current filter graph, builds it from a media file
// or a capture device, and places its video in the client area.
#if !defined(AFX_DXAPPDLG_H__7420D558_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
#define AFX_DXAPPDLG_H__7420D558_E6EF_11D7_875D_0050BABA906A__INCLUDED_

#include <dshow.h>
#include "apSel.h"
#include "CompSel.h"

// Release an interface if it is held, and forget it.
#define CHECK_RELEASE(i)                                                                           \
    {                                                                                              \
        if (i) (i)->Release();                                                                     \
        (i) = NULL;                                                                                \
    }

// Run one build step; on failure report the step as written and return its
// code. Nothing built before the step is undone.
#define CHECK(x)                                                                                   \
    {                                                                                              \
        hr = (x);                                                                                  \
        if (FAILED(hr)) {                                                                          \
            RetailOutput("FAILED(0x%x) " #x "\n", hr);                                             \
            return hr;                                                                             \
        }                                                                                          \
    }

#define WM_GRAPHNOTIFY (WM_APP + 1)
#define EC_DEFINEMESSAGEHERE (EC_USER + 1)
#define EXECUTE_ASSERT(x) ASSERT(x)

// A reference a build step holds only while it runs. It is released when the
// step returns, also when CHECK returns early, so a failed build never leaks.
template <class T> class CStepRef {
public:
    CStepRef(T* p = NULL) : m_p(p) {}
    ~CStepRef() { Release(); }
    CStepRef(const CStepRef&) = delete;
    CStepRef& operator=(const CStepRef&) = delete;
    CStepRef& operator=(T* p) {
        Release();
        m_p = p;
        return *this;
    }
    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    void** Out() {
        Release();
        return reinterpret_cast<void**>(&m_p);
    }
    void Release() { CHECK_RELEASE(m_p); }

private:
    T* m_p;
};

class CHostDlg : public CDialog {
public:
    CHostDlg(CWnd* pParent = NULL);

    enum { IDD = IDD_HOST_DIALOG };

    HRESULT InitDirectShow();
    HRESULT FreeDirectShow();
    void RetailOutput(const char* tszErr, ...);
    void ReleaseObj();
    HRESULT PlayFile();
    HRESULT PlayCap();
    IBaseFilter* FindFilter(const GUID* category, const char* name);
    IPin* GetPin(IBaseFilter* pFilter, const char* name);
    HRESULT AddToRot(IUnknown* pUnkGraph, DWORD* pdwRegister);
#ifdef COLOURLAB
    HRESULT BindDefault();
#else
    HRESULT BindDefault(int mode);
#endif
    void SaveDefaults();
    void LoadDefaults();
    void RemoveFromRot(DWORD pdwRegister);
    HRESULT EnumFilters(IFilterGraph* pGraph);
    HRESULT SaveGraphFile(IGraphBuilder* pGraph, WCHAR* wszPath);

    virtual BOOL DestroyWindow();

protected:
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog();

    HRESULT PlaceVideo(LONG lWidth, LONG lHeight);
#ifdef COLOURLAB
    HRESULT BuildColourBranches(IPin* pSourceOut);
#endif

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowpropertypage();
#ifdef COLOURLAB
    afx_msg void OnPausePlay();
    afx_msg void OnPresetYuv();
    afx_msg void OnPresetCieXyz();
    afx_msg void OnPresetHsv();
    void ApplyPreset(const struct ColourSpacePanelTexts& preset);
#endif
    DECLARE_MESSAGE_MAP()

public:
    CMenu m_Menu, m_File, m_Option;
    HICON m_hIcon;
    DWORD dwRegister;
    IGraphBuilder* m_pGrB;
    ICaptureGraphBuilder2* m_pBld;
    IFilterGraph* m_pFil;
    IMediaControl* m_pMedC;
    IMediaEventEx* m_pMedE;
    IMediaSeeking* m_pMedS;
    IMediaPosition* m_pMedP;
    IVideoWindow* m_pVidW;
    IBasicAudio* m_pBasA;
    IBasicVideo* m_pBasV;
    IBaseFilter* m_pFilter;
    IBaseFilter* m_captureFilter;
    ICreateDevEnum* pSysDevEnum;
    CString m_capdev;
    CString m_processfilter;
    CapSel dlgCapsel;
    CCompSel dlgCompsel;
#ifdef COLOURLAB
    CString m_matrix[9];
    CString m_input[3];
    CString m_label[3];
    CString m_offset[3];
#endif
};

#endif // !defined(AFX_DXAPPDLG_H__7420D558_E6EF_11D7_875D_0050BABA906A__INCLUDED_)
