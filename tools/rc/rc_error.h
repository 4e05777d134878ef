// A script error: where it happened and what was wrong. kvrc prints it as
// "file:line: message" and exits with a non-zero status.
#pragma once
#include <stdexcept>
#include <string>

namespace kvrc {

struct Location {
    std::string file;
    int line = 0;
};

class RcError : public std::runtime_error {
public:
    RcError(Location where, const std::string& message)
        : std::runtime_error(message), where(std::move(where)) {}
    Location where;
};

} // namespace kvrc
