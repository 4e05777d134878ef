#pragma once
#include "windows.h"
#include "com/unknwn.h"
#include "com/objidl.h"
#include "com/oleauto.h"
#include "com/ocidl.h"
#include "com/oaidl.h"
#include "com/combase.h"
