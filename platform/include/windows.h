// Umbrella header of the Win32 stand-in: base types, status codes,
// identifiers, text, debug output, registry, kernel services and messages.
#pragma once
#include "win32/types.h"
#include "win32/errors.h"
#include "win32/guid.h"
#include "win32/text.h"
#include "win32/debug.h"
#include "win32/registry.h"
#include "win32/kernel.h"
#include "win32/messages.h"
#include "wingdi.h"
