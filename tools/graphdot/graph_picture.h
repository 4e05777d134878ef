// A filter graph as a picture: one box per filter with its input pins on the
// left and its output pins on the right, one arrow per connection labelled
// with the connection's media type. Filters appear in name order, so the same
// graph always gives the same file, however it was built or loaded.
#pragma once
#include <dshow.h>

#include <string>

namespace kv::graphdot {

// Whether the file's extension names a picture format writeGraphPicture
// writes: .dot (the graph in Graphviz's language, not laid out), .svg or .png.
bool isPictureFile(const std::string& path);
// Writes the picture in the format its extension names; false with a message
// when the format is unknown, Graphviz fails or the file cannot be written.
bool writeGraphPicture(IFilterGraph* graph, const std::string& path, std::string* error);

} // namespace kv::graphdot
