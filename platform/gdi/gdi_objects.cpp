#include "gdi_objects.h"

#include <unordered_set>

namespace kvgdi {
namespace {
std::unordered_set<const void*>& liveObjects() {
    static std::unordered_set<const void*> objects;
    return objects;
}
} // namespace

std::mutex& gdiLock() {
    static std::mutex lock;
    return lock;
}

void track(Object* object) {
    liveObjects().insert(object);
}

void destroy(Object* object) {
    liveObjects().erase(object);
    delete object;
}

Object* lookup(const void* handle, Kind kind) {
    if (!handle || !liveObjects().count(handle)) return nullptr;
    Object* object = static_cast<Object*>(const_cast<void*>(handle));
    if (object->kind != kind) return nullptr;
    if (kind == Kind::Bitmap && static_cast<Bitmap*>(object)->deletePending) return nullptr;
    return object;
}

Bitmap& stockBitmap() {
    // A static object rather than a heap one, so that nothing is left behind
    // when a module that holds this library is unloaded. Registered once so
    // that handing it back to SelectObject is recognised.
    static Bitmap stock;
    static const bool registered = [] {
        stock.width = stock.rows = 1;
        stock.header.biSize = sizeof(BITMAPINFOHEADER);
        stock.header.biWidth = stock.header.biHeight = 1;
        stock.header.biPlanes = stock.header.biBitCount = 1;
        track(&stock);
        return true;
    }();
    (void)registered;
    return stock;
}

void releaseSelection(Surface& surface) {
    Bitmap* old = surface.bitmap;
    surface.bitmap = nullptr;
    if (!old) return;
    old->selectedInto = nullptr;
    if (old->deletePending) destroy(old);
}

} // namespace kvgdi
