// Icon handles: icons loaded from ICON resources (.ico data) or the stock
// set. Loading the same icon twice gives the same handle, as LoadIcon does.
#pragma once
#include <QIcon>

#include "afxwin.h"

namespace kvui {

// Module null: the resource module first, then every loaded module.
HICON loadIcon(HMODULE module, LPCSTR name);
QIcon iconOf(HICON icon); // null icon for an unknown handle

} // namespace kvui
