// OLE automation support of the class library: the COM runtime headers.
#pragma once
#include "afxwin.h"
#include "ole2.h"
#include "oleauto.h"
