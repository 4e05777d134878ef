// The hooks tests install (ui/testing.h), as the dialogs consult them.
#pragma once
#include "ui/testing.h"

namespace kvui {

const test::FileDialogHook& fileDialogHook();
const std::function<int(const test::MessageBoxRequest&)>& messageBoxHook();

} // namespace kvui
