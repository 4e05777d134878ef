// The file API: a write/seek/read round trip and the error codes callers
// test for.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test works in its own folder under the gtest temp dir, named by process id, with one file
// path in it. SetUp removes a file left by a crashed run so CREATE_NEW starts clean. TearDown
// unlinks the file before rmdir, which only removes an empty folder.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        folder = ::testing::TempDir() + "kvfiles-" + std::to_string(GetCurrentProcessId());
        ::mkdir(folder.c_str(), 0700);
        path = folder + "/clip.wav";
        ::unlink(path.c_str());
    }
    void TearDown() override {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    // Uses share mode 0 and no template; callers pick the access and disposition.
    HANDLE open(DWORD access, DWORD disposition) {
        return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    std::string folder, path;
};

TEST_F(Files, WriteSeekReadRoundTrip) {
    HANDLE file = open(GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "RIFF....WAVE", 12, &done, nullptr));
    EXPECT_EQ(done, 12u);
    // Overwriting four bytes inside the file leaves its size at 12.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(WriteFile(file, "\x24\0\0\0", 4, &done, nullptr));
    LARGE_INTEGER size{}, at{}, move{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 12);
    EXPECT_EQ(GetFileSize(file, nullptr), 12u);
    // -4 from FILE_END lands on 12 - 4 = 8, so an 8-byte read there gets only the 4 bytes left.
    move.QuadPart = -4;
    ASSERT_TRUE(SetFilePointerEx(file, move, &at, FILE_END));
    EXPECT_EQ(at.QuadPart, 8);
    char tail[8] = {};
    ASSERT_TRUE(ReadFile(file, tail, sizeof tail, &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(tail, 4), "WAVE");
    // At the end: success with nothing read.
    ASSERT_TRUE(ReadFile(file, tail, sizeof tail, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // An OVERLAPPED read is at its offset, sets its event, keeps the position.
    OVERLAPPED at4{};
    at4.Offset = 4;
    // The event is created manual-reset and unsignaled, so the zero-timeout wait can only succeed
    // if the read signaled it.
    at4.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadFile(file, tail, 4, &done, &at4));
    EXPECT_EQ(tail[0], '\x24');
    EXPECT_EQ(WaitForSingleObject(at4.hEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 12u);
    // Truncation at the position.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    // SetEndOfFile cuts at the current position 4, so the size drops from 12 to 4.
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    CloseHandle(at4.hEvent);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, DispositionsAndErrorCodes) {
    HANDLE missing = open(GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(missing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing parent folder gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    HANDLE noFolder = CreateFileA((folder + "/none/x").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(noFolder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    HANDLE first = open(GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    WriteFile(first, "data", 4, nullptr, nullptr);
    CloseHandle(first);
    // CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS, while OPEN_ALWAYS succeeds and
    // reports the different code ERROR_ALREADY_EXISTS.
    EXPECT_EQ(open(GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    HANDLE again = open(GENERIC_READ, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(again, nullptr), 4u);
    // Writing through a read-only handle and seeking before the start fail.
    DWORD done = 7;
    EXPECT_FALSE(WriteFile(again, "x", 1, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetFilePointer(again, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    CloseHandle(again);
    HANDLE truncated = open(GENERIC_WRITE, TRUNCATE_EXISTING);
    EXPECT_EQ(GetFileSize(truncated, nullptr), 0u);
    CloseHandle(truncated);

    // truncated was closed above, so a second close and a read through it both fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(truncated));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(truncated, &done, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A folder cannot be opened as a file: ERROR_ACCESS_DENIED.
    EXPECT_EQ(CreateFileA(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(DeleteFileA(path.c_str()));
    // The second delete finds nothing to remove.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, WideNamesReachTheSameFile) {
    // Widens byte by byte, which names the same file when the path is ASCII. The stat through the
    // narrow path confirms the wide create reached it.
    std::wstring wide(path.begin(), path.end());
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(DeleteFileW(wide.c_str()));
}

} // namespace
