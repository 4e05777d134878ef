// Window operations shared by the user32 functions and the class library.
#pragma once
#include <QSize>

#include "afxwin.h"

namespace kvui {

// Sets the frame's big or small icon; returns the previous one.
HICON setWindowIcon(HWND window, HICON icon, bool big);
// Outer size of a frame from its Qt size, and back: the frame model has a
// caption of SM_CYCAPTION and borders of SM_CXBORDER / SM_CYBORDER.
QSize outerSize(QSize inner);
QSize innerSize(int outerWidth, int outerHeight);

} // namespace kvui
