// Tokens of resource scripts and preprocessor expressions.
#pragma once
#include "rc_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvrc {

enum class TokenKind { Name, Number, String, Punct };

struct Token {
    TokenKind kind;
    std::string text;    // name or punctuation as written; string contents (UTF-8)
    uint64_t number = 0; // for Number
    Location where;

    bool is(const char* punctOrName) const {
        return (kind == TokenKind::Punct || kind == TokenKind::Name) && text == punctOrName;
    }
    // Keywords are matched without regard to case, as the Windows tools do.
    bool isKeyword(const char* keyword) const;
};

// Splits one logical line (comments already removed) into tokens. Strings
// take "" as an escaped quote and C escapes; bytes of the script's code page
// `codePage` are converted to UTF-8.
std::vector<Token> tokenizeLine(const std::string& line, const Location& where, int codePage);

// Converts bytes in a Windows code page (1252, Latin-1) to UTF-8; other code
// pages pass through unchanged.
std::string toUtf8(const std::string& bytes, int codePage);

} // namespace kvrc
