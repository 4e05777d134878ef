// Profile strings in ini files. A file name without a '/' lives in the
// user's profile folder ($XDG_CONFIG_HOME/kelvane, else ~/.config/kelvane);
// GetProfileString and friends use "win.ini" there. Files are UTF-8; section
// and key names compare without regard to ASCII case. A write rewrites the
// file through a temporary and a rename, under an flock() of the file, so
// concurrent writers (threads or processes) lose nothing and readers never
// see half a file.
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    std::string key; // empty for a line kept as it was (comment, blank)
    std::string value;
};
struct Section {
    std::string name;
    std::vector<Entry> entries;
};
// Lines before the first section are kept in a section with an empty name.
using Ini = std::vector<Section>;

std::string trim(std::string_view text) {
    size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t\r");
    return std::string(text.substr(b, e - b + 1));
}

bool same(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

Ini parse(const std::string& text) {
    Ini ini(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(std::string_view(text).substr(at, end - at));
        at = end + 1;
        size_t close = line.find(']');
        size_t equals = line.find('=');
        if (!line.empty() && line[0] == '[' && close != std::string::npos) {
            ini.push_back({trim(std::string_view(line).substr(1, close - 1)), {}});
        } else if (equals != std::string::npos && line[0] != ';') {
            ini.back().entries.push_back({trim(std::string_view(line).substr(0, equals)),
                                          trim(std::string_view(line).substr(equals + 1))});
        } else {
            ini.back().entries.push_back({{}, line});
        }
    }
    return ini;
}

std::string render(const Ini& ini) {
    std::string out;
    for (size_t i = 0; i < ini.size(); ++i) {
        if (i > 0) out += "[" + ini[i].name + "]\n";
        for (const Entry& e : ini[i].entries)
            out += e.key.empty() ? e.value + "\n" : e.key + "=" + e.value + "\n";
    }
    return out;
}

Section* findSection(Ini& ini, const char* name) {
    for (size_t i = 1; i < ini.size(); ++i)
        if (same(ini[i].name, name)) return &ini[i];
    return nullptr;
}

Entry* findEntry(Section& section, const char* key) {
    for (Entry& e : section.entries)
        if (!e.key.empty() && same(e.key, key)) return &e;
    return nullptr;
}

std::string pathOf(const char* file) {
    std::string name = file && *file ? file : "win.ini";
    if (name.find('/') != std::string::npos) return name;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/kelvane/" + name;
}

std::string readAll(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

std::string readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text = readAll(fd);
    ::close(fd);
    return text;
}

void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens and locks the file, making sure the lock is on the file the name
// names now (a concurrent writer may have renamed a new one into place).
int lockFile(const std::string& path) {
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat held, named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
}

// Applies `change` to the file's contents; FALSE with the error when the
// file cannot be written.
template <typename Change> BOOL modify(const char* file, Change change) {
    std::string path = pathOf(file);
    makeFolders(path);
    int fd = lockFile(path);
    if (fd < 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    Ini ini = parse(readAll(fd));
    change(ini);
    std::string temp =
        path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(::gettid());
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = out >= 0 && writeAll(out, render(ini));
    if (out >= 0) ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) SetLastError(ERROR_WRITE_FAULT);
    return ok ? TRUE : FALSE;
}

// The value of a key, quotes around it removed; nullopt when absent.
std::optional<std::string> lookup(const char* file, const char* section, const char* key) {
    Ini ini = parse(readFile(pathOf(file)));
    Section* s = findSection(ini, section);
    Entry* e = s ? findEntry(*s, key) : nullptr;
    if (!e) return std::nullopt;
    std::string v = e->value;
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return v;
}

// The names of the sections, or of the keys of a section: each terminated,
// the list ending in an extra zero.
std::vector<std::string> names(const char* file, const char* section) {
    Ini ini = parse(readFile(pathOf(file)));
    std::vector<std::string> list;
    if (!section) {
        for (size_t i = 1; i < ini.size(); ++i)
            list.push_back(ini[i].name);
    } else if (Section* s = findSection(ini, section)) {
        for (const Entry& e : s->entries)
            if (!e.key.empty()) list.push_back(e.key);
    }
    return list;
}

// Text in the caller's width and code page.
std::wstring toCaller(const std::string& utf8, wchar_t) {
    return kvwin32::utf8ToWide(utf8);
}
std::string toCaller(const std::string& utf8, char) {
    return kvwin32::wideToAnsi(kvwin32::utf8ToWide(utf8));
}
std::optional<std::string> fromCaller(const wchar_t* text) {
    if (!text) return std::nullopt;
    return kvwin32::wideToUtf8(text);
}
std::optional<std::string> fromCaller(const char* text) {
    if (!text) return std::nullopt;
    return kvwin32::wideToUtf8(kvwin32::ansiToWide(text));
}
const char* orNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// Copies into the caller's buffer with the original's truncation rules:
// a value is cut to size - 1 characters (result size - 1); a list is cut
// at size - 2 and still ends in two zeros (result size - 2).
template <typename Char>
DWORD deliver(const std::vector<std::string>& parts, bool list, Char* out, DWORD size) {
    if (!out || size == 0) return 0;
    std::basic_string<Char> all;
    for (const std::string& part : parts) {
        all += toCaller(part, Char());
        if (list) all += Char(0);
    }
    if (list && size < 2) {
        out[0] = 0;
        return 0;
    }
    if (!list && all.size() < size) {
        std::copy(all.begin(), all.end(), out);
        out[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    if (list && all.size() + 1 <= size) {
        std::copy(all.begin(), all.end(), out);
        out[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    DWORD keep = list ? size - 2 : size - 1;
    std::copy(all.begin(), all.begin() + keep, out);
    out[keep] = 0;
    if (list) out[keep + 1] = 0;
    return keep;
}

template <typename Char>
DWORD getString(const Char* section, const Char* key, const Char* fallback, Char* out, DWORD size,
                const Char* file) {
    auto s = fromCaller(section), k = fromCaller(key), f = fromCaller(file);
    if (!s || !k) return deliver(names(orNull(f), orNull(s)), true, out, size);
    auto value = lookup(orNull(f), s->c_str(), k->c_str());
    if (!value) {
        // The default loses its trailing blanks, as on the original.
        std::string d = fromCaller(fallback).value_or("");
        d.erase(d.find_last_not_of(' ') + 1);
        value = d;
    }
    SetLastError(ERROR_SUCCESS);
    return deliver({*value}, false, out, size);
}

template <typename Char>
UINT getInt(const Char* section, const Char* key, INT fallback, const Char* file) {
    auto s = fromCaller(section), k = fromCaller(key), f = fromCaller(file);
    if (!s || !k) return static_cast<UINT>(fallback);
    auto value = lookup(orNull(f), s->c_str(), k->c_str());
    if (!value) return static_cast<UINT>(fallback);
    // Leading digits count; a value without any is 0.
    return static_cast<UINT>(std::strtol(value->c_str(), nullptr, 10));
}

template <typename Char>
BOOL writeString(const Char* section, const Char* key, const Char* value, const Char* file) {
    auto s = fromCaller(section), k = fromCaller(key), v = fromCaller(value), f = fromCaller(file);
    if (!s) {
        if (!k && !v) return TRUE; // "flush the cache": there is none
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return modify(orNull(f), [&](Ini& ini) {
        Section* target = findSection(ini, s->c_str());
        if (!k) { // no key: the section goes
            if (target) ini.erase(ini.begin() + (target - ini.data()));
            return;
        }
        if (!target && !v) return;
        if (!target) {
            ini.push_back({*s, {}});
            target = &ini.back();
        }
        Entry* entry = findEntry(*target, k->c_str());
        if (!v) { // no value: the key goes
            if (entry)
                target->entries.erase(target->entries.begin() + (entry - target->entries.data()));
        } else if (entry) {
            entry->value = *v;
        } else {
            target->entries.push_back({*k, *v});
        }
    });
}
} // namespace

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                 LPSTR out, DWORD size, LPCSTR file) {
    return getString(section, key, fallback, out, size, file);
}
extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback,
                                                 LPWSTR out, DWORD size, LPCWSTR file) {
    return getString(section, key, fallback, out, size, file);
}
extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback,
                                             LPCSTR file) {
    return getInt(section, key, fallback, file);
}
extern "C" UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT fallback,
                                             LPCWSTR file) {
    return getInt(section, key, fallback, file);
}
extern "C" BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                  LPCSTR file) {
    return writeString(section, key, value, file);
}
extern "C" BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                                  LPCWSTR file) {
    return writeString(section, key, value, file);
}
extern "C" DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out,
                                          DWORD size) {
    return getString<char>(section, key, fallback, out, size, nullptr);
}
extern "C" DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback,
                                          LPWSTR out, DWORD size) {
    return getString<wchar_t>(section, key, fallback, out, size, nullptr);
}
extern "C" UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT fallback) {
    return getInt<char>(section, key, fallback, nullptr);
}
extern "C" UINT WINAPI GetProfileIntW(LPCWSTR section, LPCWSTR key, INT fallback) {
    return getInt<wchar_t>(section, key, fallback, nullptr);
}
extern "C" BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return writeString<char>(section, key, value, nullptr);
}
extern "C" BOOL WINAPI WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    return writeString<wchar_t>(section, key, value, nullptr);
}
