// The registered window classes (window_classes.cpp).
#pragma once
#include "class_window.h"

namespace kvui {

// The class a CreateWindowEx names (text or atom), or null. Caller holds the
// queue lock.
std::shared_ptr<WindowClass> findClass(const void* name, bool wide, HINSTANCE instance);

} // namespace kvui
