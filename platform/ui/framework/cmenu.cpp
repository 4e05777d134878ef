// CMenu over the menu handles.
#include "afxwin.h"
#include "menus.h"

#include <map>
#include <memory>

namespace {

// FromHandle's objects for menus no CMenu owns; they let go of the handle
// when they are discarded, so discarding never destroys a menu.
struct TemporaryMenus {
    // Keyed by handle, so FromHandle keeps one object per menu.
    std::map<HMENU, CMenu*> objects;
    // Detaching before the delete leaves ~CMenu's DestroyMenu with no handle, so the menus
    // themselves stay alive.
    ~TemporaryMenus() {
        for (auto& [handle, menu] : objects) {
            menu->Detach();
            delete menu;
        }
    }
};

TemporaryMenus& temporaries() {
    static TemporaryMenus t;
    return t;
}

} // namespace

// Removes a handle's temporary object, if there is one, the same way: detached first, then
// deleted, with the menu left untouched.
void kvui::dropTemporaryMenu(HMENU menu) {
    auto& objects = temporaries().objects;
    auto it = objects.find(menu);
    if (it == objects.end()) return;
    CMenu* object = it->second;
    objects.erase(it);
    object->Detach();
    delete object;
}

CMenu::~CMenu() {
    DestroyMenu();
}

// A null or non-menu handle gives null without adding an entry. operator[] adds a null slot that
// is filled only once, so repeated calls return the same object.
CMenu* PASCAL CMenu::FromHandle(HMENU menu) {
    if (!menu || !kvui::isMenu(menu)) return nullptr;
    CMenu*& object = temporaries().objects[menu];
    if (!object) {
        object = new CMenu;
        object->m_hMenu = menu;
    }
    return object;
}

BOOL CMenu::LoadMenu(UINT id) {
    return LoadMenu(MAKEINTRESOURCE(id));
}

BOOL CMenu::LoadMenu(LPCSTR name) {
    return Attach(::LoadMenuA(nullptr, name));
}
BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu() {
    // Let go first: destroying a menu deletes its FromHandle object, which
    // may be this one.
    HMENU menu = Detach();
    return menu ? ::DestroyMenu(menu) : FALSE;
}

// Refuses a null handle and refuses a second handle. LoadMenu, CreateMenu and CreatePopupMenu
// report failure through this.
BOOL CMenu::Attach(HMENU menu) {
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return ::EnableMenuItem(m_hMenu, item, enable);
}
UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    return ::CheckMenuItem(m_hMenu, item, check);
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    return ::GetMenuState(m_hMenu, item, flags);
}
int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}
UINT CMenu::GetMenuItemID(int pos) const {
    return ::GetMenuItemID(m_hMenu, pos);
}
CMenu* CMenu::GetSubMenu(int pos) const {
    return FromHandle(::GetSubMenu(m_hMenu, pos));
}

int CMenu::GetMenuString(UINT item, LPSTR text, int maxCount, UINT flags) const {
    return ::GetMenuStringA(m_hMenu, item, text, maxCount, flags);
}

// The first call asks for the length. The buffer gets room for that length plus one for the
// terminator, and ReleaseBuffer sets the string's length from what was written.
int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    ::GetMenuStringA(m_hMenu, item, text.GetBufferSetLength(length), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    return ::AppendMenuA(m_hMenu, flags, idNewItem, newItem);
}
