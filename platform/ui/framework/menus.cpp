/*
 * Keeps a model of menus, a process-wide map from handle to a shared list of items, and mirrors a
 * frame window's menu into a Qt menu bar. Every action on a bar carries its menu handle and item
 * index, so the bar can be read back against the model. Flag changes (enable, grey, check) reapply
 * state to the existing actions through refreshBars. Structural changes rebuild the bar through
 * rebuildBar, deferred by scheduleRebuild. Choosing a command action sends WM_COMMAND with the
 * item's id to the window. Menus come from CreateMenu, from templates read level by level, or from
 * RT_MENU resources.
 */
#include "menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "frame_widget.h"
#include "runtime.h"
#include "window_registry.h"

#include <map>
#include <memory>
#include <string>

namespace kvui {

namespace {

struct MenuItem {
    std::string text;
    UINT id = 0;
    // Only flags from AppendMenuA's set or a template are stored; MF_END is stripped when a
    // template is read.
    UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, ...
    HMENU submenu = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct MenuTable {
    std::map<HMENU, std::shared_ptr<Menu>> menus;
    // Handles step by 4 from here, so the first menu gets 0x30004.
    uintptr_t next = 0x30000;
};

MenuTable& table() {
    static MenuTable t;
    return t;
}

// Returns a shared pointer, so a caller keeps its Menu alive even after destroyMenu erases it from
// the table.
std::shared_ptr<Menu> menuOf(HMENU handle) {
    auto it = table().menus.find(handle);
    return it == table().menus.end() ? nullptr : it->second;
}

// The item a Win32 call names: by position in this menu, or by command id
// anywhere below it.
MenuItem* findItem(HMENU handle, UINT item, UINT flags, HMENU* owner = nullptr) {
    // By position, only this menu's own items count. By command, the search is depth-first: a
    // pop-up's items are searched before later siblings and the first match wins. Pop-ups and
    // separators never match. owner receives the menu that holds the item.
    auto menu = menuOf(handle);
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size()) return nullptr;
        if (owner) *owner = handle;
        return &menu->items[item];
    }
    for (MenuItem& i : menu->items) {
        if (i.submenu) {
            if (MenuItem* found = findItem(i.submenu, item, flags, owner)) return found;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            if (owner) *owner = handle;
            return &i;
        }
    }
    return nullptr;
}

const char* const kItemProperty = "kvMenuItem"; // (HMENU, index) of an action

void fillActions(QWidget* bar, HWND window, HMENU handle);

// Builds one action for items[index]; a pop-up becomes a QMenu filled recursively. Enabled and
// checked state are left for applyState.
QAction* makeAction(QWidget* container, HWND window, HMENU handle, size_t index) {
    auto menu = menuOf(handle);
    const MenuItem& item = menu->items[index];
    QAction* action;
    if (item.flags & MF_SEPARATOR) {
        action = new QAction(container);
        action->setSeparator(true);
    } else if (item.submenu) {
        auto* sub = new QMenu(toQt(item.text.c_str()), container);
        fillActions(sub, window, item.submenu);
        action = sub->menuAction();
    } else {
        action = new QAction(toQt(item.text.c_str()), container);
        UINT id = item.id;
        // The id is copied into the lambda, so the action sends WM_COMMAND with that id in the low
        // word, a zero code and no control handle, whatever later happens to the item.
        QObject::connect(action, &QAction::triggered, action,
                         [window, id] { sendMessage(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    }
    // The tag lets applyState, collectEntries and findAction look the item up again in the model.
    action->setProperty(kItemProperty,
                        QVariant::fromValue(QPair<quintptr, int>(reinterpret_cast<quintptr>(handle),
                                                                 static_cast<int>(index))));
    container->addAction(action);
    return action;
}

void fillActions(QWidget* container, HWND window, HMENU handle) {
    auto menu = menuOf(handle);
    if (!menu) return;
    for (size_t i = 0; i < menu->items.size(); ++i)
        makeAction(container, window, handle, i);
}

// The index check skips actions whose menu was destroyed or now has fewer items than when the bar
// was built.
void applyState(QAction* action) {
    auto key = action->property(kItemProperty).value<QPair<quintptr, int>>();
    auto menu = menuOf(reinterpret_cast<HMENU>(key.first));
    if (!menu || key.second >= static_cast<int>(menu->items.size())) return;
    const MenuItem& item = menu->items[static_cast<size_t>(key.second)];
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (!item.submenu && !(item.flags & MF_SEPARATOR)) {
        // A command is checkable only while it is checked, so an unchecked item shows no check
        // mark.
        action->setCheckable(item.flags & MF_CHECKED);
        action->setChecked(item.flags & MF_CHECKED);
    }
    // Recurses so that each pop-up's actions follow their own items.
    if (action->menu())
        for (QAction* child : action->menu()->actions())
            applyState(child);
}

// True when wanted is root itself or any pop-up beneath it.
bool containsMenu(HMENU root, HMENU wanted) {
    if (root == wanted) return true;
    auto menu = menuOf(root);
    if (!menu) return false;
    for (const MenuItem& i : menu->items)
        if (i.submenu && containsMenu(i.submenu, wanted)) return true;
    return false;
}

// Brings every window bar that shows `changed` up to date.
void refreshBars(HMENU changed) {
    for (HWND frame : topLevelFrames()) {
        auto record = recordOf(frame);
        // Only bars whose window menu contains the changed menu somewhere beneath it are touched.
        if (!record || !record->menuBar || !containsMenu(record->menu, changed)) continue;
        for (QAction* action : record->menuBar->actions())
            applyState(action);
    }
}

void rebuildBar(HWND window) {
    auto record = recordOf(window);
    if (!record || !record->menuBar) return;
    // The bar is cleared, refilled and then given state, since makeAction leaves actions enabled
    // and unchecked.
    record->menuBar->clear();
    fillActions(record->menuBar, window, record->menu);
    for (QAction* action : record->menuBar->actions())
        applyState(action);
}

// Structure changes (AppendMenu on a shown menu) rebuild the bar once the
// current event is done, so no action is deleted while it is being triggered.
void scheduleRebuild(HMENU changed) {
    for (HWND frame : topLevelFrames()) {
        auto record = recordOf(frame);
        // The bar is the timer's context object, so the rebuild is dropped if the bar is deleted
        // first; the zero delay runs it once control returns to the event loop.
        if (record && record->menuBar && containsMenu(record->menu, changed))
            QTimer::singleShot(0, record->menuBar, [frame] { rebuildBar(frame); });
    }
}

// An entry's id comes from the model and stays 0 when the tag points at a missing menu or index.
void collectEntries(QWidget* container, std::vector<test::MenuEntry>& out) {
    for (QAction* action : container->actions()) {
        test::MenuEntry entry;
        entry.separator = action->isSeparator();
        entry.text = fromQt(action->text());
        entry.enabled = action->isEnabled();
        auto key = action->property(kItemProperty).value<QPair<quintptr, int>>();
        if (auto menu = menuOf(reinterpret_cast<HMENU>(key.first)))
            if (key.second < static_cast<int>(menu->items.size()))
                entry.id = menu->items[static_cast<size_t>(key.second)].id;
        if (action->menu()) collectEntries(action->menu(), entry.children);
        out.push_back(std::move(entry));
    }
}

// Pop-up actions are searched into but never returned; the first command action whose model item
// has the id wins.
QAction* findAction(QWidget* container, UINT id) {
    for (QAction* action : container->actions()) {
        if (action->menu()) {
            if (QAction* found = findAction(action->menu(), id)) return found;
            continue;
        }
        auto key = action->property(kItemProperty).value<QPair<quintptr, int>>();
        auto menu = menuOf(reinterpret_cast<HMENU>(key.first));
        if (menu && key.second < static_cast<int>(menu->items.size()) && !action->isSeparator() &&
            menu->items[static_cast<size_t>(key.second)].id == id)
            return action;
    }
    return nullptr;
}

} // namespace

HMENU createMenu() {
    MenuTable& t = table();
    t.next += 4;
    HMENU handle = reinterpret_cast<HMENU>(t.next);
    auto menu = std::make_shared<Menu>();
    t.menus[handle] = menu;
    return handle;
}

// Reads one level of a menu template: items up to the one marked MF_END,
// each pop-up followed by its own level.
static void readLevel(const KvMenuData& data, unsigned& i, HMENU into) {
    // Shares the index i with its caller, so items consumed by a nested level are not read again.
    // For example, items File (MF_POPUP), Open, Exit (MF_END), Help (MF_END): File's level reads
    // Open and Exit and stops at Exit, File is then added to the root, and Help ends the root
    // level.
    while (i < data.count) {
        const KvMenuItemData& d = data.items[i++];
        MenuItem item;
        item.text = d.text ? d.text : "";
        item.id = d.id;
        item.flags = d.flags & ~MF_END;
        if (d.flags & MF_POPUP) {
            item.submenu = createMenu();
            // The child level is read before the pop-up item is pushed, so the item is added only
            // once its submenu is complete.
            readLevel(data, i, item.submenu);
        }
        menuOf(into)->items.push_back(item);
        if (d.flags & MF_END) return;
    }
}

HMENU createMenuFromData(const KvMenuData& data) {
    HMENU root = createMenu();
    unsigned i = 0;
    // Reading continues while items remain, so items after an early MF_END at the top level are
    // still appended to the root.
    while (i < data.count)
        readLevel(data, i, root);
    return root;
}

HMENU loadMenu(HMODULE module, LPCSTR name) {
    if (!module) module = AfxFindResourceHandle(name, MAKEINTRESOURCE(RT_MENU));
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCE(RT_MENU));
    if (!resource) return nullptr;
    auto* data = static_cast<const KvMenuData*>(LockResource(LoadResource(module, resource)));
    // Null resource data gives a null menu.
    return data ? createMenuFromData(*data) : nullptr;
}

bool destroyMenu(HMENU handle) {
    auto menu = menuOf(handle);
    if (!menu) return false;
    // The handle is erased before the recursion into pop-ups, so it no longer resolves while they
    // are destroyed.
    table().menus.erase(handle);
    dropTemporaryMenu(handle);
    for (const MenuItem& i : menu->items)
        if (i.submenu) destroyMenu(i.submenu);
    return true;
}

bool isMenu(HMENU menu) {
    return menuOf(menu) != nullptr;
}

bool setWindowMenu(HWND window, HMENU menu) {
    auto record = recordOf(window);
    // Only frame windows take menus, and a non-null handle must name a live menu; a null handle
    // removes the bar.
    if (!record || record->kind != WindowKind::Frame || (menu && !menuOf(menu))) return false;
    record->menu = menu;
    if (!menu) {
        delete record->menuBar.data();
    } else {
        if (!record->menuBar) {
            record->menuBar = new QMenuBar(record->widget);
            // The bar stays inside the frame widget, where layoutChildren places it.
            record->menuBar->setNativeMenuBar(false);
            // Menus use the system's menu font, not the dialog's.
            record->menuBar->setFont(QApplication::font());
            record->menuBar->show();
        }
        rebuildBar(window);
    }
    // A bar that appears or goes away changes the client area, so the frame lays out again and may
    // send WM_SIZE.
    if (auto* frame = dynamic_cast<FrameWidget*>(record->widget.data())) frame->layoutChildren();
    return true;
}

bool chooseCommand(HWND window, UINT id) {
    auto record = recordOf(window);
    if (!record || !record->menuBar) return false;
    QAction* action = findAction(record->menuBar, id);
    // A disabled or missing command returns false and sends nothing, as a user's click on a grey
    // item would.
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

std::vector<test::MenuEntry> describeBar(HWND window) {
    std::vector<test::MenuEntry> out;
    auto record = recordOf(window);
    if (record && record->menuBar) collectEntries(record->menuBar, out);
    return out;
}

} // namespace kvui

using kvui::findItem;

extern "C" HMENU WINAPI LoadMenuA(HINSTANCE module, LPCSTR name) {
    return kvui::loadMenu(module, name);
}
extern "C" HMENU WINAPI CreateMenu(void) {
    return kvui::createMenu();
}
extern "C" HMENU WINAPI CreatePopupMenu(void) {
    return kvui::createMenu();
}
extern "C" BOOL WINAPI DestroyMenu(HMENU menu) {
    return kvui::destroyMenu(menu);
}

extern "C" BOOL WINAPI AppendMenuA(HMENU handle, UINT flags, UINT_PTR idNewItem, LPCSTR text) {
    auto menu = kvui::menuOf(handle);
    if (!menu) return FALSE;
    kvui::MenuItem item;
    // Only these flags are kept; MF_BYPOSITION and any other bits are dropped.
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP |
                          MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    if (flags & MF_POPUP) {
        // For a pop-up, the id parameter is the submenu's handle, which must already exist.
        item.submenu = reinterpret_cast<HMENU>(idNewItem);
        if (!kvui::menuOf(item.submenu)) return FALSE;
    } else {
        item.id = static_cast<UINT>(idNewItem);
    }
    if (!(flags & MF_SEPARATOR) && text) item.text = text;
    menu->items.push_back(item);
    // A shown bar is rebuilt on the next turn of the event loop.
    kvui::scheduleRebuild(handle);
    return TRUE;
}

extern "C" UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    // The enable argument also carries MF_BYPOSITION for findItem. The call returns the previous
    // grey and disabled bits, or -1 when no item is found.
    kvui::MenuItem* found = findItem(menu, item, enable);
    if (!found) return static_cast<UINT>(-1);
    UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags =
        (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    // Refreshes the bars that show the menu passed in, which holds the found item somewhere
    // beneath it.
    kvui::refreshBars(menu);
    return previous;
}

extern "C" UINT WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    // Follows EnableMenuItem's pattern, for MF_CHECKED alone.
    kvui::MenuItem* found = findItem(menu, item, check);
    if (!found) return static_cast<UINT>(-1);
    UINT previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    kvui::refreshBars(menu);
    return previous;
}

extern "C" UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    kvui::MenuItem* found = findItem(menu, item, flags);
    if (!found) return static_cast<UINT>(-1);
    // For a pop-up, bits 8 and up hold the submenu's item count: a pop-up with 3 items gives
    // MF_POPUP | 0x0300 plus its other flags.
    UINT state = found->flags & ~MF_POPUP;
    if (found->submenu) {
        auto sub = kvui::menuOf(found->submenu);
        state |= MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

extern "C" int WINAPI GetMenuItemCount(HMENU handle) {
    auto menu = kvui::menuOf(handle);
    // An unknown handle gives -1.
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

extern "C" UINT WINAPI GetMenuItemID(HMENU handle, int pos) {
    auto menu = kvui::menuOf(handle);
    if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size()))
        return static_cast<UINT>(-1);
    const kvui::MenuItem& item = menu->items[static_cast<size_t>(pos)];
    // Pop-ups have no command id and give -1, as positions out of range do.
    return item.submenu ? static_cast<UINT>(-1) : item.id;
}

extern "C" HMENU WINAPI GetSubMenu(HMENU handle, int pos) {
    auto menu = kvui::menuOf(handle);
    if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return nullptr;
    return menu->items[static_cast<size_t>(pos)].submenu;
}

extern "C" int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    kvui::MenuItem* found = findItem(menu, item, flags);
    if (!found) return 0;
    // A null buffer or a size of zero or less returns the text's length without copying.
    if (!text || maxCount <= 0) return static_cast<int>(found->text.size());
    return kvui::copyText(found->text, text, maxCount);
}

extern "C" BOOL WINAPI SetMenu(HWND window, HMENU menu) {
    return kvui::setWindowMenu(window, menu);
}

extern "C" HMENU WINAPI GetMenu(HWND window) {
    auto record = kvui::recordOf(window);
    return record ? record->menu : nullptr;
}

extern "C" BOOL WINAPI DrawMenuBar(HWND window) {
    auto record = kvui::recordOf(window);
    if (!record) return FALSE;
    // Rebuilds at once rather than deferred, and returns TRUE for any known window, even one with
    // no bar.
    kvui::rebuildBar(window);
    return TRUE;
}
