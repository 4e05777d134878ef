// Saving and loading a graph through IPersistStream, as UTF-8 text:
//   KVGRAPH 1
//   FILTER "<name>" {clsid}
//   SOURCE "<name>" "<file>"          a file source's loaded file
//   CONNECT "<out filter>" "<out pin id>" "<in filter>" "<in pin id>" {major} {subtype} {format
//   type} <format bytes in hex, or -> END
// Quoted texts escape '"' and '\' with a backslash, and line breaks as \n
// and \r so that every record stays on its line.
#include "graph/filter_graph.h"
#include "graph/pin_walk.h"
#include <deque>
#include <map>
#include <sstream>

namespace kv::media {
namespace {

// Once the text Load has read grows past 16 * 1024 * 1024 = 16,777,216 bytes, reading stops and
// the stream is reported as a corrupt graph file.
const size_t kMaxGraphText = 16 * 1024 * 1024;

std::string utf8(const std::wstring& w) {
    // The first call, with a null buffer, asks for the byte count. A count of 0, from empty input
    // or a failed conversion, yields an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), NULL, 0, NULL, NULL);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), s.data(), n, NULL, NULL);
    return s;
}

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), (int)s.size(), NULL, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), (int)s.size(), w.data(), n);
    return w;
}

std::string quoted(const std::wstring& w) {
    std::string out = "\"";
    // Escaping works on the UTF-8 bytes. Bytes of multi-byte sequences are all 0x80 or above, so
    // they never match the ASCII characters tested here. For example, the name ab"c is written as
    // "ab\"c".
    for (char c : utf8(w)) {
        if (c == '\n' || c == '\r') {
            out += c == '\n' ? "\\n" : "\\r";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Splits a line into words and quoted texts; false on an unterminated quote.
bool tokens(const std::string& line, std::vector<std::string>* out) {
    // Only the space character separates tokens. A quote starts a quoted text only at the start of
    // a token, so a quote inside a bare word is kept as it is. An empty quoted text yields an
    // empty token, and a backslash before any character other than n or r stands for that
    // character.
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            i++;
            continue;
        }
        std::string t;
        if (line[i] == '"') {
            i++;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    t += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else
                    t += c;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ')
                t += line[i++];
        }
        out->push_back(t);
    }
    return true;
}

// Writes two lowercase digits per byte, high nibble first; for example, bytes 0x1f 0xa0 give
// "1fa0". Zero bytes give "-", so the token is never empty and the record keeps its token count.
std::string hex(const BYTE* p, ULONG n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (ULONG i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s.empty() ? "-" : s;
}

// Appends to *out and accepts either letter case. "-" adds nothing, while an odd length or any
// non-hex character answers false.
bool unhex(const std::string& s, std::vector<BYTE>* out) {
    if (s == "-") return true;
    if (s.size() % 2) return false;
    auto val = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = val(s[i]), lo = val(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back((BYTE)(hi * 16 + lo));
    }
    return true;
}

// Any text that CLSIDFromString rejects makes the caller report a corrupt file.
bool parseGuid(const std::string& s, GUID* g) {
    return SUCCEEDED(CLSIDFromString(wide(s).c_str(), g));
}

std::wstring pinId(IPin* pin) {
    LPWSTR id = NULL;
    std::wstring result;
    // A failed QueryId leaves the id empty, and CoTaskMemFree accepts the NULL left in that case.
    if (SUCCEEDED(pin->QueryId(&id)) && id) result = id;
    CoTaskMemFree(id);
    return result;
}

// The order in which to make connections given as (upstream filter,
// downstream filter) name pairs: every connection out of a filter comes after
// all connections into it, because a transform can only offer output types
// once its input is connected. Connections inside a cycle, which no order
// satisfies, keep their given order at the end.
std::vector<size_t> upstreamFirst(const std::vector<std::pair<std::string, std::string>>& links) {
    // pendingInto counts the links into each filter. A link is ready when its upstream filter has
    // no links in, and placing the last link into a filter makes all links out of that filter
    // ready. For example, with links 0 = (Dec, Rend) and 1 = (Src, Dec), only link 1 starts ready,
    // since Src has no links in. Placing it drops Dec's count to 0, which readies link 0, so the
    // order is 1, 0. With A→B and B→A, nothing is ever ready, and both links fall to the tail
    // loop.
    std::map<std::string, size_t> pendingInto;
    std::map<std::string, std::vector<size_t>> outOf;
    for (size_t i = 0; i < links.size(); i++) {
        pendingInto[links[i].second]++;
        outOf[links[i].first].push_back(i);
    }
    std::deque<size_t> ready;
    for (size_t i = 0; i < links.size(); i++)
        if (!pendingInto.count(links[i].first)) ready.push_back(i);
    std::vector<size_t> order;
    std::vector<bool> placed(links.size());
    while (!ready.empty()) {
        size_t i = ready.front();
        ready.pop_front();
        order.push_back(i);
        placed[i] = true;
        if (--pendingInto[links[i].second] == 0)
            for (size_t next : outOf[links[i].second])
                ready.push_back(next);
    }
    for (size_t i = 0; i < links.size(); i++)
        if (!placed[i]) order.push_back(i);
    return order;
}

// One CONNECT record, held until every filter exists.
struct Connection {
    std::wstring from, fromPin, to, toPin;
    CMediaType type;
};

} // namespace

// Holds lock_ for the whole text. FILTER and SOURCE records follow members_ order, then the
// CONNECT records are reordered by upstreamFirst.
std::string FilterGraph::serialize() {
    CAutoLock lock(&lock_);
    std::ostringstream out;
    out << "KVGRAPH 1\n";
    auto nameOf = [this](IBaseFilter* f) {
        for (const Member& m : members_)
            if (m.filter.get() == f) return m.name;
        return std::wstring();
    };
    for (const Member& m : members_) {
        CLSID clsid = GUID_NULL;
        // A failed GetClassID leaves GUID_NULL in the record.
        m.filter->GetClassID(&clsid);
        out << "FILTER " << quoted(m.name) << " " << utf8(guidText(clsid)) << "\n";
        ComPtr<IFileSourceFilter> source;
        LPOLESTR file = NULL;
        if (SUCCEEDED(m.filter.as(IID_IFileSourceFilter, source)) &&
            SUCCEEDED(source->GetCurFile(&file, NULL)) && file)
            out << "SOURCE " << quoted(m.name) << " " << quoted(file) << "\n";
        // Freed whether or not GetCurFile filled it, because file starts as NULL.
        CoTaskMemFree(file);
    }
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::string> records;
    for (const Member& m : members_) {
        // Only output pins are walked, so each connection is recorded once, from its upstream
        // side.
        for (const ComPtr<IPin>& pin : pinsOf(m.filter.get(), PINDIR_OUTPUT, false)) {
            ComPtr<IPin> peer;
            if (FAILED(pin->ConnectedTo(peer.out())) || !peer) continue;
            ComPtr<IBaseFilter> peerFilter = ownerOf(peer.get());
            if (!peerFilter) continue;
            CMediaType mt;
            pin->ConnectionMediaType(&mt);
            const std::wstring peerName = nameOf(peerFilter.get());
            // links and records grow together, so an index from upstreamFirst picks the matching
            // record.
            links.emplace_back(utf8(m.name), utf8(peerName));
            records.push_back("CONNECT " + quoted(m.name) + " " + quoted(pinId(pin.get())) + " " +
                              quoted(peerName) + " " + quoted(pinId(peer.get())) + " " +
                              utf8(guidText(mt.majortype)) + " " + utf8(guidText(mt.subtype)) +
                              " " + utf8(guidText(mt.formattype)) + " " +
                              hex(mt.pbFormat, mt.cbFormat) + "\n");
        }
    }
    for (size_t i : upstreamFirst(links))
        out << records[i];
    out << "END\n";
    return out.str();
}

// Answers CLSID_FilterGraph even for a graph created as CLSID_FilterGraphNoThread, because both
// classes are created through FilterGraph::CreateInstance.
STDMETHODIMP FilterGraph::GetClassID(CLSID* pClassID) {
    CheckPointer(pClassID, E_POINTER);
    *pClassID = CLSID_FilterGraph;
    return S_OK;
}

STDMETHODIMP FilterGraph::IsDirty() {
    CAutoLock lock(&lock_);
    return dirty_ ? S_OK : S_FALSE;
}

STDMETHODIMP FilterGraph::Save(IStream* pStm, BOOL fClearDirty) {
    CheckPointer(pStm, E_POINTER);
    std::string text = serialize();
    ULONG written = 0;
    HRESULT hr = pStm->Write(text.data(), (ULONG)text.size(), &written);
    if (FAILED(hr)) return hr;
    // A partial write counts as failure, and dirty_ stays set.
    if (written != text.size()) return STG_E_MEDIUMFULL;
    if (fClearDirty) {
        CAutoLock lock(&lock_);
        dirty_ = false;
    }
    return S_OK;
}

STDMETHODIMP FilterGraph::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    CheckPointer(pcbSize, E_POINTER);
    // Builds the full text to measure it, so the size is exact for the graph at this moment.
    pcbSize->QuadPart = serialize().size();
    return S_OK;
}

