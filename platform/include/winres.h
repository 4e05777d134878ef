// Included by resource scripts that do not use the class library.
#pragma once
#include "ui/winuser.h"
#define IDC_STATIC (-1)
