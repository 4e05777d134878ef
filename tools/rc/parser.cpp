/*
 * A recursive-descent parser turns the preprocessed tokens into resources. run reads statements
 * until the tokens end. Each statement picks a kind from its type keyword and fills a Resource
 * with a dialog model, a flat menu list, raw bytes or version text. add refuses a second resource
 * with the same type, name and language. Numbers go through a small expression grammar with |, &,
 * +, -, *, / and unary operators. A LANGUAGE statement sets the language of every resource after
 * it. Errors throw RcError at the current token's location.
 */
#include "parser.h"

#include "arithmetic.h"

// The header is read with RC_INVOKED defined, as main defines it for the scripts too.
#define RC_INVOKED 1
#include "ui/winuser.h"

#include <cctype>
#include <map>
#include <strings.h>

namespace kvrc {

namespace {

// The cast to unsigned char keeps toupper away from negative char values, which are undefined for
// it.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Control statements that take a text first, with their class and style.
struct TextControl {
    const char* keyword;
    const char* className;
    uint32_t style;
};
// control or-s each style here into WS_CHILD | WS_VISIBLE. Radio buttons and group boxes get no
// tab stop.
const TextControl kTextControls[] = {
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON},
    {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP},
    {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX},
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP},
};
// Control statements that start with the id.
const TextControl kIdControls[] = {
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER},
    {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP},
    {"SCROLLBAR", "SCROLLBAR", SBS_HORZ},
};
// These flags are accepted wherever a resource allows them and then ignored.
const char* const kMemoryFlags[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",     "IMPURE",
                                    "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};
// Blocks we read past: editor data and resources no caller uses.
const char* const kSkippedTypes[] = {"TEXTINCLUDE", "DESIGNINFO", "ACCELERATORS",
                                     "DLGINIT",     "TOOLBAR",    "AFX_DIALOG_LAYOUT"};

class Parser {
public:
    Parser(const std::vector<Token>& tokens, const FileReader& readFile)
        : m_tokens(tokens), m_readFile(readFile) {}

    std::vector<Resource> run() {
        while (!atEnd())
            statement();
        // The list is moved out, so a parser yields its resources only once.
        return std::move(m_resources);
    }

private:
    // --- token access -------------------------------------------------
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    const Token& peek() const {
        // Reading past the last token becomes a script error rather than an out-of-range access.
        if (atEnd()) fail("unexpected end of script");
        return m_tokens[m_pos];
    }
    const Token& next() {
        const Token& t = peek();
        ++m_pos;
        return t;
    }
    Location here() const {
        // Past the end, the last token's location is used, so "unexpected end" points at the
        // script's final line.
        if (!m_tokens.empty()) return atEnd() ? m_tokens.back().where : m_tokens[m_pos].where;
        return Location{};
    }
    [[noreturn]] void fail(const std::string& message) const { throw RcError(here(), message); }
    bool peekKeyword(const char* k) const { return !atEnd() && m_tokens[m_pos].isKeyword(k); }
    bool acceptKeyword(const char* k) {
        // The comma operator advances past the token and yields true.
        if (peekKeyword(k)) return ++m_pos, true;
        return false;
    }
    bool acceptPunct(const char* p) {
        if (!atEnd() && m_tokens[m_pos].kind == TokenKind::Punct && m_tokens[m_pos].text == p)
            return ++m_pos, true;
        return false;
    }
    void acceptComma() { acceptPunct(","); }
    bool peekBegin() const {
        // BEGIN/END and braces are interchangeable everywhere a block opens or closes.
        return !atEnd() && (m_tokens[m_pos].isKeyword("BEGIN") || m_tokens[m_pos].is("{"));
    }
    bool peekEnd() const {
        return !atEnd() && (m_tokens[m_pos].isKeyword("END") || m_tokens[m_pos].is("}"));
    }
    void expectBegin() {
        if (!peekBegin()) fail("expected BEGIN, found '" + peek().text + "'");
        ++m_pos;
    }
    bool peekString() const { return !atEnd() && m_tokens[m_pos].kind == TokenKind::String; }
    // Adjacent literals form one string.
    std::string string() {
        if (!peekString()) fail("expected a string, found '" + peek().text + "'");
        std::string s;
        while (peekString())
            s += next().text;
        return s;
    }
    // These are the tokens that can open an expression; name() uses this to tell a numeric name
    // from a bare word.
    bool peekNumberStart() const {
        if (atEnd()) return false;
        const Token& t = m_tokens[m_pos];
        return t.kind == TokenKind::Number || t.is("(") || t.is("-") || t.is("~") || t.is("+") ||
               t.isKeyword("NOT");
    }

    // --- expressions --------------------------------------------------
    int64_t primary() {
        // Each primary holds one nesting level, so long runs such as "((((1))))" or "- - - -1"
        // stop at kMaxNesting instead of exhausting the stack.
        NestingLevel level(m_depth, here());
        if (acceptPunct("(")) {
            int64_t v = expression();
            if (!acceptPunct(")")) fail("missing ')'");
            return v;
        }
        // negate wraps, so negating INT64_MIN gives INT64_MIN instead of undefined behaviour.
        if (acceptPunct("-")) return negate(primary());
        if (acceptPunct("~")) return ~primary();
        if (acceptPunct("+")) return primary();
        const Token& t = next();
        if (t.kind == TokenKind::Number) return static_cast<int64_t>(t.number);
        // A name left in the tokens is one the preprocessor had no definition for.
        if (t.kind == TokenKind::Name) fail("undefined symbol '" + t.text + "'");
        // Steps back so the error's location is the offending token.
        --m_pos;
        fail("expected a number, found '" + t.text + "'");
    }
    // Left-associative runs of either of two operators.
    int64_t chain(const char* op1, const char* op2, int64_t (Parser::*operand)()) {
        // Operators fold from the left: "10-3-2" gives (10-3)-2 = 5, not 9.
        int64_t v = (this->*operand)();
        while (!atEnd() && (peek().is(op1) || peek().is(op2))) {
            Location where = here();
            // The operator's first character selects the arithmetic.
            char op = next().text[0];
            v = arithmetic(op, v, (this->*operand)(), where);
        }
        return v;
    }
    int64_t product() { return chain("*", "/", &Parser::primary); }
    int64_t sum() { return chain("+", "-", &Parser::product); }
    // Precedence from lowest: |, then &, then + and -, then * and /. So "1|2&3" is 1|(2&3) = 3.
    int64_t andExpression() {
        int64_t v = sum();
        while (acceptPunct("&"))
            v &= sum();
        return v;
    }
    int64_t expression() {
        int64_t v = andExpression();
        while (acceptPunct("|"))
            v |= andExpression();
        return v;
    }
    int number() { return static_cast<int>(expression()); }
    // A number that must fit the field of the generated data it goes into.
    int bounded(int64_t low, int64_t high, const char* what) {
        // The location is taken first so that a range error points at the start of the expression.
        Location where = here();
        int64_t v = expression();
        if (v < low || v > high) throw RcError(where, std::string(what) + " out of range");
        return static_cast<int>(v);
    }
    // Dialog units go into `short` fields.
    int coordinate() { return bounded(INT16_MIN, INT16_MAX, "dialog coordinate"); }
    // Style terms are or-ed into the default; "NOT x" clears x.
    uint32_t style(uint32_t initial) {
        // Terms are and-expressions, so '|' separates terms here and "NOT" may follow it. For
        // example, starting from WS_CHILD|WS_VISIBLE, "NOT WS_VISIBLE | WS_BORDER" gives
        // WS_CHILD|WS_BORDER.
        uint32_t value = initial;
        do {
            if (acceptKeyword("NOT"))
                value &= ~static_cast<uint32_t>(andExpression());
            else
                value |= static_cast<uint32_t>(andExpression());
        } while (acceptPunct("|"));
        return value;
    }

    // --- names ---------------------------------------------------------
    ResName name() {
        ResName n;
        // A quoted name and a bare word both become upper-case text, so "icon1" and ICON1 are the
        // same name. A number must fit 16 bits.
        if (peekString()) {
            n.numeric = false;
            n.text = upper(string());
        } else if (peekNumberStart()) {
            int64_t v = expression();
            if (v < 0 || v > 0xFFFF) fail("resource number out of range");
            n.number = static_cast<unsigned>(v);
        } else if (peek().kind == TokenKind::Name) {
            n.numeric = false;
            n.text = upper(next().text);
        } else {
            fail("expected a resource name, found '" + peek().text + "'");
        }
        return n;
    }
    void skipMemoryFlags() {
        // Flags may come in any order and repeat; the loop ends after a pass that accepts none.
        for (bool again = true; again;) {
            again = false;
            for (const char* flag : kMemoryFlags)
                if (acceptKeyword(flag)) again = true;
        }
    }
    // Skips everything up to the first BEGIN, then counts BEGIN and END until they balance. The
    // last END is consumed, and running out of tokens fails through peek.
    void skipBlock() {
        while (!peekBegin())
            next();
        int depth = 0;
        do {
            if (peekBegin())
                ++depth;
            else if (peekEnd())
                --depth;
            next();
        } while (depth > 0);
    }
    uint16_t languageStatement() {
        int primaryLang = number();
        acceptComma();
        int sub = number();
        // The sublanguage goes above bit 10: primary 0x09 with sub 0x01 gives 0x0409.
        return static_cast<uint16_t>((sub << 10) | primaryLang);
    }

    // The same type and name in another language is allowed. The message shows only the name.
    void add(Resource r) {
        for (const Resource& other : m_resources)
            if (other.type == r.type && other.name == r.name && other.language == r.language)
                throw RcError(r.where,
                              "duplicate resource " +
                                  (r.name.numeric ? std::to_string(r.name.number) : r.name.text));
        m_resources.push_back(std::move(r));
    }

    // --- statements ----------------------------------------------------
    void statement() {
        // A top-level LANGUAGE lasts until the next one; blocks that read their own LANGUAGE
        // change only their resource.
        if (acceptKeyword("LANGUAGE")) {
            m_language = languageStatement();
            return;
        }
        // A STRINGTABLE has no name of its own; each of its entries becomes a resource.
        if (acceptKeyword("STRINGTABLE")) return stringTable();
        Location where = here();
        Resource r;
        r.name = name();
        r.where = where;
        r.language = m_language;
        if (atEnd()) fail("resource without a type");
        const Token& typeToken = peek();
        // Only a bare word can be a type keyword. Otherwise type stays empty and typeName reads
        // the type as a name, such as a number.
        std::string type = typeToken.kind == TokenKind::Name ? upper(typeToken.text) : "";
        // Skipped blocks add nothing, so they can never clash as duplicates.
        for (const char* skipped : kSkippedTypes)
            if (type == skipped) return skipBlock();
        if (type == "DIALOG" || type == "DIALOGEX") {
            next();
            r.type.number = RT_DIALOG;
            // A LANGUAGE statement inside the dialog overwrites r.language through the reference.
            r.dialog = dialog(type == "DIALOGEX", r.language);
        } else if (type == "MENU") {
            next();
            r.type.number = RT_MENU;
            skipMemoryFlags();
            std::vector<MenuItem> items;
            menuItems(items);
            r.menu = std::move(items);
        } else if (type == "MENUEX") {
            fail("MENUEX not supported");
        } else if (type == "VERSIONINFO") {
            next();
            r.type.number = RT_VERSION;
            versionInfo(r.bytes);
        } else {
            // typeName consumes the type token itself.
            r.type = typeName(type);
            skipMemoryFlags();
            rawData(r);
        }
        add(std::move(r));
    }

    // Known keywords map to their predefined numbers, and ICON and CURSOR map to the group types.
    // Any other word becomes a text type, such as "MYDATA".
    ResName typeName(const std::string& keyword) {
        static const std::map<std::string, unsigned> known = {{"ICON", RT_GROUP_ICON},
                                                              {"CURSOR", RT_GROUP_CURSOR},
                                                              {"BITMAP", RT_BITMAP},
                                                              {"RCDATA", RT_RCDATA},
                                                              {"HTML", RT_HTML},
                                                              {"FONT", RT_FONT},
                                                              {"MESSAGETABLE", RT_MESSAGETABLE}};
        if (!keyword.empty()) {
            next();
            auto k = known.find(keyword);
            if (k != known.end()) return ResName{true, k->second, ""};
            return ResName{false, 0, keyword};
        }
        return name();
    }

    // A string names a file whose whole contents become the bytes. Otherwise a block follows:
    // strings add their bytes without a terminator, and each number adds 2 little-endian bytes, or
    // 4 when its first token ends in L. For example, 0x1234 gives 34 12 and 5L gives 05 00 00 00.
    void rawData(Resource& r) {
        if (peekString()) {
            Location where = here();
            r.bytes = m_readFile(string(), where);
            if (r.type.numeric && r.type.number == RT_GROUP_ICON) checkIcon(r.bytes, where);
            return;
        }
        expectBegin();
        while (!peekEnd()) {
            if (peekString()) {
                std::string s = string();
                r.bytes.insert(r.bytes.end(), s.begin(), s.end());
            } else {
                const Token& t = peek();
                // Only the first token of the expression is checked, so "(5L)" starts with '(' and
                // gives two bytes.
                bool dword = !t.text.empty() && (t.text.back() == 'L' || t.text.back() == 'l');
                uint32_t v = static_cast<uint32_t>(expression());
                for (int b = 0; b < (dword ? 4 : 2); ++b)
                    r.bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
            acceptComma();
        }
        // Consumes the END or '}' that stopped the loop.
        next();
    }

    // The bytes must start with reserved 0 and type 1 and hold a non-zero count of 16-byte
    // directory entries after the 6-byte header. A count of 2 needs at least 38 bytes.
    static void checkIcon(const std::vector<uint8_t>& bytes, const Location& where) {
        if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0 ||
            (bytes[4] == 0 && bytes[5] == 0))
            throw RcError(where, "not an icon file");
        // The count is little-endian: bytes 03 01 give 259.
        size_t count = bytes[4] | (bytes[5] << 8);
        if (bytes.size() < 6 + 16 * count) throw RcError(where, "truncated icon file");
    }

    // Options before BEGIN apply only to this table. Each entry becomes its own RT_STRING resource
    // named by its id, so an id repeated in the same language is a duplicate even across tables.
    void stringTable() {
        uint16_t language = m_language;
        while (!peekBegin()) {
            if (acceptKeyword("LANGUAGE"))
                language = languageStatement();
            else if (acceptKeyword("CHARACTERISTICS") || acceptKeyword("VERSION"))
                number();
            else {
                size_t before = m_pos;
                skipMemoryFlags();
                // If no memory flag was consumed, the loop would never advance, so an unknown word
                // fails here.
                if (before == m_pos) fail("unexpected '" + peek().text + "' in STRINGTABLE");
            }
        }
        expectBegin();
        while (!peekEnd()) {
            Resource r;
            r.where = here();
            r.language = language;
            r.type.number = RT_STRING;
            // The id must fit the 16-bit resource name.
            int id = number();
            if (id < 0 || id > 0xFFFF) fail("string id out of range");
            r.name.number = static_cast<unsigned>(id);
            acceptComma();
            std::string text = string();
            // The text is stored without a terminator.
            r.bytes.assign(text.begin(), text.end());
            add(std::move(r));
        }
        next();
    }

    // The dialog reads four coordinates, then option statements up to BEGIN, then one control per
    // line up to END.
    Dialog dialog(bool extended, uint16_t& language) {
        Dialog d;
        d.extended = extended;
        skipMemoryFlags();
        d.x = coordinate(), acceptComma();
        d.y = coordinate(), acceptComma();
        d.cx = coordinate(), acceptComma();
        d.cy = coordinate();
        // The help id of a DIALOGEX is read and dropped.
        if (extended && acceptPunct(",")) number(); // help id
        bool styled = false;
        uint32_t captionBit = 0, fontBit = 0;
        while (!peekBegin()) {
            if (acceptKeyword("STYLE"))
                d.style = style(0), styled = true;
            else if (acceptKeyword("EXSTYLE"))
                d.exStyle = style(0);
            else if (acceptKeyword("CAPTION"))
                d.caption = string(), captionBit = WS_CAPTION;
            else if (acceptKeyword("FONT")) {
                // The size, weight and italic flag are bounded to the unsigned widths of the
                // generated fields; the character set is read and dropped.
                d.pointSize = bounded(0, UINT16_MAX, "font size");
                acceptComma();
                d.fontName = string();
                fontBit = DS_SETFONT;
                if (acceptPunct(",")) d.weight = bounded(0, UINT16_MAX, "font weight");
                if (acceptPunct(",")) d.italic = bounded(0, UINT8_MAX, "font italic flag");
                if (acceptPunct(",")) number(); // character set
            } else if (acceptKeyword("MENU"))
                d.menu = name();
            else if (acceptKeyword("CLASS"))
                d.className = peekString() ? string() : next().text;
            else if (acceptKeyword("LANGUAGE"))
                language = languageStatement();
            else if (acceptKeyword("CHARACTERISTICS") || acceptKeyword("VERSION"))
                number();
            else
                fail("unexpected '" + peek().text + "' in DIALOG");
        }
        // With no STYLE statement, the default applies. CAPTION and FONT add their bits either
        // way, so "STYLE WS_CHILD" with a CAPTION gives WS_CHILD|WS_CAPTION.
        if (!styled) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        d.style |= captionBit | fontBit;
        expectBegin();
        while (!peekEnd())
            d.items.push_back(control(extended));
        next();
        return d;
    }

    void geometry(DialogItem& item) {
        item.x = coordinate(), acceptComma();
        item.y = coordinate(), acceptComma();
        item.cx = coordinate(), acceptComma();
        item.cy = coordinate();
    }
    // ", style [, exstyle [, helpid]]" after the geometry.
    void trailingStyles(DialogItem& item, bool extended) {
        // The style is or-ed into the control's default, while the extended style starts from 0. A
        // help id is allowed only in DIALOGEX.
        if (acceptPunct(",")) item.style = style(item.style);
        if (acceptPunct(",")) item.exStyle = style(0);
        if (extended && acceptPunct(",")) number();
    }
    // A control's text: a string, or (icons) a resource name.
    std::string controlText() {
        if (peekString()) return string();
        ResName n = name();
        // A numeric name becomes "#" plus its number, so 101 gives "#101".
        return n.numeric ? "#" + std::to_string(n.number) : n.text;
    }

    DialogItem control(bool extended) {
        // The keyword is compared upper-case, so "ltext" works too.
        const Token& keywordToken = next();
        std::string keyword = upper(keywordToken.text);
        DialogItem item;
        const uint32_t base = WS_CHILD | WS_VISIBLE;
        for (const TextControl& c : kTextControls)
            if (keyword == c.keyword) {
                item.className = c.className;
                item.style = base | c.style;
                item.text = string();
                acceptComma();
                item.id = number();
                acceptComma();
                geometry(item);
                trailingStyles(item, extended);
                return item;
            }
        for (const TextControl& c : kIdControls)
            if (keyword == c.keyword) {
                item.className = c.className;
                item.style = base | c.style;
                item.id = number();
                acceptComma();
                geometry(item);
                trailingStyles(item, extended);
                return item;
            }
        // For an ICON control, x and y are required; width, height and the trailing styles are
        // optional together.
        if (keyword == "ICON") {
            item.className = "STATIC";
            item.style = base | SS_ICON;
            item.text = controlText();
            acceptComma();
            item.id = number();
            acceptComma();
            item.x = coordinate(), acceptComma();
            item.y = coordinate();
            if (acceptPunct(",")) {
                item.cx = coordinate(), acceptComma();
                item.cy = coordinate();
                trailingStyles(item, extended);
            }
            return item;
        }
        if (keyword == "CONTROL") {
            item.text = controlText();
            acceptComma();
            item.id = number();
            acceptComma();
            // The class may be quoted or bare. Standard classes are written upper-case ("Button"
            // gives "BUTTON"); any other class keeps its spelling.
            item.className = peekString() ? string() : next().text;
            static const char* const standard[] = {"BUTTON",  "EDIT",     "STATIC",
                                                   "LISTBOX", "COMBOBOX", "SCROLLBAR"};
            for (const char* s : standard)
                if (strcasecmp(item.className.c_str(), s) == 0) item.className = s;
            acceptComma();
            // CONTROL starts from WS_CHILD|WS_VISIBLE alone, with no class default.
            item.style = style(base);
            acceptComma();
            geometry(item);
            if (acceptPunct(",")) item.exStyle = style(0);
            if (extended && acceptPunct(",")) number();
            return item;
        }
        // Steps back so the error's location is the unknown keyword.
        --m_pos;
        fail("unknown control '" + keywordToken.text + "'");
    }

    // Commas between options are optional, and options may come in any order. INACTIVE sets
    // MF_DISABLED.
    unsigned menuOptions() {
        static const std::pair<const char*, unsigned> options[] = {
            {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
            {"CHECKED", MF_CHECKED},     {"MENUBARBREAK", MF_MENUBARBREAK},
            {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};
        unsigned flags = 0;
        for (bool again = true; again;) {
            again = false;
            acceptComma();
            for (const auto& [word, bit] : options)
                if (acceptKeyword(word)) flags |= bit, again = true;
        }
        return flags;
    }

    // Flattens nested menus into one list in reading order, with each popup's entry followed by
    // its children. The last item of every level gets MF_END. For example, POPUP "File" holding
    // Open and Exit gives [File POPUP|END, Open, Exit END].
    void menuItems(std::vector<MenuItem>& out) {
        NestingLevel level(m_depth, here());
        expectBegin();
        size_t lastOfLevel = SIZE_MAX;
        while (!peekEnd()) {
            // Set as each item starts, so for a popup it holds the popup's own entry, not its last
            // child.
            lastOfLevel = out.size();
            if (acceptKeyword("MENUITEM")) {
                MenuItem item;
                if (acceptKeyword("SEPARATOR")) {
                    item.flags = MF_SEPARATOR;
                } else {
                    item.text = string();
                    acceptComma();
                    item.id = static_cast<unsigned>(number());
                    item.flags = menuOptions();
                }
                out.push_back(std::move(item));
            } else if (peekKeyword("POPUP")) {
                Location popupAt = here();
                next();
                MenuItem item;
                item.text = string();
                item.flags = MF_POPUP | menuOptions();
                out.push_back(std::move(item));
                size_t before = out.size();
                menuItems(out);
                // Nothing added means the nested block was empty; before - 1 is the popup's own
                // entry.
                if (out.size() == before)
                    throw RcError(popupAt, "empty POPUP \"" + *out[before - 1].text + "\"");
            } else {
                fail("expected MENUITEM or POPUP, found '" + peek().text + "'");
            }
        }
        next();
        // SIZE_MAX means an empty BEGIN END, which marks nothing.
        if (lastOfLevel != SIZE_MAX) out[lastOfLevel].flags |= MF_END;
    }

    // The fixed statements before BEGIN become lines such as "FILEVERSION=1,2,0,7". The blocks are
    // then appended as path=value lines, and the text becomes the resource bytes.
    void versionInfo(std::vector<uint8_t>& bytes) {
        std::string text;
        while (!peekBegin()) {
            std::string key = upper(next().text);
            std::string value;
            do {
                if (!value.empty()) value += ",";
                // Each value is printed as an unsigned 32-bit decimal, so -1 gives 4294967295.
                value += std::to_string(static_cast<uint32_t>(expression()));
            } while (acceptPunct(","));
            text += key + "=" + value + "\n";
        }
        versionBlock("", text);
        bytes.assign(text.begin(), text.end());
    }
    void versionBlock(const std::string& prefix, std::string& text) {
        NestingLevel level(m_depth, here());
        expectBegin();
        while (!peekEnd()) {
            if (acceptKeyword("BLOCK")) {
                std::string block = string();
                // Block names build a path: VALUE "Translation", 0x409, 1200 inside BLOCK
                // "VarFileInfo" gives "VarFileInfo/Translation=0x0409,0x04b0".
                versionBlock(prefix + block + "/", text);
            } else if (acceptKeyword("VALUE")) {
                std::string key = string();
                std::string value;
                bool firstValue = true;
                while (acceptPunct(",")) {
                    std::string part;
                    if (peekString()) {
                        part = string();
                        // A string stops at its first NUL, so "1.0\0" gives "1.0".
                        part = part.substr(0, part.find('\0'));
                    } else {
                        char hex[16];
                        // Numbers print as hex with at least four digits; larger values such as
                        // 0x12345 keep all their digits.
                        snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(expression()));
                        part = hex;
                    }
                    value += (firstValue ? "" : ",") + part;
                    firstValue = false;
                }
                text += prefix + key + "=" + value + "\n";
            } else {
                fail("expected BLOCK or VALUE, found '" + peek().text + "'");
            }
        }
        next();
    }

    // These are references, so the tokens and reader must outlive the parser.
    const std::vector<Token>& m_tokens;
    const FileReader& m_readFile;
    size_t m_pos = 0;
    uint16_t m_language = 0;
    // The expression, menu and version-block guards all share this one counter, so they share one
    // bound.
    int m_depth = 0;
    std::vector<Resource> m_resources;
};

} // namespace

// The temporary parser lives only for this call, so the references it holds stay valid.
std::vector<Resource> parseScript(const std::vector<Token>& tokens, const FileReader& readFile) {
    return Parser(tokens, readFile).run();
}

} // namespace kvrc
