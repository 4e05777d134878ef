// The open/save-file dialog (GetOpenFileName, GetSaveFileName, CFileDialog).
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QMessageBox>

#include "afxdlgs.h"
#include "modal.h"
#include "runtime.h"
#include "test_hooks.h"
#include "window_registry.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept per thread and returned by CommDlgExtendedError; runFileDialog clears it at the start of
// every call.
thread_local DWORD lastError = 0;
// Without an initial folder the dialog opens where the last choice was made.
std::string lastFolder;

// A null pointer becomes an empty path, and every backslash becomes a slash.
std::string asPath(const char* text) {
    std::string path = text ? text : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The filter is a series of zero-terminated description and pattern strings, ended by an empty
// string: "Text\0*.txt\0\0" yields one pair, Text and *.txt.
std::vector<std::pair<std::string, std::string>> filtersOf(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter) return out;
    while (*filter) {
        std::string description = filter;
        filter += description.size() + 1;
        std::string patterns = *filter ? filter : "";
        // If the patterns string is empty, the pointer stays on the zero, so the loop ends there
        // instead of reading past the terminator.
        filter += patterns.size() + (*filter ? 1 : 0);
        out.emplace_back(description, patterns);
    }
    return out;
}

// Why the dialog would refuse a choice, or "" when it takes it.
std::string refusalFor(const std::string& path, DWORD flags) {
    QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    if (path.empty()) return "No file name was given.";
    // The checks run in order and the first that applies is the message; either flag requires the
    // containing folder to exist.
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !info.absoluteDir().exists())
        return "The path does not exist.";
    if (info.exists() && info.isDir()) return "The name is a folder.";
    if ((flags & OFN_FILEMUSTEXIST) && !info.exists()) return "The file does not exist.";
    if (flags & OFN_NOREADONLYRETURN) {
        // The read-only attribute's stand-in is a clear owner-write bit (so
        // it holds for every user, root included); a folder counts as
        // write-protected when this process cannot write to it.
        struct stat st {};
        // An existing file is judged by its owner-write bit; a name that cannot be stat'ed is
        // judged by whether the process can write to its folder.
        bool readOnly = stat(path.c_str(), &st) == 0
                            ? !(st.st_mode & S_IWUSR)
                            : access(info.absolutePath().toLocal8Bit().constData(), W_OK) != 0;
        if (readOnly) return "The file is read-only.";
    }
    return "";
}

void setUp(QFileDialog& dialog, const kvui::test::FileDialogRequest& request) {
    // The Qt widget dialog, not the native one, exposes the type combo box and file model that
    // fileDialogView reads.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only open with OFN_FILEMUSTEXIST restricts the choice to existing files; in every other case
    // any name comes back, and refusalFor judges it.
    dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST)
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    // Qt filters by the last parenthesised group of a name filter and, with
    // its details hidden, shows what comes before it: the program's own
    // description, word for word, whatever it says about the patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList names;
    for (const auto& [description, patterns] : request.filters) {
        QStringList list;
        for (const QString& p : kvui::toQt(patterns.c_str()).split(';', Qt::SkipEmptyParts))
            list << p.trimmed();
        // Description "Text" with patterns "*.txt; *.log" becomes "Text (*.txt *.log)".
        names << kvui::toQt(description.c_str()) + " (" + list.join(' ') + ")";
    }
    if (!names.isEmpty()) dialog.setNameFilters(names);
    // A given initial folder always wins over the remembered one; with neither, Qt's default
    // folder is used.
    std::string folder = request.initialDir ? *request.initialDir : lastFolder;
    if (!folder.empty()) dialog.setDirectory(kvui::toQt(folder.c_str()));
}

std::optional<std::string> showDialog(const kvui::test::FileDialogRequest& request) {
    kvui::ensureApplication();
    QFileDialog dialog(kvui::widgetOf(request.owner), kvui::toQt(request.title.c_str()));
    setUp(dialog, request);
    // Cancelling, or accepting with nothing selected, returns no path; otherwise only the first
    // selected file is used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return kvui::fromQt(dialog.selectedFiles().first());
}

