// CMenu: menus loaded from MENU resources or built in code. A menu set on a
// dialog becomes its menu bar; items are addressed by command id
// (MF_BYCOMMAND, searched through all pop-ups) or position (MF_BYPOSITION).
#pragma once
#include "ui/afxbase.h"

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* PASCAL FromHandle(HMENU menu);

    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCSTR name);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();

    // Previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or (UINT)-1 when
    // the item does not exist.
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
    // MF_GRAYED / MF_DISABLED / MF_CHECKED / MF_SEPARATOR / MF_POPUP bits (a
    // pop-up carries its item count in the high byte), or (UINT)-1.
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;
    CMenu* GetSubMenu(int pos) const;
    int GetMenuString(UINT item, LPSTR text, int maxCount, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCSTR newItem = nullptr);
};
