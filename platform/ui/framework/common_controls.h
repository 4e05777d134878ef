// The trackbar and up-down controls of dialog templates, and the messages
// every control answers by default (text, check state, trackbar and up-down
// positions), so programs can drive controls with SendMessage alone.
#pragma once
#include <QWidget>

#include "afxwin.h"
#include "ui/resource_data.h"

namespace kvui {

// Null when the class is neither control.
QWidget* createCommonControl(QWidget* parent, const KvDialogItemData& item);
// Links an up-down control with UDS_AUTOBUDDY to the control before it, once
// the builder gave it a handle.
void controlRegistered(QWidget* control, const KvDialogItemData& item, HWND dialog);
// The default handling of a message to a window; 0 when it has none.
LRESULT defaultControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace kvui
