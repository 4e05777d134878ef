// Graph pictures and source filters: graphrun draws the graph it built (every
// filter, every connection with its media type) as dot, SVG or PNG; a saved
// graph loaded by kvinspect draws the same picture as the graph it was saved
// from; graphrun starts from a registered source filter and refuses names
// that are not one.
#include "graph_picture.h"
#include "media_clips.h"
#include "tool_run.h"

#include <dshow.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using kvinspecttest::python;
using kvinspecttest::tool;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The dot file laid out by Graphviz's own dot program, read back as JSON:
// "node names | tail->head: label" lines, in the file's order.
std::string parsedDot(const std::string& path) {
    // Needs Graphviz's dot on PATH; runProgram looks the bare name up there.
    const kvtest::Finished laid = kvtest::runProgram({"dot", "-Tjson", path});
    // A failed layout becomes the returned text, so the EXPECT_EQ that compares it shows dot's
    // errors.
    if (laid.exitCode != 0) return "dot failed: " + laid.err;
    // Edges refer to objects by index, so tail and head are mapped back to names. A graph without
    // connections has no "edges" key, hence get with an empty default.
    return python("import json, sys\n"
                  "g = json.load(sys.stdin)\n"
                  "names = [o['name'] for o in g['objects']]\n"
                  "print(' ; '.join(names))\n"
                  "for e in g.get('edges', []):\n"
                  "    print(names[e['tail']], '->', names[e['head']], ':', e['label'])",
                  laid.out);
}

TEST(GraphPicture, GraphrunDrawsTheGraphItBuiltAsDotSvgAndPng) {
    const std::string clip = kvclips::path(kvclips::Clip::Avi);
    // The clip is made with ffmpeg; when that is not possible the path is empty and the test is
    // skipped rather than failed.
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    const std::string base = kvtest::scratchDir() + "/played.";
    // One run per format; the extension given to --graph chooses the output format.
    for (const char* extension : {"dot", "svg", "png"}) {
        const auto run = tool("graphrun", {"--quiet", "--graph", base + extension, clip});
        ASSERT_EQ(0, run.status) << run.err;
    }
    // Intelligent connection put the decoder between the file and the sink.
    EXPECT_EQ("Kelvane Media Decoder ; Sink ; Source\n"
              "Kelvane Media Decoder -> Sink : Video/RGB24\\n160x120\n"
              "Source -> Kelvane Media Decoder : Stream/Avi\n",
              parsedDot(base + "dot"));
    // The root element's local name must be svg, and it must hold three node groups, one each for
    // source, decoder and sink.
    EXPECT_EQ("svg 3\n", python("import sys, xml.etree.ElementTree as tree\n"
                                "root = tree.parse(sys.argv[1]).getroot()\n"
                                "nodes = [g for g in root.iter('{http://www.w3.org/2000/svg}g')"
                                " if g.get('class') == 'node']\n"
                                "print(root.tag.split('}')[1], len(nodes))",
                                "", {base + "svg"}));
    // rfind at position 0 checks that the file starts with the eight-byte PNG signature.
    EXPECT_EQ(0u, readFile(base + "png").rfind("\x89PNG\r\n\x1a\n", 0));
}

// A graph built here and saved as a host saves it.
void saveGraph(IGraphBuilder* graph, const std::wstring& path) {
    // A compound file with a single stream named ActiveMovieGraph is what kvinspect --load reads
    // back.
    IStorage* storage = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(),
                                     STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE |
                                         STGM_SHARE_EXCLUSIVE,
                                     0, &storage));
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, storage->CreateStream(L"ActiveMovieGraph",
                                          STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          &stream));
    IPersistStream* persist = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    // TRUE clears the graph's dirty flag once it is saved.
    EXPECT_EQ(S_OK, persist->Save(stream, TRUE));
    persist->Release();
    stream->Release();
    // The storage is transacted, so nothing reaches the file until Commit.
    EXPECT_EQ(S_OK, storage->Commit(STGC_DEFAULT));
    storage->Release();
}

