// "File Writer": records what reaches it into an encoded file named through
// IFileSinkFilter. Input "Video" takes RGB24 or RGB32 (either row order);
// input "Audio" takes 16-bit PCM and may stay unconnected. The file is
// opened, and its header written, when the graph leaves Stopped; it is
// finished (encoders drained, trailer written, closed) once every connected
// input has reached the end of its stream, or at Stop, whichever comes first,
// so a run that is cut short still leaves a file that plays.
#pragma once
#include "engine/media_file_writer.h"

#include <streams.h>

#include <memory>
#include <string>

namespace kv::filters {

class CFileWriter;

class CWriterInputPin final : public CBaseInputPin {
public:
    CWriterInputPin(CFileWriter* writer, bool video, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

    bool ended = false; // end of stream in this run; under the writer's lock

private:
    CFileWriter* writer_;
    const bool video_;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CFileWriter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IFileSinkFilter. The name's extension picks the format (.mp4, .m4v,
    // .mov, .mkv, .avi); the media type is not used.
    STDMETHODIMP SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

    // Pin side, on the streaming threads.
    HRESULT write(bool video, IMediaSample* sample);
    void endOfStream(CWriterInputPin* pin);

private:
    CFileWriter(LPUNKNOWN outer, HRESULT* phr);
    HRESULT openFile();
    // Under writeLock_; reports a failure on the debugger channel.
    bool finishFile();

    CCritSec lock_;      // filter state
    CCritSec writeLock_; // the file, shared by both inputs' threads
    CWriterInputPin* video_ = nullptr;
    CWriterInputPin* audio_ = nullptr;
    std::wstring fileName_;
    std::unique_ptr<media::MediaFileWriter> file_;
    bool failed_ = false; // a write failed: later samples are refused
};

} // namespace kv::filters
