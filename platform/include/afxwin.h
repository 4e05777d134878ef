// The class library's window classes: application object, windows, dialogs,
// controls, menus, message maps, data exchange, drawing contexts, resources
// and the property frame.
#pragma once
#include "afx.h"
#include "objbase.h"
#include "ui/winuser.h"
#include "ui/resources.h"
#include "ui/cmdtarget.h"
#include "ui/wnd.h"
#include "ui/menu.h"
#include "ui/dialog.h"
#include "ui/controls.h"
#include "ui/dc.h"
#include "ui/app.h"
#include "ui/olectl_frame.h"
#include "afxres.h"
