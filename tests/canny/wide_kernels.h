// The vector kernel tables this machine runs, to compare with the scalar one.
#pragma once
#include "kernels.h"

#include <vector>

inline std::vector<const kvcanny::detail::Kernels*> wideKernels() {
    std::vector<const kvcanny::detail::Kernels*> tables;
    for (const kvcanny::detail::Kernels* k :
         {kvcanny::detail::avx2Kernels(), kvcanny::detail::avx512Kernels()})
        if (k) tables.push_back(k);
    return tables;
}
