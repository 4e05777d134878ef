// CreateDialogParam: a dialog whose messages go to a dialog procedure
// rather than a message map, and the values kept with SetWindowLongPtr.
#include <QString>

#include "afxwin.h"
#include "window_registry.h"

#include <utility>

namespace {

class ProcDialog : public CDialog {
public:
    ProcDialog(DLGPROC proc, LPARAM init) : m_proc(proc), m_init(init) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The procedure may destroy the window; its record owns this object,
        // so keep the record until the call is over.
        auto record = kvui::recordOf(m_hWnd);
        if (!record) return 0;
        if (message == WM_INITDIALOG) lParam = m_init;
        record->dialogResult = 0;
        INT_PTR handled = m_proc(m_hWnd, message, wParam, lParam);
        if (message == WM_INITDIALOG) return handled;
        if (handled) return record->dialogResult;
        // Default handling skips CDialog's own (OnOK, OnCancel): a dialog
        // procedure decides itself what its buttons do.
        return m_hWnd ? CWnd::DefWindowProc(message, wParam, lParam) : 0;
    }

private:
    DLGPROC m_proc;
    LPARAM m_init;
};

} // namespace

extern "C" HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc,
                                          LPARAM init) {
    if (!proc || !name) return nullptr;
    auto dialog = std::make_unique<ProcDialog>(proc, init);
    // The template comes from the caller's module: dialogs of different
    // modules share identifiers.
    HINSTANCE previous = AfxGetResourceHandle();
    if (module) AfxSetResourceHandle(module);
    BOOL created = dialog->Create(name, CWnd::FromHandle(parent));
    AfxSetResourceHandle(previous);
    HWND handle = dialog->m_hWnd;
    auto record = created ? kvui::recordOf(handle) : nullptr;
    if (!record) return nullptr;
    record->owned = std::move(dialog);
    return handle;
}

extern "C" HWND WINAPI CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC proc,
                                          LPARAM init) {
    if (!name || IS_INTRESOURCE(name))
        return CreateDialogParamA(module, reinterpret_cast<LPCSTR>(name), parent, proc, init);
    std::string narrow = QString::fromWCharArray(name).toStdString();
    return CreateDialogParamA(module, narrow.c_str(), parent, proc, init);
}

namespace {

// The stored value an index names, or null for indices kept elsewhere.
LONG_PTR* slotOf(kvui::WindowRecord& record, int index) {
    bool dialog = dynamic_cast<CDialog*>(record.attached) != nullptr;
    switch (index) {
    case GWLP_USERDATA:
        return &record.userData;
    case DWLP_USER:
        return dialog ? &record.dialogUser : nullptr;
    case DWLP_MSGRESULT:
        return dialog ? &record.dialogResult : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

namespace kvui {

LONG_PTR dialogWindowLong(HWND window, int index, const LONG_PTR* newValue) {
    auto record = recordOf(window);
    if (!record) return 0;
    LONG_PTR* slot = slotOf(*record, index);
    if (!newValue) return slot ? *slot : GetWindowLongA(window, index);
    if (!slot) return 0;
    return std::exchange(*slot, *newValue);
}

} // namespace kvui