// Loads into this graph; a malformed text answers VFW_E_CORRUPT_GRAPH_FILE,
// a filter or connection that cannot be made answers its own failure. The
// connections are made after all filters exist, upstream first, whatever
// their order in the text: older files list them in the order the filters
// were added.
STDMETHODIMP FilterGraph::Load(IStream* pStm) {
    // Reads the whole stream before taking lock_. Any failure after that returns at once and
    // leaves the filters and connections already made in the graph. Lines after END are not read,
    // and dirty_ is cleared only on success.
    CheckPointer(pStm, E_POINTER);
    std::string text;
    char buffer[4096];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = pStm->Read(buffer, sizeof(buffer), &got);
        if (FAILED(hr)) return hr;
        if (got == 0) break;
        text.append(buffer, got);
        if (text.size() > kMaxGraphText) return VFW_E_CORRUPT_GRAPH_FILE;
    }
    std::istringstream in(text);
    std::string line;
    // The header must be exactly the first line.
    if (!std::getline(in, line) || line != "KVGRAPH 1") return VFW_E_CORRUPT_GRAPH_FILE;
    CAutoLock lock(&lock_);
    std::vector<Connection> connections;
    std::vector<std::pair<std::string, std::string>> links;
    bool ended = false;
    while (!ended && std::getline(in, line)) {
        std::vector<std::string> t;
        if (!tokens(line, &t) || t.empty()) return VFW_E_CORRUPT_GRAPH_FILE;
        if (t[0] == "END" && t.size() == 1) {
            ended = true;
        } else if (t[0] == "FILTER" && t.size() == 3) {
            CategoryEntry entry;
            if (!parseGuid(t[2], &entry.clsid)) return VFW_E_CORRUPT_GRAPH_FILE;
            BuiltinFilter builtin;
            // For a built-in class, entry.create is set to its creator before createEntryFilter
            // runs.
            if (findBuiltinFilter(entry.clsid, &builtin)) entry.create = builtin.create;
            ComPtr<IBaseFilter> filter;
            HRESULT hr = createEntryFilter(entry, filter.out());
            if (SUCCEEDED(hr)) hr = AddFilter(filter.get(), wide(t[1]).c_str());
            if (FAILED(hr)) return hr;
        } else if (t[0] == "SOURCE" && t.size() == 3) {
            ComPtr<IBaseFilter> filter;
            ComPtr<IFileSourceFilter> source;
            // The named filter must come from an earlier FILTER record, because each record is
            // applied as it is read.
            HRESULT hr = FindFilterByName(wide(t[1]).c_str(), filter.out());
            if (SUCCEEDED(hr)) hr = filter.as(IID_IFileSourceFilter, source);
            if (SUCCEEDED(hr)) hr = source->Load(wide(t[2]).c_str(), NULL);
            if (FAILED(hr)) return hr;
        } else if (t[0] == "CONNECT" && t.size() == 9) {
            Connection c{wide(t[1]), wide(t[2]), wide(t[3]), wide(t[4]), {}};
            std::vector<BYTE> format;
            if (!parseGuid(t[5], &c.type.majortype) || !parseGuid(t[6], &c.type.subtype) ||
                !parseGuid(t[7], &c.type.formattype) || !unhex(t[8], &format))
                return VFW_E_CORRUPT_GRAPH_FILE;
            // An empty format ("-") leaves the type without a format block, while a failed
            // SetFormat is taken as an allocation failure.
            if (!format.empty() && !c.type.SetFormat(format.data(), (ULONG)format.size()))
                return E_OUTOFMEMORY;
            connections.push_back(std::move(c));
            links.emplace_back(t[1], t[3]);
        } else {
            return VFW_E_CORRUPT_GRAPH_FILE;
        }
    }
    // A text that ends before its END record is treated as corrupt, even if every record in it was
    // valid.
    if (!ended) return VFW_E_CORRUPT_GRAPH_FILE;
    for (size_t i : upstreamFirst(links)) {
        Connection& c = connections[i];
        ComPtr<IBaseFilter> from, to;
        ComPtr<IPin> out, inPin;
        HRESULT hr = FindFilterByName(c.from.c_str(), from.out());
        if (SUCCEEDED(hr)) hr = FindFilterByName(c.to.c_str(), to.out());
        if (SUCCEEDED(hr)) hr = from->FindPin(c.fromPin.c_str(), out.out());
        if (SUCCEEDED(hr)) hr = to->FindPin(c.toPin.c_str(), inPin.out());
        // Pins are found by the ids saved with QueryId and joined with the saved media type.
        if (SUCCEEDED(hr)) hr = ConnectDirect(out.get(), inPin.get(), &c.type);
        if (FAILED(hr)) return hr;
    }
    dirty_ = false;
    return S_OK;
}

} // namespace kv::media
