/*
 * Runs other programs for the tests over pipes. runProgram starts one, feeds it its whole input,
 * then collects both output streams and its exit. ChildProcess keeps one running so the test can
 * trade lines with it. Both go through spawn, which starts the program by name on PATH. It gets
 * the current environment overlaid with the given entries, and the given descriptors as its
 * standard streams. Both also go through reap, which waits for the program and decodes how it
 * ended. Every pipe is opened close-on-exec, so the child keeps only the ends that dup2 places on
 * 0, 1 and 2.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvtest {
namespace {
// Entries are keyed by the text before the first '='. So LANG=C in extra replaces an inherited
// LANG, and the result comes out sorted by name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> merged;
    auto add = [&](const std::string& entry) { merged[entry.substr(0, entry.find('='))] = entry; };
    for (char** e = environ; *e; ++e)
        add(*e);
    for (const auto& entry : extra)
        add(entry);
    std::vector<std::string> result;
    for (auto& [name, entry] : merged)
        result.push_back(entry);
    return result;
}

// The pointers borrow each string's buffer, so the strings must stay unchanged until the pointers
// are used. The trailing null ends the array, as exec needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Starts argv with the given descriptors as its standard streams.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env, int in, int out,
            int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<std::string> environment = mergedEnvironment(env);
    auto args = pointers(argv);
    auto envp = pointers(environment);
    pid_t pid = -1;
    // posix_spawnp returns its error number instead of setting errno, which is why rc is passed to
    // strerror.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

Finished reap(pid_t pid) {
    Finished result;
    int status = 0;
    // Retries while a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Either the exit code or the ending signal is filled in, depending on how the child ended.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Reads both streams to their ends together, so a program that fills one
// while the other is being waited on cannot stall.
void readBoth(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd streams[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    char buffer[4096];
    // Runs until both descriptors are marked -1, each having reached end of file or failed.
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // At end of stream revents may hold only POLLHUP. read then returns 0 and the stream
            // is marked done.
            if (streams[i].fd < 0 || !streams[i].revents) continue;
            ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                streams[i].fd = -1; // poll skips negative descriptors
        }
    }
}
} // namespace

Finished runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = spawn(argv, env, in[0], out[1], err[1]);
    close(in[0]);
    // Small inputs: they fit the pipe's buffer, so writing cannot block.
    signal(SIGPIPE, SIG_IGN);
    ssize_t written = write(in[1], input.data(), input.size());
    (void)written; // a program that does not read its input ignores it
    // Closing the write end gives the child end of file on its input.
    close(in[1]);
    // These are the parent's copies of the child's write ends. While they stay open, readBoth
    // would never see end of file.
    close(out[1]);
    close(err[1]);
    std::string outText, errText;
    readBoth(out[0], err[0], outText, errText);
    close(out[0]);
    close(err[0]);
    // Reaped only once both streams have ended.
    Finished result = reap(pid);
    result.out = std::move(outText);
    result.err = std::move(errText);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
    // A child that dies must not take the test with it on the next write.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The child's standard error is the test's own, not captured.
    pid_ = spawn(argv, env, in[0], out[1], STDERR_FILENO);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
}

// A child not yet waited for is killed and reaped here, so it does not outlive the object.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(pid_);
    }
    close(toChild_);
    close(fromChild_);
}

// Returns the next line without its newline, taken from pending_ or after reading more. Bytes past
// the newline stay in pending_ for the next call. The timeout applies to each poll, and the call
// returns an empty string on timeout, end of file or error.
std::string ChildProcess::readLine(int timeoutMs) {
    for (;;) {
        if (size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd ready{fromChild_, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0) return {};
        char buffer[512];
        ssize_t n = read(fromChild_, buffer, sizeof buffer);
        if (n <= 0) return {};
        pending_.append(buffer, n);
    }
}

void ChildProcess::send(const std::string& line) {
    std::string text = line + "\n";
    ssize_t written = write(toChild_, text.data(), text.size());
    (void)written; // a dead child shows up as a missing answer
}

// Sends one line and reads one answer, using readLine's default timeout.
std::string ChildProcess::ask(const std::string& line) {
    send(line);
    return readLine();
}

// The child still has to be reaped, by wait or by the destructor.
void ChildProcess::kill(int signal) {
    ::kill(pid_, signal);
}

// Closing the child's input first gives it end of file, so a child that reads until then can exit
// while reap waits. Setting pid_ to -1 keeps the destructor from killing or reaping it again.
Finished ChildProcess::wait() {
    close(toChild_);
    toChild_ = -1;
    Finished result = reap(pid_);
    pid_ = -1;
    return result;
}
} // namespace kvtest
