// FFmpeg status codes as text, for the messages the filters and tools print.
#pragma once
#include <cstdint>
#include <string>

namespace kv::media {

std::string avErrorText(int averror);

// 100-ns units, the unit of every time stamp in a graph.
constexpr int64_t kUnitsPerSecond = 10'000'000;

} // namespace kv::media
