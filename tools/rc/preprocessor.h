// The C preprocessor subset resource scripts use: #include (quoted paths
// relative to the including file, then the include folders; angle paths in
// the include folders, skipped when absent), #define / #undef (object-like
// macros expand in script text; function-like ones are recorded but never
// expanded), #if / #ifdef / #ifndef / #elif / #else / #endif with C
// expressions and defined(), #error, and #pragma code_page(n). Headers
// (.h, .hpp, .c, .cpp ...) contribute only their directives, so C
// declarations in them are ignored, as the Windows tools do.
#pragma once
#include "token.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvrc {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);
    void define(const std::string& name, const std::string& value);
    // All script tokens of the file and what it includes, macros expanded.
    std::vector<Token> run(const std::string& path);
    // Every file read, for the build's dependency list.
    const std::vector<std::string>& filesRead() const { return m_files; }
    // Directory of the file a token came from.
    static std::string directoryOf(const std::string& path);
    // The file `name` (`\` or `/` between folders) names: itself when
    // absolute, else the first of `dirs` that holds it; "" when none does.
    static std::string findFile(const std::string& name, const std::vector<std::string>& dirs);

private:
    struct Macro {
        std::string body;
        bool functionLike = false;
    };
    struct Conditional {
        bool active;   // this branch is taken
        bool anyTaken; // some branch of the group was taken
        bool parentActive;
    };

    void processFile(const std::string& path, const Location& includedFrom);
    void directive(const std::string& text, const Location& where, bool scriptFile,
                   std::vector<Conditional>& stack);
    // One line's macro expansion in progress: the macros being expanded (a
    // macro does not expand inside itself), and what it has cost so far.
    struct Expansion {
        std::set<std::string> active;
        std::string outermost; // the line's macro whose expansion is under way
        size_t tokens = 0;     // tokens produced by macros
    };
    std::vector<Token> expand(const std::vector<Token>& tokens, Expansion& expansion,
                              bool forCondition) const;
    long long evaluate(const std::string& expression, const Location& where) const;

    std::vector<std::string> m_includeDirs;
    std::map<std::string, Macro> m_macros;
    std::vector<Token> m_out;
    std::vector<std::string> m_files;
    int m_codePage = 0;
    int m_depth = 0;
};

} // namespace kvrc
