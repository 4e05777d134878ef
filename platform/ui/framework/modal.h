// Bookkeeping of modal dialogs, shared by CDialog, the property frame and
// the test hooks: which dialogs are showing, and the actions tests queued
// for the next one.
#pragma once
#include "afxwin.h"

namespace kvui {

// Called once a modal dialog shows and its loop is about to run: runs the
// oldest queued test action (queued, so it runs inside the dialog's loop).
void modalStarted(HWND dialog);
void modalEnded(HWND dialog);
HWND innermostModal();

} // namespace kvui
