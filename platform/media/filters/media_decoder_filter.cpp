/*
 * Implements the decoding filter. The input pin takes a byte stream from a peer exposing
 * IAsyncReader, and connecting it opens a MediaDecoder over that reader and creates one output pin
 * per track, video pins first. The streaming loop steps the decoder with this filter as receiver.
 * Pictures are converted into the RGB layout of their track's pin, and sound is copied to its pin
 * as PCM. A refused delivery retires only that pin. A stop aborts the demuxer, which is then
 * resumed and rewound for the next run.
 */
#include "media_decoder_filter.h"

#include "async_reader_source.h"
#include "filter_ids.h"
#include "media_types.h"

#include <algorithm>
#include <climits>
#include <string>

namespace kv::filters {

namespace {

// Enough decoded frames queued to ride over a branch that pauses briefly,
// few enough to keep memory low at high resolutions.
constexpr LONG kVideoBuffers = 3;
// Eight audio buffers of at least a fifth of a second each let about 1.6 seconds of sound queue
// up.
constexpr LONG kAudioBuffers = 8;
// Floor on an audio buffer, so a low rate still gets 16384 bytes.
constexpr LONG kMinAudioBuffer = 16 * 1024;

// A fifth of a second of sound a buffer.
LONG audioBufferBytes(const media::PcmFormat& format) {
    // Computed in 64 bits so the product cannot overflow. With bytesPerFrame 4 at 48000 Hz, a
    // buffer is 38400 bytes; with 2 at 8000 Hz the result is 3200, which is raised to 16384.
    const int64_t fifth = int64_t{format.sampleRate} * format.bytesPerFrame() / 5;
    return static_cast<LONG>(std::clamp<int64_t>(fifth, kMinAudioBuffer, LONG_MAX));
}

std::wstring pinName(const wchar_t* kind, int ordinal) {
    // The first pin of a kind gets the bare name and later ones a number: Video, Video 2, Video 3.
    return ordinal == 1 ? kind : std::wstring(kind) + L" " + std::to_wstring(ordinal);
}

} // namespace

// ---- input pin ----

CDecoderInputPin::CDecoderInputPin(CMediaDecoderFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin(NAME("Decoder input pin"), filter, lock, phr, L"Input", PINDIR_INPUT),
      decoder_(filter) {}

HRESULT CDecoderInputPin::CheckMediaType(const CMediaType* type) {
    // Only the major type is checked, so any subtype of a byte stream passes.
    return IsEqualGUID(*type->Type(), MEDIATYPE_Stream) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDecoderInputPin::CheckConnect(IPin* pin) {
    IAsyncReader* reader = nullptr;
    // A peer without IAsyncReader is refused before the base checks run.
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))))
        return VFW_E_NO_TRANSPORT;
    reader->Release();
    return CBasePin::CheckConnect(pin);
}

HRESULT CDecoderInputPin::CompleteConnect(IPin* pin) {
    IAsyncReader* reader = nullptr;
    HRESULT hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader));
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    // A stream the decoder cannot open fails the connection, and its status is returned.
    hr = decoder_->openStream(reader);
    reader->Release();
    return FAILED(hr) ? hr : CBasePin::CompleteConnect(pin);
}

HRESULT CDecoderInputPin::BreakConnect() {
    // The stream, its pins and its decoder are dropped before the base breaks the link.
    decoder_->closeStream();
    return CBasePin::BreakConnect();
}

// ---- filter ----

CUnknown* WINAPI CMediaDecoderFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CMediaDecoderFilter(outer, phr);
}

CMediaDecoderFilter::CMediaDecoderFilter(LPUNKNOWN outer, HRESULT* phr)
    : CPushFilter(NAME("Media decoder"), outer, &lock_, CLSID_KvMediaDecoder, phr) {
    input_ = new CDecoderInputPin(this, &lock_, phr);
}

CMediaDecoderFilter::~CMediaDecoderFilter() {
    // Streaming must end before the pins and decoder it uses go away.
    joinStreaming();
    delete input_;
}

