// Common controls: no control class beyond the standard ones is offered.
#pragma once
#include "ui/winuser.h"
#ifndef RC_INVOKED
extern "C" inline void InitCommonControls(void) {}
#endif
