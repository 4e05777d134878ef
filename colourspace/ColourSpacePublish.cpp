/*
 * Turns panel texts into numbers and writes them into the shared colour-space block.
 * ParseColourNumber skips leading space, measures the decimal prefix and converts only that copy
 * with strtod_l in the C locale. PublishColourMatrix applies it to twelve texts, and
 * AnnounceBranch and ConfirmBranch set the branch field, AnnounceBranch also copying a bounded
 * label.
 */
#include "ColourSpacePublish.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// Length of the decimal number at the start of s, 0 when there is none.
size_t decimalPrefixLength(const char* s) {
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (s[i] == '.') {
        ++i;
        while (std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    // A lone sign or '.' has no digits, so "-." or "+" gives 0.
    if (digits == 0) return 0;
    size_t mantissaEnd = i;
    // An exponent counts only with a digit after its optional sign: for "1.5e+" the prefix stops
    // at "1.5", length 3.
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') ++j;
        if (std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            return j;
        }
    }
    return mantissaEnd;
}

// strtod follows the process locale's decimal point; the panel's texts always
// use '.', whatever locale the user runs in.
locale_t classicLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

} // namespace

double ParseColourNumber(const char* text) {
    if (!text) return 0.0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    size_t n = decimalPrefixLength(text);
    if (n == 0) return 0.0;
    // strtod_l sees only the accepted characters, so "0x10" yields 0, not sixteen.
    std::string number(text, n);
    return strtod_l(number.c_str(), nullptr, classicLocale());
}

void PublishColourMatrix(ColourSpaceBlock* block, const char* const matrixTexts[9],
                         const char* const offsetTexts[3]) {
    if (!block) return;
    for (int i = 0; i < 9; ++i)
        block->matrix[i] = ParseColourNumber(matrixTexts[i]);
    for (int i = 0; i < 3; ++i)
        block->offset[i] = ParseColourNumber(offsetTexts[i]);
}

void AnnounceBranch(ColourSpaceBlock* block, int k, const char* label) {
    if (!block) return;
    block->branch = k;
    size_t n = label ? std::strlen(label) : 0;
    // With 30 characters, n becomes 23 and label[23] holds the terminator, filling the 24-byte
    // field.
    if (n > COLOURSPACE_LABEL_SIZE - 1) n = COLOURSPACE_LABEL_SIZE - 1;
    if (n) std::memcpy(block->label, label, n);
    block->label[n] = '\0';
}

void ConfirmBranch(ColourSpaceBlock* block, int k) {
    if (block) block->branch = k;
}
