/*
 * Turns a resource script and the files it includes into one token stream. Each physical line has
 * its comments stripped and its backslash continuations joined. A directive line then goes to
 * directive(); any other line that is active and comes from a script file rather than a header is
 * tokenized, has its object-like macros expanded, and is appended to m_out. directive() keeps a
 * per-file stack of Conditional groups that decides which lines are active, and recurses into
 * processFile for #include, so m_macros, m_files, m_codePage and m_depth are shared across the
 * whole include tree. #if and #elif expressions go through expand(), which also resolves
 * defined(), and are then evaluated by Evaluator, a precedence-climbing parser over long long.
 */
#include "preprocessor.h"

#include "arithmetic.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kvrc {

namespace {

// Only regular files match, so a directory with the searched name is passed over.
bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The extension is the text after the last dot, and only when no '/' follows that dot, so
// "dir.v1/name" has none. The match ignores case, so "RES.H" is a header. A file with no extension
// counts as a script.
bool isHeader(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "h" || ext == "hpp" || ext == "hh" || ext == "hxx" || ext == "c" ||
           ext == "cpp" || ext == "cxx";
}

std::string trim(const std::string& s) {
    // Only space, tab and CR are trimmed. CR covers CRLF files read with getline. An all-blank
    // string yields "".
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits a directive line "#name rest" into name and rest.
void splitDirective(const std::string& text, std::string& name, std::string& rest) {
    // Callers pass text that starts with '#', so i starts just past it. Spaces may follow the '#',
    // so "#  include <a.h>" gives name "include" and rest "<a.h>".
    size_t i = text.find('#') + 1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    name = text.substr(start, i - start);
    rest = trim(text.substr(i));
}

// Removes comments, keeping string literals intact. `inBlock` carries an
// open /* comment from one physical line to the next.
std::string stripComments(const std::string& line, bool& inBlock) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inBlock) {
            if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') inBlock = false, ++i;
            continue;
        }
        if (inString) {
            out += c;
            if (c == '"')
                inString = false;
            else if (c == '\\' && i + 1 < line.size())
                out += line[++i];
            continue;
        }
        if (c == '"') inString = true;
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            inBlock = true;
            out += ' ';
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// Precedence-climbing evaluation of a preprocessor expression.
class Evaluator {
public:
    Evaluator(const std::vector<Token>& tokens, const Location& where)
        : m_tokens(tokens), m_where(where) {}
    // The whole token list must be used, so "1 2" fails with "unexpected '2'".
    long long run() {
        long long v = conditional();
        if (m_pos != m_tokens.size()) fail("unexpected '" + m_tokens[m_pos].text + "'");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw RcError(m_where, "bad #if expression: " + message);
    }
    bool accept(const char* punct) {
        if (m_pos < m_tokens.size() && m_tokens[m_pos].is(punct)) return ++m_pos, true;
        return false;
    }
    // Both arms are parsed and evaluated before one is chosen. The recursion makes "a ? b : c ? d
    // : e" group to the right.
    long long conditional() {
        NestingLevel level(m_depth, m_where);
        long long c = binary(0);
        if (!accept("?")) return c;
        long long a = conditional();
        if (!accept(":")) fail("missing ':'");
        long long b = conditional();
        return c ? a : b;
    }
    // The row index is the binding level, and lower levels bind looser. Rows are padded with
    // nulls, which the check below skips. Punctuation such as ")", "?" or ":" gets -1, which is
    // below every minLevel, so binary() stops there.
    static int precedence(const std::string& op) {
        static const char* const levels[][4] = {{"||"},
                                                {"&&"},
                                                {"|"},
                                                {"^"},
                                                {"&"},
                                                {"==", "!="},
                                                {"<", ">", "<=", ">="},
                                                {"<<", ">>"},
                                                {"+", "-"},
                                                {"*", "/", "%"}};
        for (int level = 0; level < 10; ++level)
            for (const char* candidate : levels[level])
                if (candidate && op == candidate) return level;
        return -1;
    }
    // For "1+2*3": '+' (level 8) reads its right side with binary(9), which takes '*' (level 9)
    // and returns 6, giving 7. For "8-3-2", binary(9) stops at the second '-', so the result is
    // (8-3)-2 = 3. Both operands of || and && are always evaluated.
    long long binary(int minLevel) {
        long long left = unary();
        while (m_pos < m_tokens.size() && m_tokens[m_pos].kind == TokenKind::Punct) {
            std::string op = m_tokens[m_pos].text;
            int level = precedence(op);
            if (level < minLevel) break;
            ++m_pos;
            long long right = binary(level + 1);
            left = apply(op, left, right);
        }
        return left;
    }
    long long apply(const std::string& op, long long a, long long b) const {
        if (op == "||") return a || b;
        if (op == "&&") return a && b;
        if (op == "|") return a | b;
        if (op == "^") return a ^ b;
        if (op == "&") return a & b;
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == ">") return a > b;
        if (op == "<=") return a <= b;
        if (op == ">=") return a >= b;
        // The shift is done on uint64_t so that bits pushed past the top are dropped, not
        // overflowed. The count is masked to 0..63.
        if (op == "<<") return wrapped(static_cast<uint64_t>(a) << (b & 63));
        if (op == ">>") return a >> (b & 63);
        // Only + - * / % reach here, since precedence() admits nothing else. Each is passed as its
        // single character.
        return arithmetic(op[0], a, b, m_where);
    }
    long long unary() {
        NestingLevel level(m_depth, m_where);
        // Prefix operators recurse, so "!!x" and "- -1" parse.
        if (accept("!")) return !unary();
        if (accept("~")) return ~unary();
        if (accept("-")) return negate(unary());
        if (accept("+")) return unary();
        if (accept("(")) {
            long long v = conditional();
            if (!accept(")")) fail("missing ')'");
            return v;
        }
        if (m_pos >= m_tokens.size()) fail("missing operand");
        const Token& t = m_tokens[m_pos++];
        if (t.kind == TokenKind::Number) return static_cast<long long>(t.number);
        // This also covers function-like macro names, which expand() leaves in place.
        if (t.kind == TokenKind::Name) return 0; // undefined names count as 0
        fail("unexpected '" + t.text + "'");
    }

