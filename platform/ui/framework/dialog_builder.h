// Builds a dialog's window from its template: the frame, the client area,
// the dialog font, and one control per template item, placed by converting
// dialog units through the font's average character size.
#pragma once
#include <QFont>

#include "afxwin.h"

namespace kvui {

// Dialog base units of a font: the average width of the Latin letters and
// the line height, in pixels (the Win32 definition).
struct BaseUnits {
    int x;
    int y;
};
BaseUnits baseUnitsOf(const QFont& font);
QFont dialogFont(const KvDialogData& dialogTemplate);

// Creates the window (hidden) and returns its handle; parent may be null.
// A WS_CHILD template becomes a child of the parent's client area.
HWND buildDialog(const KvDialogData& dialogTemplate, HWND parent, HMODULE resourceModule);

// The dialog-unit rectangle in pixels for a dialog window.
RECT mapDialogRect(HWND dialog, const RECT& units);

} // namespace kvui
