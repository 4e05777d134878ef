// The data layout the resource compiler (kvrc) emits. Every generated source
// defines one KvResourceTable and registers it for the module it is linked
// into while the module loads (and removes it when the module unloads).
// Dialogs and menus are kept as plain structures rather than the binary
// templates of Win32: the framework is their only reader.
#pragma once

extern "C" {

struct KvResource {
    unsigned typeNumber;  // RT_... or a number; 0 when typeName is used
    const char* typeName; // upper-case text type ("TEMPLATE"), or null
    unsigned idNumber;    // 0 when idName is used
    const char* idName;   // upper-case text name ("NEWPROJ.INF"), or null
    unsigned short language;
    const void* data;
    unsigned long size;
};

struct KvResourceTable {
    unsigned version; // KV_RESOURCE_TABLE_VERSION
    const KvResource* entries;
    unsigned count;
};
#define KV_RESOURCE_TABLE_VERSION 1

// Called by generated sources only.
void KvRegisterResources(const KvResourceTable* table);
void KvUnregisterResources(const KvResourceTable* table);

struct KvDialogItemData {
    const char*
        className;    // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or other
    const char* text; // caption; for icon controls the icon's name ("#128" for a number)
    int id;
    unsigned long style;
    unsigned long exStyle;
    short x, y, cx, cy; // dialog units
};

struct KvDialogData {
    unsigned long style;
    unsigned long exStyle;
    short x, y, cx, cy; // dialog units
    const char* caption;
    unsigned short pointSize; // 0: no FONT statement
    unsigned short weight;
    unsigned char italic;
    const char* fontName;
    const char* menuName; // MENU by name, or null
    unsigned menuId;      // MENU by number, or 0
    const char* className;
    const KvDialogItemData* items;
    unsigned itemCount;
    unsigned char extended; // DIALOGEX
};

// A menu in the order of the script: each item carries MF_POPUP when the
// items after it (up to one with MF_END) form its pop-up; MF_END marks the
// last item of each level.
struct KvMenuItemData {
    const char* text; // null for separators
    unsigned id;
    unsigned flags; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HELP,
                    // MF_MENUBARBREAK, MF_MENUBREAK, MF_END
};

struct KvMenuData {
    const KvMenuItemData* items;
    unsigned count;
};
}
