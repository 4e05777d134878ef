// Core of the class library: CObject, CString, diagnostics.
#pragma once
#include "ui/afxbase.h"
