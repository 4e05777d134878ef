// The all-zero identifier, defined once for the whole process.
#include "win32/guid.h"

extern "C" const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
