// Filter sources include the base classes under this name.
#pragma once
#include "baseclasses/winutil.h"
