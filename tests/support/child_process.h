// Real second processes for cross-process tests: a program started with
// posix_spawnp, talked to line by line through its standard input and output.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvtest {
struct Finished {
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program (a path, or a name looked up on PATH) to its end, with
// `input` on its standard input, capturing both output streams. `env` entries
// ("NAME=value") are added to this process's environment.
Finished runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                    const std::string& input = {});

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {});
    ~ChildProcess(); // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& line);
    // Sends one command line and returns the child's one-line answer ("" when
    // the child ended or took longer than 10 s).
    std::string ask(const std::string& line);
    // Reads the next line the child writes on its own ("" on end or timeout).
    std::string readLine(int timeoutMs = 10000);
    void kill(int signal);
    Finished wait();

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
};
} // namespace kvtest
