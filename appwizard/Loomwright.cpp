// Library entry of the application wizard module: registers the wizard with
// the host when the module is loaded.
#include "Debug.h"
#include "LoomwrightAw.h"

static BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        TraceOutput("Loomwright.AWX Initializing!\n");
        RegisterWizard(&Loomwrightaw);
    } else if (reason == DLL_PROCESS_DETACH) {
        TraceOutput("Loomwright.AWX Terminating!\n");
    }
    return TRUE;
}

KV_WIZARD_LIBRARY_ENTRY(DllMain)
