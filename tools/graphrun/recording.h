// graphrun --out: the video is recorded by the platform's "File Writer",
// fed from a tee put in front of the counting sink once the chain stands
// (a tee first in line would take the source's byte stream undecoded), with the source's sound on
// the writer's second input. Ctrl-C asks the run to stop; the writer
// finishes the file when the graph stops, so the file stays playable.
#pragma once
#include <dshow.h>

#include <string>

namespace graphrun {

// Names the writer's file. False with a reason a user can act on (a folder
// that is missing or not writable, an extension that names no format).
bool setOutputFile(IBaseFilter* writer, const std::string& path, std::string* error);

// Puts the tee between the sink and what feeds it, and the writer's "Video"
// input on the tee's second output.
HRESULT spliceRecorder(IGraphBuilder* graph, IBaseFilter* sink, IBaseFilter* tee,
                       IBaseFilter* writer);

// Connects the first free audio output in the graph to the writer's
// "Audio" input; a source without sound leaves it unconnected. Returns
// whether sound is recorded.
bool connectSound(IGraphBuilder* graph, IBaseFilter* writer);

// SIGINT (Ctrl-C) sets a flag the run loop polls; a second one ends the
// program the usual way.
void catchInterrupt();
bool interrupted();

} // namespace graphrun
