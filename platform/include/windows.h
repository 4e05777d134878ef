// Umbrella header of the Win32 stand-in, bringing what the original's
// windows.h brings: base types, status codes, identifiers, text, memory and
// rectangle helpers, debug output, registry, kernel services, messages, the
// user32 declarations (implemented by kvui) and GDI; mmsystem.h unless
// WIN32_LEAN_AND_MEAN. UNICODE picks the wide forms of generic names.
//
// A resource script sees only the window system's values (RC_INVOKED).
// The include guard is for the resource compiler, which has no #pragma once.
#pragma once
#ifndef KV_WINDOWS_H
#define KV_WINDOWS_H
#ifdef RC_INVOKED
#include "ui/winuser.h"
#else
#include "win32/types.h"
#include "win32/errors.h"
#include "win32/guid.h"
#include "win32/text.h"
#include "win32/memory.h"
#include "win32/rect.h"
#include "win32/debug.h"
#include "win32/registry.h"
#include "win32/kernel.h"
#include "win32/messages.h"
#include "wingdi.h"
#include "ui/winuser.h"
#ifndef WIN32_LEAN_AND_MEAN
#include "mmsystem.h"
#endif
#endif // RC_INVOKED
#endif // KV_WINDOWS_H
