// The chain every graph test runs: "Source" -> "Process" (the filter under
// test) -> "Sink", in a real graph, connected step by step by the test.
#pragma once
#include "filter_graph.h"
#include "video_types.h"

#include <cstdlib>

template <class Filter> struct TestChain {
    // A zero bufferSize gives the source buffers of exactly one frame.
    TestChain(Filter* f, LONG width, LONG height, LONG bufferSize = 0)
        : type(videoType(width, height)),
          source(new PushSource(type, bufferSize ? bufferSize : frameBytes(width, height))),
          filter(f), sink(new RecordingSink) {
        // Stops at the first filter the graph refuses; added stays false and the later filters are
        // not added.
        added = SUCCEEDED(graph.add(source.get(), L"Source")) &&
                SUCCEEDED(graph.add(filter.get(), L"Process")) &&
                SUCCEEDED(graph.add(sink.get(), L"Sink"));
    }
    IPin* input() { return filter->GetPin(0); }
    IPin* output() { return filter->GetPin(1); }
    HRESULT connectInput() { return graph.connect(source->output(), input()); }
    HRESULT connectOutput() { return graph.connect(output(), sink->input()); }
    HRESULT connectAll() {
        HRESULT hr = connectInput();
        return FAILED(hr) ? hr : connectOutput();
    }

    // A frame whose bytes follow `seed`, never pure red (255, 0, 0).
    PushedSample frame(int seed, REFERENCE_TIME start = 0) const {
        PushedSample s;
        s.data.resize(size_t(frameBytes(width(), height())));
        for (size_t i = 0; i < s.data.size(); ++i)
            s.data[i] = BYTE(1 + (i * 3 + seed) % 200);
        s.start = start;
        // REFERENCE_TIME counts 100 ns units, so each frame lasts 40 ms.
        s.stop = start + 400000;
        return s;
    }
    LONG width() const {
        return reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->bmiHeader.biWidth;
    }
    LONG height() const {
        // Keeps the sign, so a negative height stays negative here, while frameBytes uses its
        // magnitude.
        return reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->bmiHeader.biHeight;
    }

    FilterGraph graph;
    // Declared before source so that it is constructed before source's initializer reads it.
    CMediaType type;
    Ref<PushSource> source;
    Ref<Filter> filter;
    Ref<RecordingSink> sink;
    bool added = false;
};
