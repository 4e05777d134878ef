// CFileDialog: the class library's wrapper of the open/save-file dialog.
// m_ofn may be changed between construction and DoModal; the filter given to
// the constructor uses '|' as separator ("desc|pattern||").
#pragma once
#include "ui/dialog.h"
#include "ui/commdlg.h"

class CFileDialog : public CDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCSTR filter = nullptr, CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    OPENFILENAME m_ofn;

protected:
    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    char m_szFileTitle[64] = {};
    char m_szFileName[MAX_PATH] = {};
};
