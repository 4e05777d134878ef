/*
 * Turns a live filter graph into a Graphviz picture in three steps: describe() reads the filters,
 * pins and connections into plain Box and Arrow values, buildGraph() makes a cgraph graph of
 * record-shaped nodes whose fields are the pins, and writeGraphPicture() writes that graph either
 * as dot text or, through render(), laid out as SVG or PNG. Arrows attach to record fields by port
 * keys such as "o1", so describe() and pinColumn() must use the same keys. Boxes and arrows are
 * sorted before the graph is built, which fixes the order of nodes and edges in the output.
 */
#include "graph_picture.h"
#include "media_type_text.h"

#include "graph/pin_walk.h"

#include <streams.h>
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <win32/text_std.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

namespace kv::graphdot {

namespace {

using kv::media::ComPtr;

struct Port {
    std::string name; // the pin's name, shown in the box
    std::string key;  // "i0", "o1": the record field the arrows attach to
};

struct Box {
    std::string name;
    std::vector<Port> inputs, outputs;
};

// One connection, from a port of the box named from to a port of the box named to; label is the
// connection's media type text.
struct Arrow {
    std::string from, fromPort, to, toPort, label;
};

struct Picture {
    std::vector<Box> boxes;
    std::vector<Arrow> arrows;
};

// QueryFilterInfo hands back a reference to the graph in pGraph, released at once; pinName drops
// PIN_INFO's filter reference the same way, and either shows "?" when the info cannot be read.
std::string filterName(IBaseFilter* filter) {
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info))) return "?";
    if (info.pGraph) info.pGraph->Release();
    return kv::toNarrow(info.achName);
}

std::string pinName(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return "?";
    if (info.pFilter) info.pFilter->Release();
    return kv::toNarrow(info.achName);
}

