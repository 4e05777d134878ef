/*
 * Turns one line of a resource script into Name, Number, String and Punct tokens that all carry
 * the line's location. tokenizeLine skips whitespace and picks a branch by each token's first
 * character. String literals go through readString for quotes and escapes, then through toUtf8,
 * which converts code page 1252 or 28591 bytes with appendUtf8. A malformed string or number
 * throws RcError.
 */
#include "token.h"

#include <cctype>
#include <strings.h>

namespace kvrc {

// Only Name tokens can match, so a String whose text spells the keyword does not; "begin" matches
// "BEGIN".
bool Token::isKeyword(const char* keyword) const {
    return kind == TokenKind::Name && strcasecmp(text.c_str(), keyword) == 0;
}

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252 (0 where undefined).
const unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one, two or three UTF-8 bytes, enough for the code points toUtf8 produces. For 0xE9:
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}

// Reads a string literal starting at line[i] == '"'; returns the raw bytes.
std::string readString(const std::string& line, size_t& i, const Location& where) {
    std::string value;
    ++i;
    for (;;) {
        // Reaching the line end before the closing quote is an error, even after a trailing
        // backslash, which is first kept as a plain byte.
        if (i >= line.size()) throw RcError(where, "unterminated string");
        char c = line[i++];
        if (c == '"') {
            // A doubled quote stands for one quote instead of ending the literal.
            if (i < line.size() && line[i] == '"') {
                value += '"';
                ++i;
                continue;
            }
            return value;
        }
        if (c != '\\' || i >= line.size()) {
            value += c;
            continue;
        }
        char e = line[i++];
        switch (e) {
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        case 'a':
            value += '\a';
            break;
        case 'b':
            value += '\b';
            break;
        case 'f':
            value += '\f';
            break;
        case 'v':
            value += '\v';
            break;
        case 'x': {
            unsigned v = 0;
            int digits = 0;
            // At most two hex digits are read, so \x414 gives byte 0x41 followed by the character
            // 4.
            while (i < line.size() && digits < 2 &&
                   std::isxdigit(static_cast<unsigned char>(line[i]))) {
                char h = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
                v = v * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
                ++i, ++digits;
            }
            value += static_cast<char>(v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned v = static_cast<unsigned>(e - '0');
                // Up to three octal digits in all, masked to one byte: \777 is 511, stored as
                // 0xFF.
                for (int n = 0; n < 2 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n)
                    v = v * 8 + static_cast<unsigned>(line[i++] - '0');
                value += static_cast<char>(v & 0xFF);
            } else {
                value += e; // \\ \" \' and unknown escapes stand for the character
            }
        }
    }
}

} // namespace

std::string toUtf8(const std::string& bytes, int codePage) {
    // For 28591 each byte is its own code point. For 1252 only 0x80..0x9F go through the table,
    // and its zero slots become '?'.
    if (codePage != 1252 && codePage != 28591) return bytes;
    std::string out;
    for (unsigned char b : bytes) {
        unsigned cp = b;
        if (codePage == 1252 && b >= 0x80 && b < 0xA0)
            cp = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : '?';
        appendUtf8(out, cp);
    }
    return out;
}

std::vector<Token> tokenizeLine(const std::string& line, const Location& where, int codePage) {
    static const char* const kTwoCharPuncts[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Each token starts as punctuation and copies the line's location.
        Token t{TokenKind::Punct, "", 0, where};
        if ((c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"') ++i, c = '"';
        if (c == '"') {
            t.kind = TokenKind::String;
            t.text = toUtf8(readString(line, i, where), codePage);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i])))
                ++i;
            std::string digits = line.substr(start, i - start);
            // L and U suffixes are dropped only for the conversion; the token text keeps them.
            while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                                       digits.back() == 'U' || digits.back() == 'u'))
                digits.pop_back();
            size_t used = 0;
            try {
                // For "0x1F", stoull reads "1F" in base 16 using 2 characters, and adding 2 for
                // the prefix matches the length of 4. "12ab" stops after 2 of 4 characters and is
                // rejected. When stoull throws on overflow or finds no digits, used is set to 0.
                bool hex = digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X');
                t.number = std::stoull(hex ? digits.substr(2) : digits, &used, hex ? 16 : 10);
                if (hex) used += 2;
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != digits.size() || digits.empty())
                throw RcError(where, "bad number '" + line.substr(start, i - start) + "'");
            t.kind = TokenKind::Number;
            t.text = line.substr(start, i - start);
        } else if (isNameStart(c)) {
            size_t start = i;
            while (i < line.size() && isNameChar(line[i]))
                ++i;
            t.kind = TokenKind::Name;
            t.text = line.substr(start, i - start);
        } else {
            t.text = std::string(1, c);
            // A two-character operator replaces its first character. At the line end, compare sees
            // a shorter substring and fails, so the single character stays.
            for (const char* two : kTwoCharPuncts)
                if (line.compare(i, 2, two) == 0) t.text = two;
            i += t.text.size();
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

} // namespace kvrc
