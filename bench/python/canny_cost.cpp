// canny_cost WIDTH HEIGHT THREADS RUNS FILE: median milliseconds of what the
// filter pays per frame (clearing the output, then detect) on a raw frame of
// packed rows in memory order, as bench_kelvane.py writes it.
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
    if (argc != 6) {
        std::fprintf(stderr, "usage: canny_cost WIDTH HEIGHT THREADS RUNS FILE\n");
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
    std::vector<std::uint8_t> out(frame.size());
    std::vector<double> ms;
    for (int i = 0; i < runs + 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memset(out.data(), 0, out.size());
        detector.detect(frame.data(), out.data());
        const auto stop = std::chrono::steady_clock::now();
        if (i >= 3) ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    std::printf("%.4f\n", ms[ms.size() / 2]);
    return 0;
}
