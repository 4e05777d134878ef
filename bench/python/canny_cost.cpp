// canny_cost WIDTH HEIGHT THREADS RUNS FILE [top-down]: median milliseconds
// of what the filter pays per frame (clearing the output, then detect) on a
// raw frame of packed rows, as bench_kelvane.py writes it: bottom-up rows in
// memory order, or with "top-down" the rows of a picture top first, read
// where they lie as kelvane.canny reads a numpy frame.
#include <kvcanny/edge_detector.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    const bool topDown = argc == 7 && std::strcmp(argv[6], "top-down") == 0;
    if (argc != 6 && !topDown) {
        std::fprintf(stderr, "usage: canny_cost WIDTH HEIGHT THREADS RUNS FILE [top-down]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int threads = std::atoi(argv[3]), runs = std::max(1, std::atoi(argv[4]));
    std::ifstream in(argv[5], std::ios::binary);
    const std::vector<std::uint8_t> frame((std::istreambuf_iterator<char>(in)), {});
    const int rowBytes = 3 * width;
    if (frame.size() != static_cast<size_t>(rowBytes) * height) return 1;
    kvcanny::EdgeDetector detector(threads);
    if (!detector.configure(width, height, rowBytes, frame.size())) return 1;
    // The detector reads the picture's bottom row first.
    const std::uint8_t* rows =
        topDown ? frame.data() + std::size_t(height - 1) * rowBytes : frame.data();
    const std::ptrdiff_t step = topDown ? -rowBytes : rowBytes;
    std::vector<std::uint8_t> out(frame.size());
    std::vector<double> ms;
    for (int i = 0; i < runs + 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memset(out.data(), 0, out.size());
        detector.detect(rows, step, out.data());
        const auto stop = std::chrono::steady_clock::now();
        if (i >= 3) ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    std::printf("%.4f\n", ms[ms.size() / 2]);
    return 0;
}