int CMediaDecoderFilter::GetPinCount() {
    CAutoLock hold(&lock_);
    return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CMediaDecoderFilter::GetPin(int n) {
    CAutoLock hold(&lock_);
    if (n == 0) return input_;
    if (n < 1 || n > static_cast<int>(outputs_.size())) return nullptr;
    return outputs_[static_cast<size_t>(n - 1)];
}

HRESULT CMediaDecoderFilter::openStream(IAsyncReader* reader) {
    CAutoLock hold(&lock_);
    // Reconnecting replaces the previous stream's pins, decoder and source.
    closeStream();
    auto source = std::make_unique<AsyncReaderByteSource>(reader);
    std::string error;
    // Frame threads keep both cores busy on large pictures; conversion to
    // RGB runs on the streaming thread meanwhile.
    auto decoder = media::MediaDecoder::open(*source, 0, &error);
    if (!decoder) {
        OutputDebugStringA((std::string(kDebugPrefix) + error + "\n").c_str());
        return VFW_E_UNSUPPORTED_STREAM;
    }
    int videos = 0, audios = 0;
    HRESULT hr = S_OK;
    // Video pins come first whatever the stream order: connecting "Output"
    // to a filter that takes any type (the tee) must get the picture, not
    // the sound of a file whose audio is its first stream.
    std::vector<media::Track>& tracks = decoder->tracks();
    // Both tables are indexed by track. Every track is either video or not, so each pass fills it,
    // and every track gets a pin and a converter.
    pinOfTrack_.assign(tracks.size(), nullptr);
    converterOfTrack_ = std::vector<media::FrameConverter>(tracks.size());
    for (bool videoPass : {true, false}) {
        for (size_t i = 0; i < tracks.size(); ++i) {
            const media::Track& track = tracks[i];
            if (static_cast<bool>(track.video) != videoPass) continue;
            CPushOutputPin* pin = nullptr;
            if (track.video) {
                const int width = track.stream->codec->width;
                const int height = track.stream->codec->height;
                const REFERENCE_TIME frameTime = track.stream->frameTime;
                // Each video pin offers RGB24 first, then RGB32, both at the stream's size and
                // frame time.
                pin = new CPushOutputPin(this, &lock_, &hr, pinName(L"Video", ++videos).c_str(),
                                         {rgbVideoType(width, height, 3, frameTime),
                                          rgbVideoType(width, height, 4, frameTime)},
                                         kVideoBuffers, 0);
            } else {
                const media::PcmFormat& format = track.audio->format();
                // Audio pins offer one PCM type in the track's own format.
                pin = new CPushOutputPin(this, &lock_, &hr, pinName(L"Audio", ++audios).c_str(),
                                         {pcmAudioType(format)}, kAudioBuffers,
                                         audioBufferBytes(format));
            }
            outputs_.push_back(pin);
            pinOfTrack_[i] = pin;
        }
    }
    source_ = std::move(source);
    decoder_ = std::move(decoder);
    // Tells pin enumerators the pin set has changed.
    IncrementPinVersion();
    return hr;
}

void CMediaDecoderFilter::closeStream() {
    CAutoLock hold(&lock_);
    // Pins leave the list but live as long as the filter: a caller may still
    // hold one (a pin's references are its filter's).
    for (CPushOutputPin* pin : outputs_) {
        // Both ends are disconnected, so no peer stays linked to a pin that has left the list.
        if (IPin* peer = pin->GetConnected()) {
            peer->Disconnect();
            pin->Disconnect();
        }
        retired_.emplace_back(pin);
    }
    outputs_.clear();
    pinOfTrack_.clear();
    // The decoder is released before the source it was opened over.
    decoder_.reset();
    source_.reset();
    IncrementPinVersion();
}

bool CMediaDecoderFilter::handle(HRESULT delivered, CPushOutputPin* pin) {
    if (delivered == S_OK) return true;
    // Downstream stopped, is flushing or failed (and reported that itself):
    // this stream ends, the others go on.
    pin->refused = true;
    // Decoding continues only while anyOutputTakes holds and no stop is pending.
    return anyOutputTakes() && !stopping();
}

bool CMediaDecoderFilter::onPicture(int track, const AVFrame& picture, int64_t start,
                                    int64_t stop) {
    CPushOutputPin* pin = pinOfTrack_[static_cast<size_t>(track)];
    // The picture is dropped, but decoding goes on unless a stop is pending.
    if (!pin->takesSamples()) return !stopping();
    media::FrameLayout layout;
    if (!rgbLayoutOf(pin->CurrentMediaType(), &layout)) return !stopping();
    const HRESULT hr = pin->deliver(
        [&](BYTE* buffer, LONG capacity) -> LONG {
            // -1 marks the buffer unusable: it is too small for one picture of the connected
            // layout, or the conversion failed. Otherwise the image size becomes the sample
            // length.
            if (capacity < layout.imageSize() ||
                !converterOfTrack_[static_cast<size_t>(track)].convert(picture, layout, buffer))
                return -1;
            return static_cast<LONG>(layout.imageSize());
        },
        start, stop, true);
    return handle(hr, pin);
}

bool CMediaDecoderFilter::onAudio(int track, const uint8_t* pcm, size_t bytes, int64_t start,
                                  int64_t stop) {
    CPushOutputPin* pin = pinOfTrack_[static_cast<size_t>(track)];
    if (!pin->takesSamples()) return !stopping();
    return handle(pin->deliverBytes(pcm, bytes, start, stop, true), pin);
}

void CMediaDecoderFilter::streamLoop() {
    if (!decoder_) return;
    for (CPushOutputPin* pin : outputs_)
        if (pin->IsConnected()) pin->DeliverNewSegment(0, decoder_->demuxer().duration(), 1.0);
    for (;;) {
        // Checked before every step, so a stop, or the last output refusing, ends the loop within
        // one step.
        if (stopping() || !anyOutputTakes()) return;
        const media::MediaDecoder::Step step = decoder_->step(*this);
        if (step == media::MediaDecoder::Step::End) {
            // Only the End step sends end of stream; a Stopped step returns without it.
            deliverEndOfStream();
            return;
        }
        if (step == media::MediaDecoder::Step::Stopped) return;
    }
}

void CMediaDecoderFilter::onStopRequested() {
    // The demuxer is aborted on a stop request, and afterStop resumes it.
    if (decoder_) decoder_->demuxer().abort();
}

void CMediaDecoderFilter::afterStop() {
    if (!decoder_) return;
    // The demuxer is resumed before the rewind, so the next run starts from the beginning with
    // reads allowed again.
    decoder_->demuxer().resume();
    decoder_->rewind();
}

} // namespace kv::filters
