// Extension, common-control and date-control classes: nothing beyond the
// window classes is needed by code built on the framework.
#pragma once
#include "afxwin.h"
