/*
 * Supplies the compound-file tests with file and stream plumbing. Paths come from the shared
 * scratch directory, byte patterns are rebuilt from a seed so a test can recreate the expected
 * contents, and whole files are read or written in binary mode. runOlefile joins the
 * directory-checking prelude, the caller's script and a final print('ok') into one Python file and
 * runs it, so a test compares the returned text with "ok". writeStream and readStream move a whole
 * byte vector into or out of one named stream of an IStorage and report a short transfer as
 * E_FAIL.
 */
#include "storage_test_support.h"
#include "child_process.h"
#include "test_env.h"

#include <fstream>
#include <iterator>

namespace comtest {

std::string scratchFile(const std::string& name) {
    return kvtest::scratchDir() + "/" + name;
}

std::wstring wide(const std::string& path) {
    // Widens each char on its own, one wide character per byte, with no code-page conversion.
    return std::wstring(path.begin(), path.end());
}

std::vector<uint8_t> pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    // Derives a starting state from the seed. The state then advances by a 32-bit multiply-add
    // that wraps, and each byte is bits 16 to 23 of it, so the same size and seed always give the
    // same bytes.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

std::vector<uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened yields an empty vector, because the stream iterator starts out
    // equal to the end iterator.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Checks what the format requires of the directory: every entry reachable
// exactly once, siblings ordered (length, then upper-case), red-black rules.
static const char* kPrelude = R"PY(
import sys, olefile

def key(name):
    return (len(name.encode('utf-16-le')) // 2, name.upper())

def check_tree(ole):
    seen = set()
    def walk(sid, lo, hi):
        if sid == olefile.NOSTREAM:
            return 1
        assert sid not in seen, 'entry %d reached twice' % sid
        seen.add(sid)
        e = ole.direntries[sid] or ole._load_direntry(sid)
        k = key(e.name)
        assert (lo is None or lo < k) and (hi is None or k < hi), 'order at ' + e.name
        left = walk(e.sid_left, lo, k)
        right = walk(e.sid_right, k, hi)
        assert left == right, 'black height differs under ' + e.name
        if e.color == 0:
            for c in (e.sid_left, e.sid_right):
                if c != olefile.NOSTREAM:
                    assert ole.direntries[c].color == 1, 'red child of red ' + e.name
        if e.entry_type in (1, 5):
            walk(e.sid_child, None, None)
        return left + (1 if e.color == 1 else 0)
    root = ole.direntries[0]
    walk(root.sid_child, None, None)
)PY";

std::string runOlefile(const std::string& script, const std::vector<std::string>& args) {
    const std::string path = scratchFile("check.py");
    // print('ok') is reached only if every assertion in the prelude and the script passed, because
    // a failed assert raises and ends Python first.
    std::ofstream(path) << kPrelude << script << "\nprint('ok')\n";
    std::vector<std::string> argv{KV_PYTHON, path};
    argv.insert(argv.end(), args.begin(), args.end());
    kvtest::Finished run = kvtest::runProgram(argv);
    // On exit code 0 trailing newlines are cut, so the output "ok\n" compares equal to "ok".
    // Otherwise stdout and stderr are joined so the traceback shows in the test failure.
    return run.exitCode == 0 ? run.out.substr(0, run.out.find_last_not_of('\n') + 1)
                             : run.out + run.err;
}

HRESULT writeStream(IStorage* storage, const wchar_t* name, const std::vector<uint8_t>& data) {
    IStream* stream = nullptr;
    HRESULT hr =
        storage->CreateStream(name, STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(data.data(), ULONG(data.size()), &written);
    // Released before the result is judged, so every path lets go of the stream.
    stream->Release();
    // A write that succeeds but stores fewer bytes than asked is reported as E_FAIL.
    if (SUCCEEDED(hr) && written != data.size()) hr = E_FAIL;
    return hr;
}

HRESULT readStream(IStorage* storage, const wchar_t* name, std::vector<uint8_t>& data) {
    IStream* stream = nullptr;
    HRESULT hr = storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(hr)) return hr;
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name string that would then need freeing.
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) {
        // Sized to the stream's full length and filled by a single Read. If the read then fails,
        // data already holds this resized, zero-filled buffer.
        data.assign(size_t(stat.cbSize.QuadPart), 0);
        ULONG got = 0;
        hr = stream->Read(data.data(), ULONG(data.size()), &got);
        if (SUCCEEDED(hr) && got != data.size()) hr = E_FAIL;
    }
    stream->Release();
    return hr;
}

} // namespace comtest
