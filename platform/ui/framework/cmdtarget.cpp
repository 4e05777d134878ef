// Message-map lookup: the class's own table first, then its bases'.
#include "afxwin.h"

// The root map has no base and an empty table, so every lookup walk ends here.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Walks from the most derived map through its bases; each table ends at the entry with a null
// thunk. Other messages match on the message alone. WM_COMMAND also needs the notification code
// and an id within nID..nLastID.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->nMessage != message) continue;
            if (message != WM_COMMAND) return e;
            if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    // Only the low 16 bits of the code are compared. The handler receives wParam packed the way
    // WM_COMMAND packs it: id in the low word, code in the high word.
    const AFX_MSGMAP_ENTRY* e =
        FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode) & 0xFFFF, nID);
    if (!e) return FALSE;
    e->thunk(this, MAKEWPARAM(nID, nCode), 0);
    return TRUE;
}
