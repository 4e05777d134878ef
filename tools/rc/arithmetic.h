// The arithmetic both expression readers (#if and resource statements)
// share, and their bound on nesting. Values are 64-bit and wrap on overflow, so a script cannot
// make the compiler's own arithmetic undefined; what has no value at all is an error at the
// expression's line.
#pragma once
#include "rc_error.h"

#include <cstdint>
#include <limits>

namespace kvrc {

// Deeper nesting (parentheses, unary operators, pop-up menus, version
// blocks) is refused before it exhausts the stack.
constexpr int kMaxNesting = 256;

inline int64_t wrapped(uint64_t v) {
    return static_cast<int64_t>(v);
}

inline int64_t negate(int64_t v) {
    return wrapped(0 - static_cast<uint64_t>(v));
}

// `op` is one of + - * / %.
inline int64_t arithmetic(char op, int64_t a, int64_t b, const Location& where) {
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (op) {
    case '+':
        return wrapped(ua + ub);
    case '-':
        return wrapped(ua - ub);
    case '*':
        return wrapped(ua * ub);
    }
    if (b == 0) throw RcError(where, "division by zero");
    // The one quotient that does not fit; the hardware traps on it.
    if (a == std::numeric_limits<int64_t>::min() && b == -1)
        throw RcError(where, "division overflow");
    return op == '/' ? a / b : a % b;
}

// Counts one level of nesting for as long as it lives.
class NestingLevel {
public:
    NestingLevel(int& depth, const Location& where) : m_depth(depth) {
        if (m_depth >= kMaxNesting) throw RcError(where, "nested too deeply");
        ++m_depth;
    }
    ~NestingLevel() { --m_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& m_depth;
};

} // namespace kvrc
