// Apartments: one per thread, counted. Objects are always called directly
// (there is no marshalling), so the model only matters for the answer to a
// second initialisation with a different model.
#include "com_internal.h"

#include <atomic>

namespace {
struct Apartment {
    int inits = 0;
    DWORD model = COINIT_MULTITHREADED;
};
thread_local Apartment t_apartment;
std::atomic<int> g_liveApartments{0};

constexpr DWORD kKnownFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
} // namespace

bool kvcom::apartmentActive() {
    return t_apartment.inits > 0;
}

extern "C" HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coInit) {
    if (coInit & ~kKnownFlags) return E_INVALIDARG;
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    Apartment& apartment = t_apartment;
    if (apartment.inits > 0) {
        if (apartment.model != model) return RPC_E_CHANGED_MODE;
        ++apartment.inits;
        return S_FALSE;
    }
    apartment.inits = 1;
    apartment.model = model;
    ++g_liveApartments;
    return S_OK;
}

extern "C" HRESULT WINAPI CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

extern "C" void WINAPI CoUninitialize(void) {
    Apartment& apartment = t_apartment;
    if (apartment.inits == 0 || --apartment.inits > 0) return;
    kvcom::revokeClassObjectsOfThisThread();
    kvcom::revokeRunningObjectsOfThisThread();
    // The last apartment of the process lets go of modules nobody uses; a
    // module still holding objects stays, since unloading it would leave
    // those objects without code.
    if (--g_liveApartments == 0) kvcom::freeUnusedModules();
}
