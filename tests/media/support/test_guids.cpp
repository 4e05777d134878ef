// Definitions of the test filters' identifiers.
#include "initguid.h"
#include "test_filters.h"
#include "../module/test_module_ids.h"
