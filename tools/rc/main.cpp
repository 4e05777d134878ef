// kvrc: compiles a resource script (.rc) into a C++ source holding the
// resources as data. Usage:
//   kvrc [-I dir]... [-D name[=value]]... [--depfile file] -o out.cpp script.rc
// Errors are printed as "file:line: message"; the exit status is then 1.
#include "emitter.h"
#include "parser.h"
#include "preprocessor.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

// Status 2 marks a command-line mistake, as distinct from status 1, which marks a failed compile.
int usage() {
    std::cerr << "usage: kvrc [-I dir]... [-D name[=value]]... [--depfile file] -o out.cpp "
                 "script.rc\n";
    return 2;
}

// The SDK's headers beside an installed kvrc (bin/../include/kelvane).
std::string installedIncludeDir() {
    char self[4096];
    // readlink does not terminate what it writes, so one byte is held back for the terminator
    // added below. If the call fails, the result is an empty folder.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    std::string dir = kvrc::Preprocessor::directoryOf(self);
    // Taking directoryOf twice climbs from the program to the folder above its bin, so
    // ".../bin/kvrc" gives ".../include/kelvane".
    return kvrc::Preprocessor::directoryOf(dir) + "/include/kelvane";
}

std::string escapeForDepfile(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;
    std::string output, depfile, input;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // prefix is the option's length. A value glued to the option ("-Iinc") is cut off after
        // it; otherwise the next argument is taken ("-I inc"). A missing value gives an empty
        // string rather than an error.
        auto value = [&](size_t prefix) -> std::string {
            if (arg.size() > prefix) return arg.substr(prefix);
            if (i + 1 < argc) return argv[++i];
            return "";
        };
        // rfind at position 0 tests for a prefix, so both "-Ifoo" and "-I foo" match here.
        if (arg.rfind("-I", 0) == 0)
            includeDirs.push_back(value(2));
        else if (arg.rfind("-D", 0) == 0) {
            std::string d = value(2);
            size_t eq = d.find('=');
            // A define without '=' gets the value 1: "-DDEBUG" gives DEBUG=1 and "-DLEVEL=3" gives
            // LEVEL=3.
            defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
        } else if (arg == "-o")
            output = value(2);
        else if (arg == "--depfile")
            depfile = value(9);
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else if (input.empty())
            input = arg;
        else
            return usage();
    }
    if (input.empty() || output.empty()) return usage();
    // The SDK's headers are searched after every folder given with -I.
    includeDirs.push_back(installedIncludeDir());

    kvrc::Preprocessor pre(includeDirs);
    // These are defined before any command-line define is applied.
    pre.define("RC_INVOKED", "1");
    pre.define("_WIN32", "1");
    for (const auto& [name, value] : defines)
        pre.define(name, value);

    std::vector<std::string> dataFiles;
    // Reads a file that the script names for its data. It is looked up first beside the file that
    // names it, then beside the main script. Each path read is recorded for the depfile.
    auto readFile = [&](const std::string& name, const kvrc::Location& where) {
        std::string path =
            kvrc::Preprocessor::findFile(name, {kvrc::Preprocessor::directoryOf(where.file),
                                                kvrc::Preprocessor::directoryOf(input)});
        std::ifstream in(path, std::ios::binary);
        if (!in) throw kvrc::RcError(where, "cannot open '" + name + "'");
        dataFiles.push_back(path);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };

    try {
        std::vector<kvrc::Resource> resources = kvrc::parseScript(pre.run(input), readFile);
        std::ostringstream source;
        // The emitted source gets only the script's base name: "res/app.rc" gives "app.rc". With
        // no '/', npos + 1 wraps to 0 and the whole name is kept.
        kvrc::emitSource(source, resources, input.substr(input.find_last_of('/') + 1));
        std::ofstream out(output, std::ios::binary);
        out << source.str();
        // The result of flush shows whether every write reached the file, including the open.
        if (!out.flush()) {
            std::cerr << output << ": cannot write\n";
            return 1;
        }
    } catch (const kvrc::RcError& e) {
        std::cerr << e.where.file << ":" << e.where.line << ": " << e.what() << "\n";
        // The output is deleted so that no file is left behind from a failed compile. If it was
        // never opened, the call just fails.
        std::remove(output.c_str());
        return 1;
    }
    // The depfile makes the output depend on every file the preprocessor read and every data file
    // the script named. Any error has already returned above.
    if (!depfile.empty()) {
        std::ofstream dep(depfile);
        dep << escapeForDepfile(output) << ":";
        for (const std::string& f : pre.filesRead())
            dep << " \\\n  " << escapeForDepfile(f);
        for (const std::string& f : dataFiles)
            dep << " \\\n  " << escapeForDepfile(f);
        dep << "\n";
    }
    return 0;
}
