// A loadable module that is not an in-process server: no DllGetClassObject.
#include <windows.h>

extern "C" KV_EXPORT int KvNotAServer() {
    return 1;
}
