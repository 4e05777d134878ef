/*
 * Wires a recording into a running filter graph and lets Ctrl-C stop it. setOutputFile names the
 * writer's file and turns a refusal into a reason a user can act on. spliceRecorder reroutes the
 * sink's feed through a tee so the writer gets the same video, then connectSound searches the
 * graph's free output pins for audio. catchInterrupt installs a SIGINT handler that only sets an
 * atomic flag, which the run loop reads through interrupted().
 */
#include "recording.h"

#include <streams.h>
#include <win32/text_std.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <vector>

namespace graphrun {

namespace {

// Atomic because the signal handler writes it while the run loop reads it.
std::atomic<bool> g_interrupted{false};

void onInterrupt(int) {
    g_interrupted = true;
}

// Judges the pin by the first media type it offers only; a pin that offers none counts as not
// audio.
bool carriesAudio(IPin* pin) {
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types))) return false;
    AM_MEDIA_TYPE* type = nullptr;
    bool audio = false;
    if (types->Next(1, &type, nullptr) == S_OK) {
        audio = IsEqualGUID(type->majortype, MEDIATYPE_Audio);
        DeleteMediaType(type);
    }
    types->Release();
    return audio;
}

// Every unconnected output pin of every filter in the graph.
std::vector<IPin*> freeOutputs(IGraphBuilder* graph) {
    // Returned pins keep the reference Next gave them, so the caller must release each one.
    std::vector<IPin*> found;
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters))) return found;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(filter->EnumPins(&pins))) {
            IPin* pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION direction;
                IPin* peer = nullptr;
                if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                    pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
                    found.push_back(pin);
                    continue;
                }
                // ConnectedTo hands back a referenced peer for a connected pin, so it is released
                // along with the pin.
                if (peer) peer->Release();
                pin->Release();
            }
            pins->Release();
        }
        filter->Release();
    }
    filters->Release();
    return found;
}

} // namespace

bool setOutputFile(IBaseFilter* writer, const std::string& path, std::string* error) {
    IFileSinkFilter* sink = nullptr;
    HRESULT hr = writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    if (SUCCEEDED(hr)) {
        hr = sink->SetFileName(kv::toWide(path).c_str(), nullptr);
        sink->Release();
    }
    if (SUCCEEDED(hr)) return true;
    std::string why;
    // Each known HRESULT maps to a plain reason; any other is shown as 0x and eight hex digits,
    // which with the terminator fit the 16-byte buffer.
    if (hr == E_INVALIDARG)
        why = "the extension names no format written here (use .mp4, .m4v, .mov, .mkv or .avi)";
    else if (hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        why = "there is no such folder";
    else if (hr == E_ACCESSDENIED)
        why = "no permission to write in the folder";
    else {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
        why = std::string("refused (") + code + ")";
    }
    *error = "cannot record to " + path + ": " + why;
    return false;
}

HRESULT spliceRecorder(IGraphBuilder* graph, IBaseFilter* sink, IBaseFilter* tee,
                       IBaseFilter* writer) {
    IPin* sinkInput = nullptr;
    IPin* upstream = nullptr;
    IPin* teeInput = nullptr;
    IPin* writerInput = nullptr;
    // Each step runs only while the ones before succeeded, so the first failure's HRESULT is
    // returned, and the pins found so far are still released at the end.
    HRESULT hr = sink->FindPin(L"Input", &sinkInput);
    if (SUCCEEDED(hr)) hr = sinkInput->ConnectedTo(&upstream);
    if (SUCCEEDED(hr)) hr = tee->FindPin(L"Input", &teeInput);
    if (SUCCEEDED(hr)) hr = writer->FindPin(L"Video", &writerInput);
    // Both ends are disconnected first, because a pin that is still connected cannot take the
    // tee's connection.
    if (SUCCEEDED(hr)) hr = graph->Disconnect(upstream);
    if (SUCCEEDED(hr)) hr = graph->Disconnect(sinkInput);
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(upstream, teeInput, nullptr);
    // The tee offers a new output each time one connects.
    for (auto [name, input] :
         {std::pair{L"Output1", sinkInput}, std::pair{L"Output2", writerInput}}) {
        IPin* output = nullptr;
        // Output2 appears only once Output1 is connected, so the sink has to be joined before the
        // writer.
        if (SUCCEEDED(hr)) hr = tee->FindPin(name, &output);
        if (SUCCEEDED(hr)) hr = graph->ConnectDirect(output, input, nullptr);
        if (output) output->Release();
    }
    for (IPin* pin : {sinkInput, upstream, teeInput, writerInput})
        if (pin) pin->Release();
    return hr;
}

bool connectSound(IGraphBuilder* graph, IBaseFilter* writer) {
    IPin* input = nullptr;
    if (FAILED(writer->FindPin(L"Audio", &input))) return false;
    bool connected = false;
    // Only the first audio output that accepts the connection is used; one that refuses lets the
    // next audio output try, and the loop runs on to release every pin freeOutputs returned.
    for (IPin* output : freeOutputs(graph)) {
        if (!connected && carriesAudio(output))
            connected = SUCCEEDED(graph->ConnectDirect(output, input, nullptr));
        output->Release();
    }
    input->Release();
    return connected;
}

void catchInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESETHAND makes the handler fire once; afterwards SIGINT has its default action again.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool interrupted() {
    return g_interrupted;
}

} // namespace graphrun
