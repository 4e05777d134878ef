// Included before headers that DEFINE_GUID identifiers, it makes those
// headers define the identifiers instead of declaring them.
#ifndef INITGUID
#define INITGUID
#endif
#include "win32/guid.h"
#undef DEFINE_GUID
#define DEFINE_GUID KV_DEFINE_GUID
