// What a script declares, ready to be written out as C++ data.
#pragma once
#include "rc_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvrc {

// A resource name or type: a number, or an upper-case text.
struct ResName {
    bool numeric = true;
    unsigned number = 0;
    std::string text;
    bool operator==(const ResName& o) const {
        return numeric == o.numeric && (numeric ? number == o.number : text == o.text);
    }
};

struct DialogItem {
    std::string className;
    std::string text;
    int id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    int pointSize = 0, weight = 0, italic = 0;
    std::string fontName;
    std::optional<ResName> menu;
    std::string className;
    std::vector<DialogItem> items;
    bool extended = false;
};

struct MenuItem {
    std::optional<std::string> text; // none for separators
    unsigned id = 0;
    unsigned flags = 0;
};

struct Resource {
    ResName type;
    ResName name;
    uint16_t language = 0;
    Location where;
    std::vector<uint8_t> bytes; // raw resources
    std::optional<Dialog> dialog;
    std::optional<std::vector<MenuItem>> menu;
};

} // namespace kvrc
