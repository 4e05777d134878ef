/*
 * Hands out icon handles backed by QIcons held in one process-wide table under a mutex. loadIcon
 * treats an integer id in a fixed range with no module as a stock icon and maps it to a style
 * icon. Any other name is resolved to a module, and its group-icon resource bytes are decoded with
 * Qt's ico reader. Each successful load gets a fresh handle and is remembered under its module and
 * name key, so repeated loads return the same handle. iconOf turns a handle back into its QIcon.
 */
#include "icons.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QStyle>

#include "runtime.h"

#include <map>
#include <mutex>
#include <string>

namespace kvui {

namespace {

struct IconTable {
    std::mutex lock;
    std::map<HICON, QIcon> icons;
    std::map<std::pair<HMODULE, std::string>, HICON> loaded;
    uintptr_t next = 0x20000;
};

IconTable& table() {
    static IconTable t;
    return t;
}

// Integer ids become "#" plus the decimal value, so MAKEINTRESOURCE(101) is keyed as "#101" in the
// same map as string names.
std::string keyOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return name;
}

QIcon decodeIcon(const void* data, DWORD size) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QIcon icon;
    // The loop runs at least once, because imageCount can report zero or an unknown count, and it
    // stops when the reader cannot move to another image.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        if (!reader.jumpToNextImage()) break;
    }
    return icon;
}

QIcon stockIcon(uintptr_t id) {
    QStyle* style = QApplication::style();
    switch (id) {
    case 32513:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 32514:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 32515:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 32516:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    }
}

} // namespace

HICON loadIcon(HMODULE module, LPCSTR name) {
    if (!name) return nullptr;
    ensureApplication();
    // Only a null module with an integer id from 32512 to 32517 counts as stock; 32512 and 32517
    // fall to the desktop icon in stockIcon.
    bool stock = !module && IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) >= 32512 &&
                 reinterpret_cast<uintptr_t>(name) <= 32517;
    // The module is resolved before the cache key is built, so the key holds the module actually
    // searched.
    if (!module && !stock) module = AfxFindResourceHandle(name, MAKEINTRESOURCE(RT_GROUP_ICON));
    IconTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto key = std::make_pair(module, keyOf(name));
    auto found = t.loaded.find(key);
    if (found != t.loaded.end()) return found->second;

    QIcon icon;
    if (stock) {
        icon = stockIcon(reinterpret_cast<uintptr_t>(name));
    } else {
        HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCE(RT_GROUP_ICON));
        if (!resource) return nullptr;
        icon = decodeIcon(LockResource(LoadResource(module, resource)),
                          SizeofResource(module, resource));
        // A failure returns null without caching anything, so a later call tries again.
        if (icon.isNull()) return nullptr;
    }
    // Handles step by 4, so the first icon gets 0x20004.
    t.next += 4;
    HICON handle = reinterpret_cast<HICON>(t.next);
    t.icons[handle] = icon;
    t.loaded[key] = handle;
    return handle;
}

QIcon iconOf(HICON icon) {
    IconTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.icons.find(icon);
    return it == t.icons.end() ? QIcon() : it->second;
}

} // namespace kvui

extern "C" HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name) {
    return kvui::loadIcon(module, name);
}

// Icons are shared, as Win32's LoadIcon icons are: nothing to free.
extern "C" BOOL WINAPI DestroyIcon(HICON icon) {
    // Returns TRUE only for a handle the table knows.
    return !kvui::iconOf(icon).isNull();
}

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) {
    return nullptr;
}
extern "C" HCURSOR WINAPI SetCursor(HCURSOR) {
    return nullptr;
}
