/*
 * Implements the recording filter. Each of the two input pins hands every accepted sample and each
 * end of stream to the filter, which writes them into one MediaFileWriter under writeLock_,
 * because video and audio arrive on separate streaming threads. SetFileName checks the target
 * before the graph runs, and Pause opens the file when the graph leaves Stopped. The file is
 * finished once every connected input has ended, or at Stop. After a failed write the file is
 * marked failed, and later samples are turned away with S_FALSE until the next run reopens the
 * file.
 */
#include "file_writer.h"

#include "engine/av_status.h"
#include "file_source.h"
#include "filter_ids.h"
#include "media_types.h"

#include <win32/text_std.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace kv::filters {

namespace {

// Lines go only to the debugger output channel, under the shared prefix; the caller learns of a
// failure through the returned status alone.
void report(const std::string& text) {
    OutputDebugStringA((std::string(kDebugPrefix) + "File Writer: " + text + "\n").c_str());
}

// Maps errno to the status handed back: ENOENT or ENOTDIR become path-not-found, a permission or
// read-only failure becomes E_ACCESSDENIED, and anything else becomes E_FAIL.
HRESULT statusOfErrno(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    default:
        return E_FAIL;
    }
}

} // namespace

// ---- pins ----

CWriterInputPin::CWriterInputPin(CFileWriter* writer, bool video, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(video ? NAME("Writer video input") : NAME("Writer audio input"), writer, lock,
                    phr, video ? L"Video" : L"Audio"),
      writer_(writer), video_(video) {}

// Video takes any type that rgbLayoutOf can describe. Audio must be 16-bit PCM with 1 to 8
// channels, a nonzero rate and exactly two bytes a channel per block. For example, stereo needs
// nBlockAlign 4.
HRESULT CWriterInputPin::CheckMediaType(const CMediaType* type) {
    if (video_) {
        media::FrameLayout layout;
        return rgbLayoutOf(*type, &layout) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (!isPcmAudio(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->Format());
    const bool usable = wave->wBitsPerSample == 16 && wave->nChannels >= 1 &&
                        wave->nChannels <= 8 && wave->nSamplesPerSec > 0 &&
                        wave->nBlockAlign == wave->nChannels * 2;
    return usable ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CWriterInputPin::Receive(IMediaSample* sample) {
    // The base check refuses samples while stopped or flushing. Its non-S_OK result goes back
    // upstream unchanged, so only accepted samples reach the file.
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return writer_->write(video_, sample);
}

STDMETHODIMP CWriterInputPin::EndOfStream() {
    // An end of stream seen outside streaming is refused here, so it never counts toward finishing
    // the file.
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    writer_->endOfStream(this);
    return S_OK;
}

// ---- filter ----

CUnknown* WINAPI CFileWriter::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CFileWriter(outer, phr);
}

CFileWriter::CFileWriter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("File writer"), outer, &lock_, CLSID_KvFileWriter, phr) {
    video_ = new CWriterInputPin(this, true, &lock_, phr);
    audio_ = new CWriterInputPin(this, false, &lock_, phr);
}

CFileWriter::~CFileWriter() {
    file_.reset(); // finishes a file still open
    delete video_;
    delete audio_;
}

STDMETHODIMP CFileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IFileSinkFilter))
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CFileWriter::GetPin(int n) {
    if (n == 0) return video_;
    if (n == 1) return audio_;
    return nullptr;
}

// The name is checked here, where the caller can still say so, rather than
// when the graph starts: the format must be one we write and the folder one
// we may create files in.
STDMETHODIMP CFileWriter::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    // The name can change only while stopped, so an open file and the stored name never disagree.
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    const std::string path = kv::toNarrow(fileName);
    media::RecordingPlan plan;
    std::string error;
    if (!media::planRecording(path, &plan, &error)) {
        report(error);
        return E_INVALIDARG;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as clip.mp4 has an empty parent, which is taken as the current folder.
    if (folder.empty()) folder = ".";
    std::error_code why;
    const bool isFolder = std::filesystem::is_directory(folder, why);
    // The first failure wins: a filesystem error code, then ENOTDIR when the path is not a folder,
    // then errno when access denies writing or entering it. A code of 0 means the folder is
    // usable.
    const int code = why                                        ? why.value()
                     : !isFolder                                ? ENOTDIR
                     : access(folder.c_str(), W_OK | X_OK) != 0 ? errno
                                                                : 0;
    if (code) {
        report("cannot write in " + folder.string() + " (" + std::strerror(code) + ")");
        return statusOfErrno(code);
    }
    fileName_ = fileName;
    return S_OK;
}

