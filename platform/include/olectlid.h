// Property-page identifiers (IID_IPropertyPage and friends).
#pragma once
#include "ocidl.h"
