// Control operations by handle, shared by the control classes, the data
// exchange and the test support.
#pragma once
#include "afxwin.h"

#include <string>

namespace kvui {

int listCount(HWND list);
int listAdd(HWND list, const char* text);
int listInsert(HWND list, int index, const char* text);
int listCurSel(HWND list);
// Program's selection: no notification. -1 clears (and returns LB_ERR).
int listSetCurSel(HWND list, int index);
bool listText(HWND list, int index, std::string& text);
// Case-insensitive; prefix or whole-text match, starting after `startAfter`
// and wrapping around. LB_ERR when none.
int listFind(HWND list, int startAfter, const char* text, bool exact);

int buttonCheck(HWND button);
void setButtonCheck(HWND button, int check);

} // namespace kvui
