// The reference detector's own source, built with fused multiply-adds allowed
// (see CMakeLists.txt), as a module of its own whose only visible symbol is
// the function below, so nothing built with those flags can be shared with
// the rest of the test program.
#define KVCANNY_REFERENCE reference_contracted
#include "reference.cpp"

extern "C" __attribute__((visibility("default"))) void
kvcanny_detect_contracted(int width, int height, int rowBytes, std::size_t bytes,
                          const std::uint8_t* in, std::uint8_t* out, int* high, int* low) {
    kvcanny::reference_contracted::Detector d;
    d.initVars(width, height, rowBytes, bytes);
    d.transformFrame(in, out);
    *high = d.thresholds().high;
    *low = d.thresholds().low;
}
