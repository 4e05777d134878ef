// OLE control declarations: property pages (ocidl.h) and the status codes of
// module self-registration.
#pragma once
#include "objbase.h"
#include "olectlid.h"

#define SELFREG_E_FIRST MAKE_SCODE(SEVERITY_ERROR, FACILITY_ITF, 0x0200)
#define SELFREG_E_TYPELIB (SELFREG_E_FIRST + 0)
#define SELFREG_E_CLASS (SELFREG_E_FIRST + 1)
#define PERPROP_E_FIRST MAKE_SCODE(SEVERITY_ERROR, FACILITY_ITF, 0x0200)
#define PERPROP_E_NOPAGEAVAILABLE (PERPROP_E_FIRST + 0)
#define CTL_E_ILLEGALFUNCTIONCALL MAKE_SCODE(SEVERITY_ERROR, FACILITY_CONTROL, 5)
#ifndef FACILITY_CONTROL
#define FACILITY_CONTROL 10
#endif
