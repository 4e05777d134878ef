// Media types as people read them: "Video", "RGB24", "640x480", instead of
// GUIDs and format blocks.
#pragma once
#include <dshow.h>

#include <string>

namespace kv::graphdot {

// The short name of a well-known major type, subtype or format type ("Video",
// "RGB24", "VideoInfo"); "any" for GUID_NULL; the GUID's text otherwise.
std::string guidName(REFGUID guid);
// The GUID as "{XXXXXXXX-...}".
std::string guidText(REFGUID guid);
// What the format block tells in a few words: "640x480" for video,
// "44100 Hz 2 ch" for audio, "" when there is no format or it is unknown or
// too short for its type.
std::string formatSummary(const AM_MEDIA_TYPE& type);
// "Video/RGB24 640x480": major/subtype, then the format summary after the
// separator.
std::string mediaTypeLabel(const AM_MEDIA_TYPE& type, const std::string& separator = " ");

} // namespace kv::graphdot
