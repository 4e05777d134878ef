// Definitions of the media identifiers, exported for programs that create
// graphs without linking the base classes.
#include "initguid.h"
#include "dshow.h"
#include "qedit.h"
#include "media/device_catalog.h"
