// Resource scripts through kvrc's preprocessor, parser and emitter. The input
// is the script; after a NUL byte come the bytes of every data file the script
// names (an icon, custom data), else the test fixtures' icon. A script error
// is an RcError; anything else is a finding.
#include "emitter.h"
#include "parser.h"
#include "preprocessor.h"

#include "fuzz_env.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {
std::vector<uint8_t> g_icon;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream in(KV_FUZZ_RC_DATA "/app.ico", std::ios::binary);
    g_icon.assign(std::istreambuf_iterator<char>(in), {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::vector<uint8_t> dataFile =
        split == std::string::npos ? g_icon
                                   : std::vector<uint8_t>(input.begin() + split + 1, input.end());
    const std::string script =
        kvfuzz::writeScratchFile("fuzz.rc", data, split == std::string::npos ? size : split);
    try {
        kvrc::Preprocessor pre({KV_FUZZ_RC_DATA, KV_FUZZ_RC_HEADERS});
        pre.define("RC_INVOKED", "1");
        auto resources = kvrc::parseScript(
            pre.run(script), [&](const std::string&, const kvrc::Location&) { return dataFile; });
        std::ostringstream source;
        kvrc::emitSource(source, resources, "fuzz.rc");
    } catch (const kvrc::RcError&) {
    }
    return 0;
}
