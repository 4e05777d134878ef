// Source of the precompiled header.
#include "StdAfx.h"
