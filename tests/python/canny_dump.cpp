// canny_dump WIDTH HEIGHT ROWBYTES THREADS IN OUT: runs the edge detector on
// a raw frame in the filter's layout (memory rows as given) and writes the
// output frame; prints "high low". The Python tests compare kelvane.canny
// with it.
#include <kvcanny/edge_detector.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: canny_dump WIDTH HEIGHT ROWBYTES THREADS IN OUT\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int rowBytes = std::atoi(argv[3]), threads = std::atoi(argv[4]);
    std::ifstream in(argv[5], std::ios::binary);
    std::vector<std::uint8_t> frame((std::istreambuf_iterator<char>(in)), {});
    if (frame.size() != static_cast<size_t>(rowBytes) * height) {
        std::fprintf(stderr, "canny_dump: %s holds %zu bytes\n", argv[5], frame.size());
        return 1;
    }
    kvcanny::EdgeDetector detector(threads);
    if (!detector.configure(width, height, rowBytes, frame.size())) return 1;
    std::vector<std::uint8_t> out(frame.size(), 0);
    const kvcanny::Thresholds t = detector.detect(frame.data(), out.data());
    std::ofstream(argv[6], std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    std::printf("%d %d\n", t.high, t.low);
    return 0;
}
