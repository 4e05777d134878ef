// Defines the interface identifiers the runtime's own objects answer to.
#include <initguid.h>

#include "objbase.h"
