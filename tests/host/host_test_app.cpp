// The application object a test program needs for the dialogs' resources.
#include "StdAfx.h"

CWinApp theTestApp("host tests");
