// Menu items found by command in the menu tree a window shows.
#pragma once
#include "ui/testing.h"

namespace kvtest {
// The command item (not a popup, not a separator) with this id anywhere in
// the tree, or null. Points into `bar`, which must outlive it.
inline const kvui::test::MenuEntry* findMenuItem(const std::vector<kvui::test::MenuEntry>& bar,
                                                 UINT id) {
    for (const kvui::test::MenuEntry& e : bar) {
        if (!e.separator && e.children.empty() && e.id == id) return &e;
        if (const kvui::test::MenuEntry* found = findMenuItem(e.children, id)) return found;
    }
    return nullptr;
}
} // namespace kvtest
