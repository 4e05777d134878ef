// CDialog: creation from templates, the modal loop, and the standard
// OK / Cancel behaviour.
#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include "afxwin.h"
#include "dialog_builder.h"
#include "frame_widget.h"
#include "menus.h"
#include "modal.h"
#include "runtime.h"
#include "window_registry.h"

// Lives on DoModal's stack and is reachable through m_modal only while DoModal runs. `ended` lets
// an EndDialog during WM_INITDIALOG skip the loop entirely.
struct CDialog::ModalState {
    QEventLoop loop;
    int result = -1;
    bool ended = false;
};

// IDOK and IDCANCEL commands reach OnOK and OnCancel here.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// The template and the module it lives in.
const KvDialogData* findTemplate(LPCSTR name, HMODULE* module) {
    *module = AfxFindResourceHandle(name, MAKEINTRESOURCE(RT_DIALOG));
    // `*module` is set even when no template is found.
    HRSRC resource = FindResourceA(*module, name, MAKEINTRESOURCE(RT_DIALOG));
    if (!resource) return nullptr;
    return static_cast<const KvDialogData*>(LockResource(LoadResource(*module, resource)));
}

// Focuses the first child, in childrenOf order, that is a control with WS_TABSTOP and is enabled
// and not hidden.
void focusFirstTabStop(HWND dialog) {
    for (HWND child : kvui::childrenOf(dialog)) {
        auto record = kvui::recordOf(child);
        if (record && record->kind == kvui::WindowKind::Control && (record->style & WS_TABSTOP) &&
            record->widget && record->widget->isEnabled() && !record->widget->isHidden()) {
            record->widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The next (or previous) control that takes the Tab key, from the focus.
QWidget* tabNeighbour(bool forward) {
    // Walks the focus chain until it finds a widget that takes Tab and is enabled and visible. If
    // the walk comes back to the focus, the focus itself is returned. A broken chain gives null.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return nullptr;
    QWidget* w = focus;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w && w != focus &&
             !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()));
    return w;
}

} // namespace

CDialog::CDialog() = default;

// The help id defaults to the template id.
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_pParentWnd(parent) {
    m_nIDHelp = templateId;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// An indirect template wins over a named one. The module stays the default resource handle unless
// the name lookup found another. A modal dialog without a parent takes the main window as parent,
// but never itself.
bool CDialog::createWindow(CWnd* parent, bool modal) {
    HMODULE module = AfxGetResourceHandle();
    const KvDialogData* t = m_lpDialogTemplate;
    if (!t && m_lpszTemplateName) t = findTemplate(m_lpszTemplateName, &module);
    if (!t) {
        OutputDebugStringA("kvui: dialog template not found\n");
        return false;
    }
    HWND parentHandle = parent ? parent->m_hWnd : nullptr;
    if (!parentHandle && modal) {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this) parentHandle = main->m_hWnd;
    }
    HWND handle = kvui::buildDialog(*t, parentHandle, module);
    Attach(handle);
    auto* frame = dynamic_cast<kvui::FrameWidget*>(kvui::widgetOf(handle));
    if (t->menuName || t->menuId) {
        LPCSTR menuName = t->menuName ? t->menuName : MAKEINTRESOURCE(t->menuId);
        if (HMENU menu = kvui::loadMenu(module, menuName)) {
            // A template's menu adds to the window: the client keeps its size.
            kvui::setWindowMenu(handle, menu);
            kvui::recordOf(handle)->templateMenu = menu;
            QWidget* w = kvui::widgetOf(handle);
            // The height grows by one menu bar. A fixed-size window stays fixed at the new size.
            QSize size = w->size() + QSize(0, GetSystemMetrics(SM_CYMENU));
            if (w->minimumSize() == w->maximumSize())
                w->setFixedSize(size);
            else
                w->resize(size);
        }
    }
    // Children are laid out after any menu resize.
    if (frame) frame->layoutChildren();
    // A nonzero WM_INITDIALOG result asks for the first tab stop to get the focus.
    BOOL setFocus = static_cast<BOOL>(kvui::sendMessage(handle, WM_INITDIALOG, 0, 0));
    if (!m_hWnd) return false; // destroyed while initialising
    QWidget* w = kvui::widgetOf(m_hWnd);
    // Top-level dialogs are centred unless the template has DS_ABSALIGN.
    if (w && w->isWindow() && !(t->style & DS_ABSALIGN)) CenterWindow();
    if (setFocus) focusFirstTabStop(m_hWnd);
    // A modeless dialog appears only if its template has WS_VISIBLE; DoModal shows modal ones
    // itself.
    if (!modal && (t->style & WS_VISIBLE) && w) w->show();
    return true;
}

// Returns -1 when creation fails. The window is always destroyed before returning, and the result
// is what EndDialog stored, or -1.
INT_PTR CDialog::DoModal() {
    kvui::ensureApplication();
    ModalState state;
    m_modal = &state;
    if (!createWindow(m_pParentWnd, true)) {
        m_modal = nullptr;
        if (m_hWnd) DestroyWindow();
        return -1;
    }
    if (!state.ended) {
        HWND handle = m_hWnd;
        QWidget* w = kvui::widgetOf(handle);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        kvui::modalStarted(handle);
        state.loop.exec();
        kvui::modalEnded(handle);
    }
    m_modal = nullptr;
    if (m_hWnd) {
        if (QWidget* w = kvui::widgetOf(m_hWnd)) w->hide();
        DestroyWindow();
    }
    return state.result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
    m_lpszTemplateName = templateName;
    m_pParentWnd = parent;
    return createWindow(parent, false);
}

BOOL CDialog::CreateIndirect(const KvDialogData* dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return createWindow(parent, false);
}

// Only stores the template; a later DoModal builds from it.
BOOL CDialog::InitModalIndirect(const KvDialogData* dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return TRUE;
}

// Without a modal loop, as for a modeless dialog, the window is only hidden and stays alive.
void CDialog::EndDialog(int result) {
    if (m_modal) {
        m_modal->result = result;
        m_modal->ended = true;
        m_modal->loop.exit();
    }
    // Win32 hides the dialog at once; it is destroyed when its loop returns.
    if (QWidget* w = kvui::widgetOf(m_hWnd)) w->hide();
}

// Loads the members into the controls. TRUE asks for the default focus.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed validation keeps the dialog open.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnClose() {
    Default();
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Commands the dialog does not handle go to the application (ID_HELP,
    // ID_APP_EXIT), as MFC routes them.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Only records the id; no button styles change.
void CDialog::SetDefID(UINT id) {
    auto record = kvui::recordOf(m_hWnd);
    if (!record) return;
    record->defaultId = id;
}

// 0 when no default id is set; otherwise the id is in the low word.
DWORD CDialog::GetDefID() const {
    auto record = kvui::recordOf(m_hWnd);
    return record && record->defaultId ? MAKELONG(record->defaultId, 0x534B) : 0;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) control->SetFocus();
}

// Starts from the application's focus widget, which need not be inside this dialog.
void CDialog::NextDlgCtrl() const {
    if (QWidget* w = tabNeighbour(true)) w->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl() const {
    if (QWidget* w = tabNeighbour(false)) w->setFocus(Qt::BacktabFocusReason);
}

void CDialog::MapDialogRect(LPRECT rect) const {
    ::MapDialogRect(m_hWnd, rect);
}
