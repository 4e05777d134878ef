// The SDK base classes for writing filters, with everything they stand on:
// Win32, COM, the media interfaces and identifiers. A filter module includes
// this (and initguid.h in the one file that defines its identifiers) and
// links the static library strmbase.
#pragma once
#include "windows.h"
#include "objbase.h"
#include "olectl.h"
#include "dshow.h"
#include "wxdebug.h"
#include "baseclasses/combase.h"
#include "baseclasses/wxutil.h"
#include "baseclasses/reftime.h"
#include "baseclasses/mtype.h"
#include "baseclasses/dllsetup.h"
#include "baseclasses/amfilter.h"
#include "baseclasses/allocator.h"
#include "baseclasses/ctlutil.h"
#include "baseclasses/source.h"
