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
    // Registered once so that handing it back to SelectObject is recognised.
    static Bitmap* stock = [] {
        auto* b = new Bitmap;
        b->width = b->rows = 1;
        b->header.biSize = sizeof(BITMAPINFOHEADER);
        b->header.biWidth = b->header.biHeight = 1;
        b->header.biPlanes = b->header.biBitCount = 1;
        track(b);
        return b;
    }();
    return *stock;
}

void releaseSelection(Surface& surface) {
    Bitmap* old = surface.bitmap;
    surface.bitmap = nullptr;
    if (!old) return;
    old->selectedInto = nullptr;
    if (old->deletePending) destroy(old);
}

} // namespace kvgdi
