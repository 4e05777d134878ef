// Dialog data exchange: UpdateData and the DDX_/DDV_ routines.
#include <QAbstractButton>

#include "afxwin.h"
#include "control_ops.h"
#include "runtime.h"
#include "window_registry.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Thrown by Fail and caught only in UpdateData, which unwinds the rest of DoDataExchange.
struct ExchangeFailed {};

// A value the user typed that does not fit: say so and stop the exchange,
// leaving the dialog open.
[[noreturn]] void refuse(CDataExchange* pDX, HWND control, const char* message) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (control) ::SetFocus(control);
    pDX->Fail();
}

CString textOf(HWND control) {
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// When saving, the text is trimmed and `parse` writes the member only on success. When loading,
// `format` carries the text to show, already formatted by the caller.
template <class Parse>
void exchangeNumber(CDataExchange* pDX, int id, Parse parse, const char* format,
                    const char* message) {
    HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        CString text = textOf(control);
        text.Trim();
        if (!parse(text)) refuse(pDX, control, message);
    } else {
        ::SetWindowTextA(control, format);
    }
}

} // namespace

// A missing control is logged and Fail throws, so callers never carry on with a null handle.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, id);
    if (!control) {
        char text[64];
        std::snprintf(text, sizeof text, "kvui: no control %d for data exchange\n", id);
        OutputDebugStringA(text);
        Fail();
    }
    return control;
}

void CDataExchange::Fail() {
    throw ExchangeFailed{};
}

// FALSE when any step failed. Members assigned by earlier steps keep their new values.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

void AFXAPI DDX_Text(CDataExchange* pDX, int id, CString& value) {
    HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = textOf(control);
    else
        ::SetWindowTextA(control, value);
}

// The value is checked against the 32-bit range because long may be wider. "3000000000" and
// "12abc" are both refused, and errno catches overflow of long itself.
void AFXAPI DDX_Text(CDataExchange* pDX, int id, int& value) {
    CString shown;
    shown.Format("%d", value);
    exchangeNumber(
        pDX, id,
        [&](const CString& t) {
            char* end = nullptr;
            errno = 0;
            long v = std::strtol(t, &end, 10);
            if (t.IsEmpty() || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
            value = static_cast<int>(v);
            return true;
        },
        shown, "Please enter an integer.");
}

// Goes through the int version, so the value is narrowed to int both ways.
void AFXAPI DDX_Text(CDataExchange* pDX, int id, long& value) {
    int v = static_cast<int>(value);
    DDX_Text(pDX, id, v);
    value = v;
}

// A leading '-' is refused because strtoul would accept it and wrap the value. After Trim, t[0] is
// the first non-blank character.
void AFXAPI DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    CString shown;
    shown.Format("%u", value);
    exchangeNumber(
        pDX, id,
        [&](const CString& t) {
            char* end = nullptr;
            errno = 0;
            unsigned long v = std::strtoul(t, &end, 10);
            if (t.IsEmpty() || t[0] == '-' || *end || errno || v > UINT32_MAX) return false;
            value = static_cast<UINT>(v);
            return true;
        },
        shown, "Please enter a positive integer.");
}

// Values are shown with 15 significant digits. Only empty text or trailing characters are refused.
void AFXAPI DDX_Text(CDataExchange* pDX, int id, double& value) {
    CString shown;
    shown.Format("%.15g", value);
    exchangeNumber(
        pDX, id,
        [&](const CString& t) {
            char* end = nullptr;
            double v = std::strtod(t, &end);
            if (t.IsEmpty() || *end) return false;
            value = v;
            return true;
        },
        shown, "Please enter a number.");
}

void AFXAPI DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // Attached once per window; a later exchange finds it attached.
    if (control.m_hWnd) return;
    if (!control.Attach(pDX->PrepareCtrl(id))) pDX->Fail();
}

// When saving with no selection, listText fails on LB_ERR and the value becomes empty. When
// loading, an empty value or a failed prefix search passes LB_ERR, which clears the selection.
void AFXAPI DDX_LBString(CDataExchange* pDX, int id, CString& value) {
    HWND list = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        std::string text;
        value = kvui::listText(list, kvui::listCurSel(list), text) ? text.c_str() : "";
    } else {
        int found = value.IsEmpty() ? LB_ERR : kvui::listFind(list, -1, value, false);
        kvui::listSetCurSel(list, found);
    }
}

// Saving is shared with DDX_LBString; only loading searches for the whole text.
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int id, CString& value) {
    if (pDX->m_bSaveAndValidate) return DDX_LBString(pDX, id, value);
    HWND list = pDX->PrepareCtrl(id);
    kvui::listSetCurSel(list, value.IsEmpty() ? LB_ERR : kvui::listFind(list, -1, value, true));
}

// Loading an index of -1 clears the selection.
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    HWND list = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        index = kvui::listCurSel(list);
    else
        kvui::listSetCurSel(list, index);
}

// Values are 0, 1 or 2, mapped as buttonCheck and setButtonCheck do.
void AFXAPI DDX_Check(CDataExchange* pDX, int id, int& value) {
    HWND button = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = kvui::buttonCheck(button);
    else
        kvui::setButtonCheck(button, value);
}

// Checks only when saving and moves the focus nowhere. It should follow the DDX_ call whose value
// it checks.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
    if (!pDX->m_bSaveAndValidate || value.GetLength() <= maxChars) return;
    CString message;
    message.Format("Enter no more than %d characters.", maxChars);
    refuse(pDX, nullptr, message);
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue) {
    if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    CString message;
    message.Format("Enter an integer between %d and %d.", minValue, maxValue);
    refuse(pDX, nullptr, message);
}
