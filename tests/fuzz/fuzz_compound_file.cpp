// Compound files through StgOpenStorage: open the image read-only, walk every
// storage and read every stream to its end. Damage must answer an error code;
// a crash, a read outside the image or a loop is a finding.
#include "fuzz_env.h"

#include <objbase.h>

#include <filesystem>

namespace {

std::wstring g_path;

void readAll(IStorage* storage, int depth) {
    IEnumSTATSTG* elements = nullptr;
    if (depth > 32 || FAILED(storage->EnumElements(0, nullptr, 0, &elements))) return;
    STATSTG stat{};
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        const DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE;
        if (stat.type == STGTY_STREAM) {
            IStream* stream = nullptr;
            if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, mode, 0, &stream))) {
                char buffer[4096];
                ULONG got = 0;
                while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
                }
                stream->Release();
            }
        } else if (stat.type == STGTY_STORAGE) {
            IStorage* child = nullptr;
            if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, mode, nullptr, 0, &child))) {
                readAll(child, depth + 1);
                child->Release();
            }
        }
        CoTaskMemFree(stat.pwcsName);
    }
    elements->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::initPlatform();
    g_path = std::filesystem::path(kvfuzz::scratchDir() + "/fuzz.stg").wstring();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::writeScratchFile("fuzz.stg", data, size);
    IStorage* root = nullptr;
    if (SUCCEEDED(StgOpenStorage(g_path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                 0, &root))) {
        readAll(root, 0);
        root->Release();
    }
    return 0;
}
