// CDialog: dialogs from DIALOG/DIALOGEX resources (or in-memory templates),
// modal through DoModal or modeless through Create. DoModal runs a nested
// event loop until EndDialog, then calls the virtual DestroyWindow and
// returns the result. Enter sends the default button's command (IDOK when
// there is none), Esc and the close box send IDCANCEL; the framework's
// OnOK runs the data exchange and ends with IDOK, OnCancel ends with
// IDCANCEL.
#pragma once
#include "ui/wnd.h"
#include "ui/resource_data.h"

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const KvDialogData* dialogTemplate, CWnd* parent = nullptr);
    BOOL InitModalIndirect(const KvDialogData* dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnSetFont(void* font) { (void)font; }

    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void MapDialogRect(LPRECT rect) const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    const KvDialogData* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    afx_msg void OnClose();

    KV_DECLARE_MESSAGE_MAP_OVERRIDE()

private:
    friend struct KvDialogAccess;
    bool createWindow(CWnd* parent, bool modal);
    struct ModalState;
    ModalState* m_modal = nullptr;
};

// The exchange's context: direction and the dialog. A failed validation
// calls Fail(), which makes UpdateData return FALSE.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    [[noreturn]] void Fail();
};

void AFXAPI DDX_Text(CDataExchange* pDX, int id, CString& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int id, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int id, UINT& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int id, long& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int id, double& value);
void AFXAPI DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Selected entry's text (empty when none) / select the first entry that
// starts with the text, without regard to case (none when not found).
void AFXAPI DDX_LBString(CDataExchange* pDX, int id, CString& value);
// As DDX_LBString, but selects only an entry equal to the text.
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int id, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void AFXAPI DDX_Check(CDataExchange* pDX, int id, int& value);
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
