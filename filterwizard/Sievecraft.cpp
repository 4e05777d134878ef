// Library entry of the filter wizard module: registers the wizard with the
// host when the module is loaded.
#include "SievecraftAw.h"

static BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) RegisterWizard(&Sievecraftaw);
    return TRUE;
}

KV_WIZARD_LIBRARY_ENTRY(DllMain)
