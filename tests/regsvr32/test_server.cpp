// A registrable module for the regsvr32 tests: registration records the
// module's own path under HKEY_CLASSES_ROOT\KvRegsvrTest\Module and then a
// category entry under KvRegsvrTest\Category; unregistration removes the two
// in turn. KV_TEST_REGISTER_RESULT makes registration fail with the given
// code instead. KV_TEST_HALT_HALFWAY makes either stop between its two
// writes: it prints "halfway" and waits to be killed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void haltHalfwayWhenAsked() {
    if (!std::getenv("KV_TEST_HALT_HALFWAY")) return;
    std::printf("halfway\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
} // namespace

extern "C" KV_EXPORT HRESULT DllRegisterServer() {
    if (const char* forced = std::getenv("KV_TEST_REGISTER_RESULT"))
        return static_cast<HRESULT>(std::strtoul(forced, nullptr, 16));
    char path[MAX_PATH * 4];
    HMODULE self = KvModuleFromAddress(reinterpret_cast<const void*>(&DllRegisterServer));
    if (!GetModuleFileNameA(self, path, sizeof path)) return E_FAIL;
    LSTATUS status = RegSetValueA(HKEY_CLASSES_ROOT, "KvRegsvrTest\\Module", REG_SZ, path, 0);
    if (status == ERROR_SUCCESS) {
        haltHalfwayWhenAsked();
        status = RegSetValueA(HKEY_CLASSES_ROOT, "KvRegsvrTest\\Category", REG_SZ, "video", 0);
    }
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

extern "C" KV_EXPORT HRESULT DllUnregisterServer() {
    LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, "KvRegsvrTest\\Category");
    if (status == ERROR_SUCCESS) {
        haltHalfwayWhenAsked();
        status = RegDeleteTreeA(HKEY_CLASSES_ROOT, "KvRegsvrTest");
    }
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}
