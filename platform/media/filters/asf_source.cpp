/*
 * Opens a media file through openSourceFile and a media::Demuxer, puts each stream that has a
 * compressed media type on its own output pin, and pushes the demuxed packets out unchanged. Load
 * builds the pins once. It fills pinOfStream_ with one entry per stream, in the order streams()
 * lists them, with null where no pin is offered, so packets can be routed by stream_index.
 * streamLoop, the CPushFilter override that the destructor joins through joinStreaming, reads
 * packets until a stop, the end, or no pin taking samples. onStopRequested aborts a pending read
 * and afterStop rewinds the demuxer to 0, so each run starts at the file's beginning.
 */
#include "asf_source.h"

#include "file_source.h"
#include "filter_ids.h"
#include "win32/text_std.h"
#include "media_types.h"

#include <algorithm>
#include <cstring>

namespace kv::filters {

namespace {
constexpr LONG kPacketBuffers = 8;
constexpr LONG kMinPacketBuffer = 256 * 1024;
constexpr LONG kMaxPacketBuffer = 16 * 1024 * 1024;

// A compressed picture rarely outgrows its raw 4:2:0 frame (1.5 bytes a
// pixel). The size comes from the file's header, so it is computed in 64
// bits and kept within bounds whatever the header claims.
LONG packetBufferBytes(const media::StreamInfo& stream) {
    // Example: 1920x1080 gives 3,110,400 bytes. 320x240 gives 115,200, which is raised to 256 KiB.
    // 8192x8192 gives 100,663,296, which is cut to 16 MiB. Non-video streams always get 256 KiB.
    if (stream.type != AVMEDIA_TYPE_VIDEO) return kMinPacketBuffer;
    const int64_t frame = int64_t{stream.codec->width} * stream.codec->height * 3 / 2;
    return static_cast<LONG>(std::clamp<int64_t>(frame, kMinPacketBuffer, kMaxPacketBuffer));
}

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
} // namespace

CUnknown* WINAPI CAsfSource::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    return new CAsfSource(outer, phr);
}

CAsfSource::CAsfSource(LPUNKNOWN outer, HRESULT* phr)
    : CPushFilter(NAME("Windows Media source"), outer, &lock_, CLSID_WMAsfReader, phr) {}

CAsfSource::~CAsfSource() {
    joinStreaming();
}

STDMETHODIMP CAsfSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CPushFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CAsfSource::GetPinCount() {
    CAutoLock hold(&lock_);
    return static_cast<int>(outputs_.size());
}

CBasePin* CAsfSource::GetPin(int n) {
    CAutoLock hold(&lock_);
    return n >= 0 && n < static_cast<int>(outputs_.size()) ? outputs_[static_cast<size_t>(n)]
                                                           : nullptr;
}

STDMETHODIMP CAsfSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    // file_ is set only after the demuxer opens, so a failed Load leaves the filter empty and a
    // later Load may try again; after a success every Load is refused.
    if (file_) return E_UNEXPECTED;
    std::unique_ptr<media::FileByteSource> file;
    if (HRESULT hr = openSourceFile(fileName, &file); FAILED(hr)) return hr;
    std::string error;
    auto demuxer = media::Demuxer::open(*file, &error);
    if (!demuxer) {
        OutputDebugStringA((std::string(kDebugPrefix) + error + "\n").c_str());
        return VFW_E_INVALID_FILE_FORMAT;
    }
    HRESULT hr = S_OK;
    for (const media::StreamInfo& stream : demuxer->streams()) {
        CMediaType type;
        CPushOutputPin* pin = nullptr;
        if (stream.type != AVMEDIA_TYPE_UNKNOWN &&
            compressedType(*stream.codec, stream.frameTime, &type)) {
            const std::wstring name = L"Stream " + std::to_wstring(stream.number);
            // hr is shared by every pin's constructor and returned at the end, so a pin failure is
            // reported only after all pins are built and kept.
            pin = new CPushOutputPin(this, &lock_, &hr, name.c_str(), {type}, kPacketBuffers,
                                     packetBufferBytes(stream));
            outputs_.push_back(pin);
        }
        pinOfStream_.push_back(pin);
    }
    fileName_ = fileName;
    file_ = std::move(file);
    // The demuxer reads from *file. Moving the unique_ptr keeps the same object, and demuxer_ is
    // declared after file_, so it is destroyed first.
    demuxer_ = std::move(demuxer);
    IncrementPinVersion();
    return hr;
}

STDMETHODIMP CAsfSource::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
    if (!fileName) return E_POINTER;
    CAutoLock hold(&lock_);
    *fileName = nullptr;
    if (!file_) return E_FAIL;
    if (HRESULT hr = copyFileName(fileName_, fileName); FAILED(hr)) return hr;
    if (type) {
        CMediaType stream(&MEDIATYPE_Stream);
        // Reports a stream type with the ASF subtype whatever container was actually opened.
        stream.SetSubtype(&MEDIASUBTYPE_Asf);
        return CopyMediaType(type, &stream);
    }
    return S_OK;
}

void CAsfSource::streamLoop() {
    if (!demuxer_) return;
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    for (CPushOutputPin* pin : outputs_)
        if (pin->IsConnected()) pin->DeliverNewSegment(0, demuxer_->duration(), 1.0);
    while (!stopping()) {
        if (!anyOutputTakes()) return;
        const int status = demuxer_->read(packet.get());
        // AVERROR_EXIT means an aborted read during a stop, so no end of stream is sent.
        if (status == AVERROR_EXIT) return;
        if (status < 0) { // the end, or an error that keeps repeating
            deliverEndOfStream();
            return;
        }
        const int index = packet->stream_index;
        CPushOutputPin* pin = index >= 0 && index < static_cast<int>(pinOfStream_.size())
                                  ? pinOfStream_[static_cast<size_t>(index)]
                                  : nullptr;
        if (pin && pin->takesSamples()) {
            int64_t start =
                demuxer_->toUnits(index, packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
            // pts is preferred and dts is used when pts is missing; when the conversion still
            // yields AV_NOPTS_VALUE, 0 is used.
            if (start == AV_NOPTS_VALUE) start = 0;
            const int64_t duration =
                demuxer_->toUnits(index, packet->duration) - demuxer_->toUnits(index, 0);
            const BYTE* data = packet->data;
            const LONG size = packet->size;
            const HRESULT hr = pin->deliver(
                [&](BYTE* buffer, LONG capacity) -> LONG {
                    // A packet beyond every buffer (a damaged or extraordinary
                    // file) is dropped, never cut or overrun; the decoder
                    // picks up again at the next key frame.
                    if (size > capacity) return -1;
                    std::memcpy(buffer, data, static_cast<size_t>(size));
                    return size;
                },
                start, start + std::max<int64_t>(duration, 1), packet->flags & AV_PKT_FLAG_KEY);
            // Downstream stopped or failed (and reported that itself): this
            // stream ends, the others go on.
            if (hr != S_OK) pin->refused = true;
        }
        // Unreferenced on every pass, whether or not a pin took the packet, so the one packet is
        // reused by the next read.
        av_packet_unref(packet.get());
    }
}

void CAsfSource::onStopRequested() {
    // Aborting lets a read in progress return, so the loop can see stopping().
    if (demuxer_) demuxer_->abort();
}

void CAsfSource::afterStop() {
    if (!demuxer_) return;
    demuxer_->resume();
    // resume undoes the abort before the next run, and seeking to 0 makes that run start at the
    // file's beginning.
    demuxer_->seek(0);
}

} // namespace kv::filters
