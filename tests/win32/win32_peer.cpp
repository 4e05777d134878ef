// The second process of the cross-process platform tests.
//   win32_peer write PREFIX COUNT  - prints "ready", waits for a line, then sets
//                                     COUNT values PREFIX<i> under HKCU\Software\KvConcurrent
//   win32_peer churn               - rewrites a 256 KiB value and a sequence number
//                                     forever, printing each committed number
//   win32_peer hold NAME           - opens shared memory NAME, prints "held", waits
//   win32_peer debug TEXT          - writes TEXT to the debug channel
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {
HKEY createKey(const char* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        std::exit(2);
    return key;
}

int writeValues(const std::string& prefix, int count) {
    HKEY key = createKey("Software\\KvConcurrent");
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (DWORD i = 0; i < static_cast<DWORD>(count); ++i) {
        std::string name = prefix + std::to_string(i);
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i),
                           sizeof i) != ERROR_SUCCESS)
            return 3;
    }
    RegCloseKey(key);
    std::cout << "done" << std::endl;
    return 0;
}

int churn() {
    HKEY key = createKey("Software\\KvChurn");
    std::string blob(256 * 1024, '\0');
    for (DWORD i = 1;; ++i) {
        std::memset(blob.data(), static_cast<int>(i % 251), blob.size());
        if (RegSetValueExA(key, "blob", 0, REG_BINARY, reinterpret_cast<BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size())) != ERROR_SUCCESS ||
            RegSetValueExA(key, "seq", 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), sizeof i) !=
                ERROR_SUCCESS)
            return 3;
        std::cout << i << std::endl;
    }
}

int hold(const char* name) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!mapping) return 3;
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    CloseHandle(mapping);
    std::cout << "released" << std::endl;
    std::getline(std::cin, line);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4) return writeValues(argv[2], std::atoi(argv[3]));
    if (mode == "churn") return churn();
    if (mode == "hold" && argc == 3) return hold(argv[2]);
    if (mode == "debug" && argc == 3) {
        OutputDebugStringA(argv[2]);
        return 0;
    }
    std::fprintf(stderr, "usage: win32_peer write|churn|hold|debug ...\n");
    return 1;
}
