/*
 * Keeps the set of live object addresses that turns a handle back into an object, the lock callers
 * hold around it, the statically allocated stock objects, and the selection counting that lets a
 * deleted object outlive the surfaces still holding it. track adds an address, lookupAny refuses
 * anything absent from the set or already marked for deletion, and destroy removes it and then
 * frees it. deselect undoes one selection and frees a pending object at zero; releaseAll runs it
 * over every slot of a surface before that surface is destroyed.
 */
#include "gdi_objects.h"

#include <unordered_set>

namespace kvgdi {
namespace {
// A function-local static is constructed on its first call, so the set exists before any stock
// object registers into it.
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

Object* lookupAny(const void* handle) {
    if (!handle || !liveObjects().count(handle)) return nullptr;
    // The cast is made only after membership is confirmed, since a handle is the object's own
    // address.
    Object* object = static_cast<Object*>(const_cast<void*>(handle));
    // An object awaiting deletion is hidden, so its handle already reads as dead while a surface
    // still keeps it.
    return object->deletePending ? nullptr : object;
}

Object* lookup(const void* handle, Kind kind) {
    Object* object = lookupAny(handle);
    return object && object->kind == kind ? object : nullptr;
}

// Stock objects are static rather than heap ones, so that nothing is left
// behind when a module that holds this library is unloaded. Each is
// registered once so that handing it back to SelectObject is recognised.
Bitmap& stockBitmap() {
    static Bitmap stock;
    // The lambda runs only on the first call, so the stock bitmap is tracked exactly once.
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

Pen& stockPen(int index) {
    static Pen* pens = [] {
        static Pen all[] = {{PS_SOLID, 1, RGB(255, 255, 255), true},
                            {PS_SOLID, 1, RGB(0, 0, 0), true},
                            {PS_NULL, 1, RGB(0, 0, 0), true}};
        for (Pen& p : all)
            track(&p);
        return all;
    }();
    // Any index other than WHITE_PEN or NULL_PEN yields the black pen.
    return pens[index == WHITE_PEN ? 0 : index == NULL_PEN ? 2 : 1];
}

Brush& stockBrush(int index) {
    static Brush* brushes = [] {
        static Brush all[] = {
            {BS_SOLID, RGB(255, 255, 255), true}, {BS_SOLID, RGB(192, 192, 192), true},
            {BS_SOLID, RGB(128, 128, 128), true}, {BS_SOLID, RGB(64, 64, 64), true},
            {BS_SOLID, RGB(0, 0, 0), true},       {BS_NULL, RGB(0, 0, 0), true}};
        for (Brush& b : all)
            track(&b);
        return all;
    }();
    // Out-of-range indices fall back to white; for example NULL_BRUSH picks the last entry, the
    // BS_NULL one.
    return brushes[index >= WHITE_BRUSH && index <= NULL_BRUSH ? index : WHITE_BRUSH];
}

FontObject& stockFont() {
    static FontObject font(nullptr, true);
    static const bool registered = (track(&font), true);
    (void)registered;
    return font;
}

void deselect(Object* object) {
    if (!object) return;
    --object->selections;
    // Stock objects never reach here counted, because surfaces hold them as null.
    if (object->deletePending && object->selections == 0) destroy(object);
}

void releaseSelection(Surface& surface) {
    Bitmap* old = surface.bitmap;
    // The slot is cleared first because deselect may free the old bitmap.
    surface.bitmap = nullptr;
    if (!old) return;
    old->selectedInto = nullptr;
    deselect(old);
}

void releaseAll(Surface& surface) {
    releaseSelection(surface);
    deselect(surface.pen);
    deselect(surface.brush);
    deselect(surface.fontObject);
    surface.pen = nullptr;
    surface.brush = nullptr;
    surface.fontObject = nullptr;
}

} // namespace kvgdi
