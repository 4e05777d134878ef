// Templates are resources of type "TEMPLATE" in a wizard module.
#pragma once
#include "windows.h"

namespace kvwizard {
// The bytes of template `name` in `module`; null and size 0 when the module
// has no such template.
LPCSTR loadTemplateResource(HMODULE module, LPCSTR name, DWORD& size);
} // namespace kvwizard