TEST(GraphPicture, ASavedGraphDrawsTheSamePictureAsTheGraphItCameFrom) {
    const std::string clip = kvclips::path(kvclips::Clip::AviWithSound);
    if (clip.empty()) GTEST_SKIP() << "ffmpeg tool not found";
    // COM is needed for the graph and the structured storage. It is uninitialised only after the
    // graph is released, and before kvinspect runs as a separate process.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, reinterpret_cast<void**>(&graph)));
    ASSERT_TRUE(
        SUCCEEDED(graph->RenderFile(std::wstring(clip.begin(), clip.end()).c_str(), nullptr)));
    const std::string dir = kvtest::scratchDir();
    std::string error;
    // The live graph's picture is written before saving, so it can be compared byte for byte with
    // the one drawn from the saved file.
    ASSERT_TRUE(kv::graphdot::writeGraphPicture(graph, dir + "/built.dot", &error)) << error;
    const std::string saved = dir + "/saved.grf";
    saveGraph(graph, std::wstring(saved.begin(), saved.end()));
    graph->Release();
    CoUninitialize();

    const auto loaded = tool("kvinspect", {"--load", saved, "--graph", dir + "/loaded.dot"});
    ASSERT_EQ(0, loaded.status) << loaded.err;
    const std::string built = readFile(dir + "/built.dot");
    EXPECT_NE(std::string::npos, built.find("Audio/PCM")) << built;
    EXPECT_NE(std::string::npos, built.find("Video/RGB")) << built;
    // Whole-file equality means the loaded graph has the same filters, connections and media
    // types, written in the same order.
    EXPECT_EQ(built, readFile(dir + "/loaded.dot"));
    EXPECT_EQ(0, tool("kvinspect", {"--load", saved, "--graph", dir + "/loaded.svg"}).status);
    EXPECT_NE(std::string::npos, readFile(dir + "/loaded.svg").find("<svg"));

    // Text that is no saved graph is refused, not drawn.
    std::ofstream(dir + "/notes.grf") << "not a compound file";
    // A plain text file with a .grf name fails with status 4, the same as a missing file.
    const auto bad = tool("kvinspect", {"--load", dir + "/notes.grf", "--graph", dir + "/x.dot"});
    EXPECT_EQ(4, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("cannot open")) << bad.err;
}

TEST(GraphrunSource, RunsARegisteredSourceFilterIntoTheSink) {
    ASSERT_TRUE(kvinspecttest::registerTestSource());
    const std::string picture = kvtest::scratchDir() + "/source.dot";
    const auto run =
        tool("graphrun", {"--quiet", "--source", "Inspect Test Source", "--graph", picture});
    ASSERT_EQ(0, run.status) << run.err;
    // 30 is the frame count ModuleSource is built with.
    EXPECT_NE(std::string::npos, run.out.find("frames: 30")) << run.out;
    // No decoder is inserted: the source's RGB24 output connects straight to the sink, and the
    // edge label carries the 64x48 frame size.
    EXPECT_EQ("Sink ; Source\nSource -> Sink : Video/RGB24\\n64x48\n", parsedDot(picture));
}

TEST(GraphPicture, ShowsHowFarAFailedGraphGotAndReportsAnUnwritablePicture) {
    ASSERT_TRUE(kvinspecttest::registerTestSource());
    // The ICM handler takes Windows Media video only: nothing connects to it.
    const std::string picture = kvtest::scratchDir() + "/failed.dot";
    // Forcing in a filter that accepts nothing from this source makes graph building fail with
    // status 5. The picture is still written, showing all three filters and no connections.
    const auto failed = tool("graphrun", {"--source", "Inspect Test Source", "--filter",
                                          "ASF ICM Handler", "--graph", picture});
    EXPECT_EQ(5, failed.status) << failed.err;
    EXPECT_EQ("ASF ICM Handler ; Sink ; Source\n", parsedDot(picture));

    // Both picture kinds must report an unwritable path with status 4 and "cannot write".
    for (const char* unwritable : {"/nonexistent/graph.svg", "/nonexistent/graph.dot"}) {
        const auto run =
            tool("graphrun", {"--source", "Inspect Test Source", "--graph", unwritable});
        EXPECT_EQ(4, run.status) << unwritable;
        EXPECT_NE(std::string::npos, run.err.find("cannot write")) << run.err;
    }
}

TEST(GraphrunSource, RefusesNamesThatAreNoRegisteredSource) {
    ASSERT_TRUE(kvinspecttest::registerTestSource());
    // Status 2 means bad usage; status 3 means a name that is not a usable registered source,
    // whether unknown or a filter with input pins.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--source", "No Such Source"}, 3, "no registered filter named \"No Such Source\""},
        {{"--source", "Infinite Pin Tee Filter"}, 3, "is not a source filter: it has input pins"},
        {{"--source", "Inspect Test Source", "clip.avi"}, 2, "usage"},
        {{"--source", "Inspect Test Source", "--graph", "graph.txt"}, 2, ".dot, .svg or .png"},
    };
    for (const Case& c : cases) {
        const auto run = tool("graphrun", c.args);
        // c.args[1] is the value given after --source, which every case has.
        EXPECT_EQ(c.status, run.status) << c.args[1];
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    }
}

} // namespace
