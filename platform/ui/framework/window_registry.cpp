#include "window_registry.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvui {

namespace {

const char* const kHandleProperty = "kvHwnd";

struct Registry {
    std::mutex lock;
    // Keys rise with each registration, so key order is creation order.
    std::map<HWND, std::shared_ptr<WindowRecord>> windows; // ordered: creation order
    // Each handle is 4 above the last, so the first is 0x10004; handles stay multiples of 4 and
    // are never reused.
    uintptr_t next = 0x10000;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

HWND registerWindow(QWidget* widget, WindowKind kind, HWND parent, int ctrlId, DWORD style,
                    DWORD exStyle) {
    auto record = std::make_shared<WindowRecord>();
    record->kind = kind;
    record->widget = widget;
    record->client = widget;
    record->parent = parent;
    record->ctrlId = ctrlId;
    record->style = style;
    record->exStyle = exStyle;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.next += 4;
    record->handle = reinterpret_cast<HWND>(r.next);
    // Stores the numeric handle so handleOf can find the record from the widget.
    if (widget) widget->setProperty(kHandleProperty, QVariant::fromValue<quintptr>(r.next));
    r.windows[record->handle] = record;
    return record->handle;
}

// Does nothing for an unknown handle; the widget must not be null.
void attachWidget(HWND handle, QWidget* widget) {
    auto record = recordOf(handle);
    if (!record) return;
    record->widget = widget;
    record->client = widget;
    widget->setProperty(kHandleProperty,
                        QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(handle)));
}

void forgetRecord(HWND handle) {
    // Declared before the lock, so the record is destroyed only after the lock is released.
    std::shared_ptr<WindowRecord> gone;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.windows.find(handle);
    if (it == r.windows.end()) return;
    gone = it->second;
    r.windows.erase(it);
    if (gone->temporary) gone->temporary->m_hWnd = nullptr;
}

void unregisterTree(HWND handle) {
    std::vector<std::shared_ptr<WindowRecord>> gone;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        // Depth-first with an explicit stack: each removed handle pushes every remaining record
        // whose parent it is, so the whole subtree goes, with one map scan per removed window.
        std::vector<HWND> pending{handle};
        while (!pending.empty()) {
            HWND h = pending.back();
            pending.pop_back();
            auto it = r.windows.find(h);
            if (it == r.windows.end()) continue;
            gone.push_back(it->second);
            r.windows.erase(it);
            for (auto& [child, record] : r.windows)
                if (record->parent == h) pending.push_back(child);
        }
    }
    // Outside the lock: detaching may run arbitrary destructors.
    for (auto& record : gone) {
        if (record->widget) record->widget->setProperty(kHandleProperty, QVariant());
        for (auto& [id, timer] : record->timers)
            delete timer;
        record->timers.clear();
        // The attached object is detached only if it still names this handle.
        if (record->attached && record->attached->m_hWnd == record->handle)
            record->attached->m_hWnd = nullptr;
        if (record->temporary) record->temporary->m_hWnd = nullptr;
    }
}

std::shared_ptr<WindowRecord> recordOf(HWND handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.windows.find(handle);
    return it == r.windows.end() ? nullptr : it->second;
}

HWND handleOf(const QWidget* widget) {
    if (!widget) return nullptr;
    QVariant v = widget->property(kHandleProperty);
    if (!v.isValid()) return nullptr;
    HWND h = reinterpret_cast<HWND>(v.value<quintptr>());
    // Checked against the registry as well, so the widget of a forgotten window gives null.
    return isWindowHandle(h) ? h : nullptr;
}

bool isWindowHandle(HWND handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.windows.count(handle) != 0;
}

QWidget* widgetOf(HWND handle) {
    auto record = recordOf(handle);
    return record ? record->widget.data() : nullptr;
}

QWidget* clientOf(HWND handle) {
    auto record = recordOf(handle);
    return record ? record->client.data() : nullptr;
}

std::vector<HWND> childrenOf(HWND handle) {
    std::vector<HWND> out;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& [h, record] : r.windows)
        if (record->parent == handle) out.push_back(h);
    return out;
}

// A Control with the id is preferred over other kinds; within each pass the oldest match wins.
HWND childById(HWND parent, int id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& [h, record] : r.windows)
        if (record->parent == parent && record->ctrlId == id && record->kind == WindowKind::Control)
            return h;
    for (auto& [h, record] : r.windows)
        if (record->parent == parent && record->ctrlId == id) return h;
    return nullptr;
}

std::vector<HWND> topLevelFrames() {
    std::vector<HWND> out;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& [h, record] : r.windows)
        if (record->kind == WindowKind::Frame && record->widget && record->widget->isWindow())
            out.push_back(h);
    return out;
}

std::vector<HWND> topLevelWindows() {
    std::vector<HWND> out;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& [h, record] : r.windows)
        if (record->widget && record->widget->isWindow()) out.push_back(h);
    return out;
}

namespace {

// The stand-in has the control's class, so the usual MFC cast of
// GetDlgItem's result ((CListBox*)GetDlgItem(id)) names a real object.
std::unique_ptr<CWnd> standInFor(const WindowRecord& record) {
    if (record.kind == WindowKind::Control && record.widget) {
        if (record.widget->inherits("QListWidget")) return std::make_unique<CListBox>();
        if (record.widget->inherits("QLineEdit")) return std::make_unique<CEdit>();
        if (record.widget->inherits("QComboBox")) return std::make_unique<CComboBox>();
        if (record.widget->inherits("QLabel")) return std::make_unique<CStatic>();
        if (record.widget->inherits("QAbstractButton") || record.widget->inherits("QGroupBox"))
            return std::make_unique<CButton>();
    }
    if (record.kind == WindowKind::Frame) return std::make_unique<CDialog>();
    return std::make_unique<CWnd>();
}

} // namespace

CWnd* objectFor(HWND handle) {
    auto record = recordOf(handle);
    if (!record) return nullptr;
    if (record->attached) return record->attached;
    if (!record->temporary) {
        record->temporary = standInFor(*record);
        record->temporary->m_hWnd = handle;
    }
    return record->temporary.get();
}

} // namespace kvui