STDMETHODIMP CFileWriter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    *fileName = nullptr;
    if (fileName_.empty()) return E_FAIL;
    if (type) {
        *type = AM_MEDIA_TYPE{};
        type->majortype = MEDIATYPE_Stream;
    }
    return copyFileName(fileName_, fileName);
}

HRESULT CFileWriter::openFile() {
    if (fileName_.empty()) {
        report("no file name was set");
        return E_UNEXPECTED;
    }
    // Video is required. Audio is optional, and its format is read only when that pin is
    // connected; otherwise the writer is opened without audio.
    if (!video_->IsConnected()) return VFW_E_NOT_CONNECTED;
    const CMediaType& videoType = video_->CurrentMediaType();
    media::FrameLayout layout;
    rgbLayoutOf(videoType, &layout);
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(videoType.Format());
    media::PcmFormat pcm;
    if (audio_->IsConnected()) {
        const auto* wave =
            reinterpret_cast<const WAVEFORMATEX*>(audio_->CurrentMediaType().Format());
        pcm = {static_cast<int>(wave->nSamplesPerSec), wave->nChannels};
    }
    CAutoLock writing(&writeLock_);
    int status = 0;
    std::string error;
    file_ =
        media::MediaFileWriter::open(kv::toNarrow(fileName_.c_str()), layout, info->AvgTimePerFrame,
                                     audio_->IsConnected() ? &pcm : nullptr, &status, &error);
    if (!file_) {
        report(error);
        // AVUNERROR turns the library's negative code back into an errno value, so a missing
        // folder or a denied access maps to the matching status.
        return statusOfErrno(AVUNERROR(status));
    }
    // Each run starts clean. End-of-stream marks or a failed flag left from the previous run would
    // otherwise block writing or finishing the new file.
    video_->ended = audio_->ended = failed_ = false;
    return S_OK;
}

bool CFileWriter::finishFile() {
    // With no open file there is nothing to finish, and that counts as success.
    if (!file_) return true;
    std::string error;
    const bool ok = file_->finish(&error);
    if (!ok) report(error);
    return ok;
}

STDMETHODIMP CFileWriter::Pause() {
    CAutoLock hold(&lock_);
    // Only the move from Stopped to Paused opens a file. Pausing a running graph keeps writing
    // into the same one.
    if (m_State == State_Stopped)
        if (const HRESULT hr = openFile(); FAILED(hr)) return hr;
    return CBaseFilter::Pause();
}

STDMETHODIMP CFileWriter::Stop() {
    CAutoLock hold(&lock_);
    const HRESULT hr = CBaseFilter::Stop();
    // Waits for a sample being written; later ones find the file gone.
    CAutoLock writing(&writeLock_);
    finishFile();
    file_.reset();
    return hr;
}

HRESULT CFileWriter::write(bool video, IMediaSample* sample) {
    CAutoLock writing(&writeLock_);
    // S_FALSE tells upstream to stop delivering. Either no file is open, or an earlier write
    // failed.
    if (!file_ || failed_) return S_FALSE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    std::string error;
    bool ok = true;
    if (video) {
        media::FrameLayout layout;
        rgbLayoutOf(video_->CurrentMediaType(), &layout);
        // S_OK keeps the stream going while dropping a buffer too short for one full frame of the
        // connected layout.
        if (length < layout.imageSize()) return S_OK; // a short picture is skipped
        REFERENCE_TIME start = -1, stop = 0;
        // A start of -1 marks a sample that carries no time.
        if (FAILED(sample->GetTime(&start, &stop))) start = -1;
        ok = file_->writeVideo(data, start, &error);
    } else {
        // A negative actual length is written as zero bytes.
        ok = file_->writeAudio(data, static_cast<size_t>(std::max(length, 0L)), &error);
    }
    if (ok) return S_OK;
    // The failure is remembered, so later samples on either input are refused, and the graph is
    // told to abort.
    failed_ = true;
    report(error);
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return E_FAIL;
}

// The file is complete once every connected input has ended; the graph
// hears of it only then, so an application that stops on EC_COMPLETE has
// everything on disk.
void CFileWriter::endOfStream(CWriterInputPin* pin) {
    {
        CAutoLock writing(&writeLock_);
        // A second end of stream from the same pin changes nothing.
        if (pin->ended) return;
        pin->ended = true;
        // An unconnected input is not waited for. With only video connected, its end of stream
        // alone finishes the file; with both connected, the first input to end returns here.
        for (CWriterInputPin* input : {video_, audio_})
            if (input->IsConnected() && !input->ended) return;
        finishFile();
    }
    // The event is sent after writeLock_ is released, once the file has been finished.
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

} // namespace kv::filters