    const std::vector<Token>& m_tokens;
    Location m_where;
    // Index of the next unread token.
    size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : m_includeDirs(std::move(includeDirs)) {}

// The macro is always object-like and replaces any existing macro of that name.
void Preprocessor::define(const std::string& name, const std::string& value) {
    m_macros[name] = Macro{value, false};
}

// Only '/' separates folders here, so "a.rc" gives "." and "x/y/a.rc" gives "x/y".
std::string Preprocessor::directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<Token> Preprocessor::run(const std::string& path) {
    m_out.clear();
    processFile(path, Location{path, 0});
    return std::move(m_out);
}

std::string Preprocessor::findFile(const std::string& name, const std::vector<std::string>& dirs) {
    std::string file = withSlashes(name);
    // Only a leading '/' counts as absolute. Otherwise, for example, "res\a.ico" with dirs {"src"}
    // is checked as "src/res/a.ico".
    if (!file.empty() && file[0] == '/') return fileExists(file) ? file : "";
    for (const std::string& dir : dirs)
        if (fileExists(dir + "/" + file)) return dir + "/" + file;
    return "";
}

void Preprocessor::processFile(const std::string& path, const Location& includedFrom) {
    // The depth counts every nested processFile call, so an include cycle such as a file including
    // itself stops at 64.
    if (++m_depth > 64) throw RcError(includedFrom, "#include nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RcError(includedFrom, "cannot open '" + path + "'");
    // A file is recorded each time it is opened, so one included twice appears twice.
    m_files.push_back(path);
    const bool scriptFile = !isHeader(path);
    // The stack is local to the file, so every #if must close in the file that opened it.
    std::vector<Conditional> stack;
    bool inBlock = false;
    std::string physical;
    int lineNo = 0;
    while (std::getline(in, physical)) {
        ++lineNo;
        Location where{path, lineNo};
        std::string logical = stripComments(physical, inBlock);
        // Backslash continuations join lines (directives in headers use them).
        while (!logical.empty() && trim(logical).size() && trim(logical).back() == '\\') {
            logical = trim(logical);
            logical.pop_back();
            if (!std::getline(in, physical)) break;
            ++lineNo;
            logical += " " + stripComments(physical, inBlock);
        }
        std::string text = trim(logical);
        if (text.empty()) continue;
        // Directives are dispatched even in inactive regions, because nested #if/#endif there must
        // still be counted.
        bool active = stack.empty() || stack.back().active;
        if (text[0] == '#') {
            directive(text, where, scriptFile, stack);
            continue;
        }
        if (!active || !scriptFile) continue;
        // A fresh Expansion per line makes the nesting and token limits apply to one line at a
        // time.
        Expansion expansion;
        for (Token& t : expand(tokenizeLine(text, where, m_codePage), expansion, false))
            m_out.push_back(std::move(t));
    }
    if (!stack.empty()) throw RcError(Location{path, lineNo}, "missing #endif");
    --m_depth;
}

void Preprocessor::directive(const std::string& text, const Location& where, bool scriptFile,
                             std::vector<Conditional>& stack) {
    std::string name, rest;
    splitDirective(text, name, rest);
    bool active = stack.empty() || stack.back().active;

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool value = false;
        // In an inactive region the condition is not evaluated, so a malformed expression there
        // raises no error, and the group can never become active.
        if (active) {
            if (name == "if")
                value = evaluate(rest, where) != 0;
            else {
                std::string macro = rest.substr(0, rest.find_first_of(" \t"));
                if (macro.empty()) throw RcError(where, "#" + name + " without a name");
                value = m_macros.count(macro) == (name == "ifdef" ? 1u : 0u);
            }
        }
        // The fields are {active, anyTaken, parentActive}. parentActive false keeps #elif and
        // #else inactive inside a skipped region too.
        stack.push_back({active && value, value, active});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (stack.empty()) throw RcError(where, "#" + name + " without #if");
        Conditional& top = stack.back();
        if (name == "endif") {
            stack.pop_back();
        } else if (name == "else") {
            // After any taken branch, anyTaken is true, so a later #else or #elif stays inactive.
            top.active = top.parentActive && !top.anyTaken;
            top.anyTaken = true;
        } else {
            // The && short-circuits, so the expression is evaluated only when this branch could be
            // taken. With "#if 1", a bad "#elif" is never parsed.
            bool value = top.parentActive && !top.anyTaken && evaluate(rest, where) != 0;
            top.active = value;
            top.anyTaken = top.anyTaken || value;
        }
        return;
    }
    // Every remaining directive is ignored inside skipped regions.
    if (!active) return;

    if (name == "include") {
        if (rest.size() < 2) throw RcError(where, "#include without a file name");
        bool quoted = rest[0] == '"';
        char close = quoted ? '"' : '>';
        // Text after the closing quote or '>' is ignored.
        size_t end = rest.find(close, 1);
        if ((!quoted && rest[0] != '<') || end == std::string::npos)
            throw RcError(where, "bad #include '" + rest + "'");
        std::string file = rest.substr(1, end - 1);
        std::vector<std::string> dirs = m_includeDirs;
        // A quoted name is searched in the including file's folder first, then in the include
        // folders.
        if (quoted) dirs.insert(dirs.begin(), directoryOf(where.file));
        std::string found = findFile(file, dirs);
        if (found.empty()) {
            if (!quoted) return; // a system header we do not have
            throw RcError(where, "cannot open include file '" + file + "'");
        }
        processFile(found, where);
    } else if (name == "define") {
        size_t i = 0;
        while (i < rest.size() &&
               (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '_'))
            ++i;
        std::string macro = rest.substr(0, i);
        if (macro.empty()) throw RcError(where, "#define without a name");
        Macro m;
        // Only a '(' directly after the name makes a macro function-like. "N (x)" defines N with
        // body "(x)".
        m.functionLike = i < rest.size() && rest[i] == '(';
        m.body = m.functionLike ? "" : trim(rest.substr(i));
        m_macros[macro] = m;
    } else if (name == "undef") {
        // Undefining an unknown name does nothing.
        m_macros.erase(trim(rest));
    } else if (name == "error") {
        throw RcError(where, "#error " + rest);
    } else if (name == "pragma") {
        if (rest.rfind("code_page", 0) == 0) {
            size_t open = rest.find('('), close = rest.find(')');
            if (open == std::string::npos || close == std::string::npos)
                throw RcError(where, "bad #pragma code_page");
            std::string value = trim(rest.substr(open + 1, close - open - 1));
            // "DEFAULT" gives 0, and a non-numeric value also gives 0 through atoi.
            m_codePage = value == "DEFAULT" ? 0 : std::atoi(value.c_str());
        }
    } else if (name == "line" || name == "warning" || name == "ident") {
        // nothing to do
    } else if (scriptFile) {
        // Unknown directives are errors only in script files. Headers may use others.
        throw RcError(where, "unknown directive #" + name);
    }
}

// Macros that nest or double each other can ask for more than any script
// needs (22 doubling macros make four million tokens): one line's expansion
// stops with an error naming the macro at these bounds.
constexpr size_t kMaxMacroNesting = 256;
constexpr size_t kMaxExpandedTokens = 1 << 16;

// Each macro body is retokenized at the use's location and expanded recursively with that macro in
// `active`. After "#define A A+1", A therefore yields "A + 1" instead of looping.
std::vector<Token> Preprocessor::expand(const std::vector<Token>& tokens, Expansion& expansion,
                                        bool forCondition) const {
    std::vector<Token> out;
    auto produce = [&](const Token& t) {
        // Only tokens produced inside some macro are counted, and each is counted once, at the
        // innermost level. The outer insert below does not pass through produce.
        if (!expansion.active.empty() && ++expansion.tokens > kMaxExpandedTokens)
            throw RcError(t.where, "macro '" + expansion.outermost + "' expands to more than " +
                                       std::to_string(kMaxExpandedTokens) + " tokens");
        out.push_back(t);
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // defined is handled before macro lookup, so its operand is never expanded. For
        // "defined(X)", i ends on ')' and the loop steps past it.
        if (forCondition && t.kind == TokenKind::Name && t.text == "defined") {
            bool paren = i + 1 < tokens.size() && tokens[i + 1].is("(");
            size_t nameAt = i + (paren ? 2 : 1);
            if (nameAt >= tokens.size() || tokens[nameAt].kind != TokenKind::Name)
                throw RcError(t.where, "defined without a name");
            Token value{TokenKind::Number, "", m_macros.count(tokens[nameAt].text) ? 1u : 0u,
                        t.where};
            produce(value);
            i = nameAt + (paren ? 1 : 0);
            if (paren && (i >= tokens.size() || !tokens[i].is(")")))
                throw RcError(t.where, "defined( without ')'");
            continue;
        }
        auto macro = t.kind == TokenKind::Name ? m_macros.find(t.text) : m_macros.end();
        if (macro == m_macros.end() || macro->second.functionLike ||
            expansion.active.count(t.text)) {
            produce(t);
            continue;
        }
        // The top-level macro is remembered so that errors name the macro the line used.
        if (expansion.active.empty()) expansion.outermost = t.text;
        if (expansion.active.size() >= kMaxMacroNesting)
            throw RcError(t.where, "macro '" + expansion.outermost + "' nests more than " +
                                       std::to_string(kMaxMacroNesting) + " macros deep");
        expansion.active.insert(t.text);
        std::vector<Token> body =
            expand(tokenizeLine(macro->second.body, t.where, m_codePage), expansion, forCondition);
        out.insert(out.end(), std::make_move_iterator(body.begin()),
                   std::make_move_iterator(body.end()));
        // The name is erased afterwards, so "A A" expands both uses.
        expansion.active.erase(t.text);
    }
    return out;
}

long long Preprocessor::evaluate(const std::string& expression, const Location& where) const {
    Expansion expansion;
    // Expressions are tokenized with code page 0, not m_codePage. A condition that expands to
    // nothing, such as an empty macro, is rejected.
    std::vector<Token> tokens = expand(tokenizeLine(expression, where, 0), expansion, true);
    if (tokens.empty()) throw RcError(where, "#if without an expression");
    return Evaluator(tokens, where).run();
}

} // namespace kvrc
