// Menus: a model of items per HMENU (text, command id, flags, pop-up) and
// the Qt menu bar that shows a window's menu. Changes to the model (enable,
// grey, check) update the bar's actions in place; a user's choice of an
// enabled item sends WM_COMMAND with the item's id to the window.
#pragma once
#include "afxwin.h"
#include "ui/testing.h"

#include <vector>

namespace kvui {

HMENU createMenu();
HMENU createMenuFromData(const KvMenuData& data);
// Module null: the resource module first, then every loaded module.
HMENU loadMenu(HMODULE module, LPCSTR name);
bool destroyMenu(HMENU menu);
// Deletes CMenu::FromHandle's object for a menu being destroyed.
void dropTemporaryMenu(HMENU menu);
bool isMenu(HMENU menu);

bool setWindowMenu(HWND window, HMENU menu);
// For tests: choose a command from the window's bar like a user.
bool chooseCommand(HWND window, UINT id);
std::vector<test::MenuEntry> describeBar(HWND window);

} // namespace kvui
