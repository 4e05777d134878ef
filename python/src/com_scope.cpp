#include "com_scope.h"

#include <objbase.h>

namespace kelvane {

namespace {

struct Apartment {
    bool joined = false;
    ~Apartment() {
        if (joined) CoUninitialize();
    }
};

thread_local Apartment t_apartment;

} // namespace

void enterApartment() {
    if (t_apartment.joined) return;
    // Objects are called directly whatever the model; the free-threaded one
    // lets a graph made on one thread be iterated on another.
    t_apartment.joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

} // namespace kelvane
