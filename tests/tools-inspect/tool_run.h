// The tools as a user runs them, and Python to read what they write.
#pragma once
#include "child_process.h"
#include "test_env.h"

#include <string>
#include <vector>

namespace kvinspecttest {

struct Result {
    int status;
    std::string out, err;
};

inline Result tool(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), kvtest::buildBinDir() + "/" + name);
    const kvtest::Finished run = kvtest::runProgram(args);
    return {run.exitCode, run.out, run.err};
}

// Runs a Python program with `input` on its standard input; its output, or
// "exit N: <errors>" when it failed (a JSON text that does not parse fails).
inline std::string python(const std::string& program, const std::string& input,
                          const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    const kvtest::Finished run = kvtest::runProgram(argv, {}, input);
    return run.exitCode == 0 ? run.out : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

// Registers the test source module in this test's registry.
inline bool registerTestSource() {
    return kvtest::runProgram({KV_REGSVR32, "/s", KV_TEST_SOURCE_MODULE}).exitCode == 0;
}

} // namespace kvinspecttest