// A pin's identity: its IUnknown, as COM defines identity.
IUnknown* identity(IPin* pin) {
    IUnknown* unknown = nullptr;
    if (FAILED(pin->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return pin;
    unknown->Release(); // the pin stays alive: the caller holds it
    return unknown;
}

std::string connectionLabel(IPin* output) {
    // CMediaType frees the format block when it goes out of scope, so the copy ConnectionMediaType
    // fills needs no cleanup here.
    CMediaType type;
    if (FAILED(output->ConnectionMediaType(&type))) return "?";
    return mediaTypeLabel(type, "\\n"); // Graphviz's \n: centred lines
}

std::vector<ComPtr<IBaseFilter>> filtersOf(IFilterGraph* graph) {
    std::vector<ComPtr<IBaseFilter>> filters;
    IEnumFilters* walk = nullptr;
    if (FAILED(graph->EnumFilters(&walk))) return filters;
    IBaseFilter* filter = nullptr;
    while (walk->Next(1, &filter, nullptr) == S_OK) {
        filters.emplace_back(filter);
        filter->Release();
    }
    walk->Release();
    return filters;
}

// Two passes are needed because a connection's input may belong to a filter enumerated later: the
// first builds every box, keeps each output pin and maps each input's identity to its box and port
// key; the second asks each output for its peer and looks that up. Unconnected outputs get no
// arrow, so a half-built graph still draws.
Picture describe(IFilterGraph* graph) {
    Picture picture;
    struct Output {
        std::string box, port;
        ComPtr<IPin> pin;
    };
    std::vector<Output> outputs;
    std::map<IUnknown*, std::pair<std::string, std::string>> inputAt; // pin -> (box, port)
    for (const ComPtr<IBaseFilter>& filter : filtersOf(graph)) {
        Box box{filterName(filter.get()), {}, {}};
        for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
            const bool output = direction == PINDIR_OUTPUT;
            std::vector<Port>& ports = output ? box.outputs : box.inputs;
            for (const ComPtr<IPin>& pin : kv::media::pinsOf(filter.get(), direction, false)) {
                // Keys number pins per direction in enumeration order, so a filter with two
                // outputs gets "o0" and "o1".
                Port port{pinName(pin.get()), (output ? "o" : "i") + std::to_string(ports.size())};
                if (output)
                    outputs.push_back({box.name, port.key, pin});
                else
                    inputAt[identity(pin.get())] = {box.name, port.key};
                ports.push_back(std::move(port));
            }
        }
        picture.boxes.push_back(std::move(box));
    }
    for (const Output& output : outputs) {
        ComPtr<IPin> peer;
        if (FAILED(output.pin->ConnectedTo(peer.out())) || !peer) continue;
        // Peers are compared by IUnknown, because ConnectedTo may return a different interface
        // pointer for a pin than the enumeration did.
        const auto input = inputAt.find(identity(peer.get()));
        if (input == inputAt.end()) continue; // a peer outside the graph
        picture.arrows.push_back({output.box, output.port, input->second.first,
                                  input->second.second, connectionLabel(output.pin.get())});
    }
    // Sorting by name makes the written file follow names rather than the order the graph
    // enumerates filters; the stable sort leaves ties in enumeration order.
    auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
    std::stable_sort(picture.boxes.begin(), picture.boxes.end(), byName);
    std::stable_sort(picture.arrows.begin(), picture.arrows.end(),
                     [](const Arrow& a, const Arrow& b) {
                         return std::tie(a.from, a.fromPort) < std::tie(b.from, b.fromPort);
                     });
    return picture;
}

// Record fields treat these characters as structure; a backslash makes them text.
std::string recordText(const std::string& plain) {
    std::string out;
    for (char c : plain) {
        if (std::string_view("{}|<>\\\"").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// "{<i0> In|<i1> In 2}": one column of pins.
std::string pinColumn(const std::vector<Port>& ports) {
    std::string column;
    for (const Port& port : ports)
        column += (column.empty() ? "{<" : "|<") + port.key + "> " + recordText(port.name);
    return column + "}";
}

// With the graph drawn left to right, the outer braces turn the record's
// fields to run across: inputs, the filter's name, outputs.
std::string boxLabel(const Box& box) {
    // One input and one output give "{{<i0> In}|Decoder|{<o0> Out}}"; a source with no inputs
    // leaves out the first column and its bar.
    std::string label = "{";
    if (!box.inputs.empty()) label += pinColumn(box.inputs) + "|";
    label += recordText(box.name);
    if (!box.outputs.empty()) label += "|" + pinColumn(box.outputs);
    return label + "}";
}

// cgraph takes char* but copies every string it keeps.
char* text(const std::string& s) {
    return const_cast<char*>(s.c_str());
}

void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, text(name), text(value), text(""));
}

struct GraphCloser {
    void operator()(Agraph_t* graph) const { agclose(graph); }
};
using GraphHandle = std::unique_ptr<Agraph_t, GraphCloser>;

GraphHandle buildGraph(const Picture& picture) {
    GraphHandle graph(agopen(text("graph"), Agdirected, nullptr));
    if (!graph) return graph;
    // These defaults apply to every node and edge, so each box is a record and ranks run left to
    // right, which is what boxLabel's outer braces rely on.
    agattr(graph.get(), AGRAPH, text("rankdir"), text("LR"));
    agattr(graph.get(), AGNODE, text("shape"), text("record"));
    for (int kind : {AGNODE, AGEDGE})
        agattr(graph.get(), kind, text("fontname"), text("DejaVu Sans"));
    agattr(graph.get(), AGNODE, text("fontsize"), text("11"));
    agattr(graph.get(), AGEDGE, text("fontsize"), text("9"));
    std::map<std::string, Agnode_t*> nodes;
    for (const Box& box : picture.boxes) {
        Agnode_t* node = agnode(graph.get(), text(box.name), 1);
        set(node, "label", boxLabel(box));
        nodes[box.name] = node;
    }
    for (const Arrow& arrow : picture.arrows) {
        // Every arrow's ends are box names describe() pushed, so both lookups find nodes; tailport
        // and headport name the Port keys, so the arrow leaves and enters at the pin.
        Agedge_t* edge = agedge(graph.get(), nodes[arrow.from], nodes[arrow.to], nullptr, 1);
        set(edge, "tailport", arrow.fromPort);
        set(edge, "headport", arrow.toPort);
        set(edge, "label", arrow.label);
    }
    return graph;
}

std::string extensionOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Lays the graph out with the dot engine and renders it into the file.
bool render(Agraph_t* graph, const std::string& format, FILE* file) {
    GVC_t* context = gvContext();
    if (!context) return false;
    bool drawn = false;
    if (gvLayout(context, graph, "dot") == 0) {
        drawn = gvRender(context, graph, format.c_str(), file) == 0;
        gvFreeLayout(context, graph);
    }
    gvFreeContext(context);
    return drawn;
}

} // namespace

bool isPictureFile(const std::string& path) {
    const std::string extension = extensionOf(path);
    return extension == ".dot" || extension == ".svg" || extension == ".png";
}

bool writeGraphPicture(IFilterGraph* graph, const std::string& path, std::string* error) {
    if (!isPictureFile(path)) {
        *error = "cannot tell the picture format of \"" + path + "\" (use .dot, .svg or .png)";
        return false;
    }
    GraphHandle picture = buildGraph(describe(graph));
    if (!picture) {
        *error = "Graphviz cannot make a graph";
        return false;
    }
    // The extension without its dot names the Graphviz format: "picture.svg" gives "svg";
    // isPictureFile has already limited it to three.
    const std::string format = extensionOf(path).substr(1);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot write \"" + path + "\"";
        return false;
    }
    // A .dot file is the graph as built, without a layout: plain to read and
    // to compare.
    const bool drawn =
        format == "dot" ? agwrite(picture.get(), file) == 0 : render(picture.get(), format, file);
    // fclose is checked even after a good draw, since buffered bytes may fail to reach the file
    // only on close; when both fail, the drawing failure is reported.
    if (std::fclose(file) != 0 || !drawn) {
        *error = drawn ? "cannot write \"" + path + "\""
                       : "Graphviz cannot draw \"" + path + "\" as " + format;
        return false;
    }
    return true;
}

} // namespace kv::graphdot