BOOL runFileDialog(LPOPENFILENAMEA ofn, bool open) {
    lastError = 0;
    if (!ofn || ofn->lStructSize == 0) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    kvui::test::FileDialogRequest request;
    request.open = open;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : (open ? "Open" : "Save As");
    if (ofn->lpstrInitialDir) {
        std::string dir = asPath(ofn->lpstrInitialDir);
        // A given but empty initial folder becomes the root.
        request.initialDir = dir.empty() ? "/" : dir;
    }
    request.filters = filtersOf(ofn->lpstrFilter);
    request.flags = ofn->Flags;
    request.maxFile = ofn->nMaxFile;
    request.owner = ofn->hwndOwner;

    std::optional<std::string> chosen;
    // A refused choice is explained and the dialog reopens, for at most 8 tries. After the eighth
    // refusal the call fails with lastError left at 0.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto& hook = kvui::fileDialogHook();
        // A test hook, when set, replaces the dialog and sees the previous attempt's refusal in
        // request.refusal.
        chosen = hook ? hook(request) : showDialog(request);
        if (!chosen) return FALSE;
        request.refusal = refusalFor(*chosen, ofn->Flags);
        if (request.refusal.empty()) break;
        if (!hook)
            QMessageBox::warning(kvui::widgetOf(ofn->hwndOwner), kvui::toQt(request.title.c_str()),
                                 kvui::toQt(request.refusal.c_str()));
        chosen.reset();
    }
    if (!chosen) return FALSE;
    const std::string& path = *chosen;
    // A 300-character path needs 301 bytes; with nMaxFile 260, the value 301 goes into the first
    // two bytes as a WORD. A buffer of one byte gets nothing.
    if (path.size() + 1 > ofn->nMaxFile) {
        // As Win32 does: the size needed goes into the buffer's first bytes.
        if (ofn->nMaxFile >= 2) {
            WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // For "/home/u/a.txt", nFileOffset is 8 and nFileExtension is 10. A dot only in a folder name,
    // or no dot at all, makes the extension offset point at the terminator.
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    ofn->nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
        kvui::copyText(path.substr(nameStart), ofn->lpstrFileTitle,
                       static_cast<int>(ofn->nMaxFileTitle));
    ofn->Flags &= ~OFN_READONLY;
    // "/x/y.txt" is remembered as "/x", "/y.txt" as "/", and a bare name as empty.
    lastFolder = slash == std::string::npos ? "" : path.substr(0, slash ? slash : 1);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return runFileDialog(ofn, true);
}
extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return runFileDialog(ofn, false);
}
extern "C" DWORD WINAPI CommDlgExtendedError(void) {
    return lastError;
}

// m_ofn{} zeroes the structure, so nFileOffset is 0 until a run succeeds. OFN_EXPLORER is always
// added to the flags.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_ofn{}, m_bOpenFileDialog(openFileDialog) {
    m_pParentWnd = parent;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrDefExt = defExt;
    if (fileName) kvui::copyText(fileName, m_szFileName, MAX_PATH);
    if (filter) {
        m_strFilter = filter;
        // The '|' separators become zeros, giving the zero-separated form filtersOf reads; the
        // member keeps the buffer that lpstrFilter points to alive.
        m_strFilter.Replace('|', '\0');
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    // Without a parent, the main window owns the dialog.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    // Every failure, including a refused choice or a buffer too small, becomes IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return m_ofn.lpstrFile;
}

CString CFileDialog::GetFileName() const {
    return m_ofn.lpstrFile + m_ofn.nFileOffset;
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    // The last dot counts: "a.tar.gz" gives extension "gz" and title "a.tar"; a name without a dot
    // has an empty extension and is its own title.
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

namespace kvui::test {

// Builds the same dialog without showing it and reads the type names and the model's active
// patterns for tests. A child that cannot be found leaves its list empty.
FileDialogView fileDialogView(const FileDialogRequest& request) {
    kvui::ensureApplication();
    QFileDialog dialog(kvui::widgetOf(request.owner), kvui::toQt(request.title.c_str()));
    setUp(dialog, request);
    FileDialogView view;
    if (auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < types->count(); ++i)
            view.fileTypes.push_back(kvui::fromQt(types->itemText(i)));
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        for (const QString& pattern : files->nameFilters())
            view.patterns.push_back(kvui::fromQt(pattern));
    return view;
}

} // namespace kvui::test
