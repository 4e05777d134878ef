// stdafx.h : include file for standard system include files that are used
// frequently but changed rarely. A filter needs no class library: the
// Windows headers only.

#pragma once

#include <windows.h>
#include <windowsx.h>
