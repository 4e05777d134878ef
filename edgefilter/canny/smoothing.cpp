/*
 * Builds once, on first use, the set of centres c whose balanced taps the written form rounds down
 * to c - 1, in both bit layouts.
 */
#include "smoothing.h"

namespace kvcanny::detail {

const SmoothingTables& smoothingTables() {
    static const SmoothingTables tables = [] {
        SmoothingTables t{};
        for (int c = 0; c < 256; ++c)
            if (smoothAsWritten(c, c, c, c, c) < c) {
                t.balancedDrop[c >> 3] |= 1 << (c & 7);
                t.balancedDropWords[c & 31] |= 1 << (c >> 5);
            }
        return t;
    }();
    return tables;
}

} // namespace kvcanny::detail
