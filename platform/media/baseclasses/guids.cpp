// Definitions of the media identifiers for every user of the base classes.
#include "initguid.h"
#include "streams.h"
