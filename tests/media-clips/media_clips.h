// Small media files for tests, made on first use in the test process's
// scratch folder with the ffmpeg tool. Every clip is 160x120 at 25 frames
// per second (1 s), unless its description says otherwise.
#pragma once
#include <string>

namespace kvclips {

enum class Clip {
    Avi,              // MPEG-4 part 2 in AVI
    Mpg,              // MPEG-1 program stream
    M1v,              // raw MPEG-1 video
    MovMjpeg,         // QuickTime, Motion JPEG (decodes to a full-range format)
    MovH264,          // QuickTime, H.264
    Mkv,              // Matroska, MPEG-4
    Wmv,              // ASF: WMA as stream 1, WMV2 video as stream 2
    AviWithSound,     // MPEG-4 video and MP2 audio
    TopRedBottomBlue, // 62x48 (odd row length), 5 frames at 10/s, MPEG-4 AVI
    Truncated,        // the first 3000 bytes of Avi
    CutShort,         // Avi without its last third
    ZeroBytes,
    RandomBytes, // 8 KiB of a fixed pseudo-random sequence
    TextFile,    // plain text with a media extension
};

// Full path of the clip, made if needed; empty when ffmpeg is unavailable
// or failed (the test should then skip).
std::string path(Clip clip);
// True when the ffmpeg tool can be run.
bool available();

} // namespace kvclips
