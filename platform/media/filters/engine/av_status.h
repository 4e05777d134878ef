// FFmpeg status codes as text, for the messages the filters and tools print.
#pragma once
#include <cstdint>
#include <string>

namespace kv::media {

std::string avErrorText(int averror);

// FFmpeg reports every oddity of a damaged file, and every encoder its
// statistics, on standard error; a library must not. KELVANE_FFMPEG_LOG=1
// brings the messages back.
void quietenFfmpeg();

// 100-ns units, the unit of every time stamp in a graph.
constexpr int64_t kUnitsPerSecond = 10'000'000;

} // namespace kv::media
