// Definitions of the identifiers Scoutlink uses.
#include "initguid.h"
#include "dshow.h"
