// The video window: the UI layer's kv::VideoPresenter. A top-level window of
// its own by default; with an owner and the WS_CHILD style, a child of the
// owner's client area at the given rectangle. Frames from the streaming
// thread land in a latest-frame mailbox and a queued repaint; the streaming
// thread never waits for the UI thread. Calls from a thread other than the
// UI thread are applied on the UI thread's loop; their values are kept, so
// the getters answer at once.
#pragma once

namespace kvui {

// Installs the factory with the media layer (done by ensureApplication).
void installVideoWindowFactory();

} // namespace kvui
