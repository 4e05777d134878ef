// A small module for the loader tests.
#include <windows.h>

extern "C" KV_EXPORT int KvProbeAnswer() {
    return 42;
}
extern "C" KV_EXPORT HMODULE KvProbeSelf() {
    return KvModuleFromAddress(reinterpret_cast<const void*>(&KvProbeAnswer));
}
