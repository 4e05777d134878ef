// A graph saved by a host (a compound file whose "ActiveMovieGraph" stream
// holds what the graph's IPersistStream wrote), loaded into a new graph.
#pragma once
#include <dshow.h>

#include <string>

namespace kvinspect {

// The loaded graph with one reference, or null with a message.
IGraphBuilder* loadSavedGraph(const std::string& path, std::string* error);

} // namespace kvinspect
