// Common dialogs of the class library.
#pragma once
#include "afxwin.h"
#include "ui/filedialog.h"
