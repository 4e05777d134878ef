// The texts of the status codes graphs report. Codes of the system's error
// range (FACILITY_WIN32) take the C library's text for the same error.
#include "errors.h"
#include "vfwmsgs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Pairs one status code with its fixed English text.
struct CodeText {
    HRESULT hr;
    const char* text;
};

// Searched in order by exact code; the first match wins.
const CodeText kTexts[] = {
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_ABORT, "Operation aborted."},
    {E_FAIL, "Unspecified error."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_OUTOFMEMORY, "Not enough memory is available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
    {CO_E_NOTINITIALIZED, "COM has not been initialized on this thread."},
    {VFW_E_INVALIDMEDIATYPE, "An invalid media type was specified."},
    {VFW_E_INVALIDSUBTYPE, "An invalid media subtype was specified."},
    {VFW_E_ALREADY_CONNECTED, "The pin is already connected."},
    {VFW_E_FILTER_ACTIVE, "The operation cannot be performed while the filter is active."},
    {VFW_E_NO_TYPES, "One of the specified pins supports no media types."},
    {VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."},
    {VFW_E_INVALID_DIRECTION, "Two pins of the same direction cannot be connected."},
    {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not "
                          "connected."},
    {VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available."},
    {VFW_E_RUNTIME_ERROR, "A run-time error occurred."},
    {VFW_E_BUFFER_NOTSET, "No buffer space has been set."},
    {VFW_E_BUFFER_OVERFLOW, "The buffer is not big enough."},
    {VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active."},
    {VFW_E_SIZENOTSET, "The allocator's buffer size has not been set."},
    {VFW_E_NO_CLOCK, "No clock is available to the filter graph."},
    {VFW_E_NO_SINK, "No event sink is set for the filter."},
    {VFW_E_NO_INTERFACE, "The required interface has not been implemented."},
    {VFW_E_NOT_FOUND, "An object or name was not found."},
    {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the "
                           "connection."},
    {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
    {VFW_E_CHANGING_FORMAT, "Could not change formats dynamically."},
    {VFW_E_STATE_CHANGED, "The state changed while waiting to process the sample."},
    {VFW_E_NOT_STOPPED, "The operation could not be performed because the filter is not "
                        "stopped."},
    {VFW_E_NOT_PAUSED, "The operation could not be performed because the filter is not "
                       "paused."},
    {VFW_E_NOT_RUNNING, "The operation could not be performed because the filter is not "
                        "running."},
    {VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the "
                        "wrong state."},
    {VFW_E_TYPE_NOT_ACCEPTED, "The media type of this pin is not acceptable."},
    {VFW_E_SAMPLE_REJECTED, "The sample cannot be processed: the pin is inactive or is "
                            "flushing."},
    {VFW_E_SAMPLE_REJECTED_EOS, "The sample cannot be processed: the end of the stream has "
                                "been reached."},
    {VFW_E_DUPLICATE_NAME, "A filter with the same name is already in the graph."},
    {VFW_E_TIMEOUT, "The operation timed out."},
    {VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."},
    {VFW_E_CIRCULAR_GRAPH, "The filter graph is circular."},
    {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
    {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."},
    {VFW_E_FILE_TOO_SHORT, "The file appears to be incomplete."},
    {VFW_E_INVALID_CLSID, "The file contains an invalid class identifier."},
    {VFW_E_NO_DECOMPRESSOR, "No decompressor could be found for this stream."},
    {VFW_E_NO_AUDIO_HARDWARE, "No sound device is available."},
    {VFW_E_UNSUPPORTED_VIDEO, "The video stream is in a format that is not supported."},
    {VFW_E_UNSUPPORTED_STREAM, "The stream is in a format that is not supported."},
    {VFW_E_NOT_IN_GRAPH, "The object is not in the filter graph."},
    {VFW_E_NO_CAPTURE_HARDWARE, "No capture device is available."},
};

// Resolves a code to text in three steps: the table first, then FACILITY_WIN32 codes, and
// otherwise an empty string. Both callers report an empty string as length 0.
std::string textOf(HRESULT hr) {
    for (const CodeText& entry : kTexts)
        if (entry.hr == hr) return entry.text;
    // The Win32 code is passed unchanged to strerror as an errno number, and a zero code gets no
    // text. For example, code 2 yields strerror(2)'s text followed by a period.
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32 && HRESULT_CODE(hr) != 0) {
        std::string text = std::strerror(HRESULT_CODE(hr));
        return text + ".";
    }
    return {};
}

} // namespace

extern "C" DWORD WINAPI AMGetErrorTextA(HRESULT hr, LPSTR pbuffer, DWORD MaxLen) {
    const std::string text = textOf(hr);
    // Unknown codes, a null buffer and a zero length all give 0 and leave the buffer untouched.
    if (text.empty() || !pbuffer || MaxLen == 0) return 0;
    // One slot is kept for the terminator: a 30-character text with MaxLen 10 copies 9 characters
    // and returns 9.
    const size_t n = std::min<size_t>(text.size(), MaxLen - 1);
    std::memcpy(pbuffer, text.data(), n);
    pbuffer[n] = '\0';
    // The returned count excludes the terminator.
    return static_cast<DWORD>(n);
}

extern "C" DWORD WINAPI AMGetErrorTextW(HRESULT hr, LPWSTR pbuffer, DWORD MaxLen) {
    const std::string text = textOf(hr);
    if (text.empty() || !pbuffer || MaxLen == 0) return 0;
    // n counts bytes of the narrow text and caps the wide characters written, so at most MaxLen -
    // 1 are stored.
    const size_t n = std::min<size_t>(text.size(), MaxLen - 1);
    // The texts are ASCII, except what strerror gives in the locale's set.
    std::mbstate_t state{};
    const char* from = text.c_str();
    // mbsrtowcs writes at most n wide characters and adds no terminator when it stops at that
    // limit, which is why one is stored below.
    const size_t made = std::mbsrtowcs(pbuffer, &from, n, &state);
    // A byte sequence the locale cannot convert gives (size_t)-1. The result is then an empty
    // string and 0.
    const size_t written = made == static_cast<size_t>(-1) ? 0 : made;
    pbuffer[written] = L'\0';
    return static_cast<DWORD>(written);
}
