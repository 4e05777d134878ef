/*
 * Looks up the resource of type "TEMPLATE" called `name` in the module, then loads and locks it;
 * any failure returns null and leaves size at 0.
 */
#include "template_resources.h"
#include "ui/resources.h"

namespace kvwizard {

LPCSTR loadTemplateResource(HMODULE module, LPCSTR name, DWORD& size) {
    size = 0;
    if (!module || !name) return nullptr;
    HRSRC resource = FindResourceA(module, name, "TEMPLATE");
    if (!resource) return nullptr;
    HGLOBAL data = LoadResource(module, resource);
    LPCSTR bytes = data ? static_cast<LPCSTR>(LockResource(data)) : nullptr;
    if (!bytes) return nullptr;
    size = SizeofResource(module, resource);
    return bytes;
}

} // namespace kvwizard
