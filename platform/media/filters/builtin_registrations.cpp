// Registers every platform filter in kvmedia's built-in table, so each is
// creatable and listed by its friendly name on a fresh machine, and installs
// the V4L2 probe of the video-input category.
#include "asf_source.h"
#include "audio_renderer.h"
#include "capture_filter.h"
#include "file_source.h"
#include "file_writer.h"
#include "filter_ids.h"
#include "inf_tee.h"
#include "media_decoder_filter.h"
#include "null_renderers.h"
#include "sample_grabber.h"
#include "video_renderer.h"
#include "wm_transforms.h"

#include <media/builtin_filters.h>

namespace kv::filters {

namespace {

using media::BuiltinFilterRegistration;

// GUID_NULL in a subtype or major type slot registers a wildcard that matches any value there.
const AMOVIESETUP_MEDIATYPE kStreamTypes[] = {{&MEDIATYPE_Stream, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kRgbTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                           {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
const AMOVIESETUP_MEDIATYPE kPcmTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_MEDIATYPE kAnyAudio[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAnyVideo[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kWmvTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_WMV1},
                                           {&MEDIATYPE_Video, &MEDIASUBTYPE_WMV2},
                                           {&MEDIATYPE_Video, &MEDIASUBTYPE_WMV3}};
const AMOVIESETUP_MEDIATYPE kAnyType[] = {{&GUID_NULL, &GUID_NULL}};

// name, rendered, output, zero, many, connects-to filter, connects-to pin, types
const AMOVIESETUP_PIN kFileSourcePins[] = {
    {L"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kStreamTypes}};
// Each filter's pin count must equal the length of its pin array, and each pin's type count the
// length of its types array; nothing here checks either.
const AMOVIESETUP_FILTER kFileSource = {&CLSID_AsyncReader, kFileSourceName, MERIT_UNLIKELY, 1,
                                        kFileSourcePins};

// The Video and Audio outputs are marked zero and many, so a file may give none, one or several of
// each.
const AMOVIESETUP_PIN kDecoderPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kStreamTypes},
    {L"Video", FALSE, TRUE, TRUE, TRUE, nullptr, nullptr, 2, kRgbTypes},
    {L"Audio", FALSE, TRUE, TRUE, TRUE, nullptr, nullptr, 1, kPcmTypes}};
// The input takes MEDIATYPE_Stream, the byte-stream type registered for the file source's output
// above.
const AMOVIESETUP_FILTER kDecoder = {&CLSID_KvMediaDecoder, kDecoderName, MERIT_NORMAL, 3,
                                     kDecoderPins};

const AMOVIESETUP_PIN kAsfSourcePins[] = {
    {L"Stream 2", FALSE, TRUE, TRUE, TRUE, nullptr, nullptr, 1, kAnyVideo}};
// MERIT_DO_NOT_USE keeps intelligent connection from picking it, so it is used only when added by
// CLSID.
const AMOVIESETUP_FILTER kAsfSource = {&CLSID_WMAsfReader, kAsfSourceName, MERIT_DO_NOT_USE, 1,
                                       kAsfSourcePins};

const AMOVIESETUP_PIN kIcmPins[] = {
    {L"In", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 3, kWmvTypes},
    {L"Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 3, kWmvTypes}};
const AMOVIESETUP_FILTER kIcmHandler = {&CLSID_AsfIcmHandler, kIcmHandlerName, MERIT_DO_NOT_USE, 2,
                                        kIcmPins};

const AMOVIESETUP_PIN kWmvDecoderPins[] = {
    {L"in0", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 3, kWmvTypes},
    {L"out0", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 2, kRgbTypes}};
// Registered to turn the WMV subtypes into RGB24 or RGB32, the types the video renderer accepts.
const AMOVIESETUP_FILTER kWmvDecoder = {&CLSID_WmvDecoderDmo, kWmvDecoderName, MERIT_UNLIKELY, 2,
                                        kWmvDecoderPins};

const AMOVIESETUP_PIN kTeePins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kAnyType},
    {L"Output1", FALSE, TRUE, FALSE, TRUE, nullptr, nullptr, 1, kAnyType}};
const AMOVIESETUP_FILTER kTee = {&CLSID_InfTee, kTeeName, MERIT_DO_NOT_USE, 2, kTeePins};

const AMOVIESETUP_PIN kVideoRendererPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 2, kRgbTypes}};
// MERIT_PREFERRED makes it a first choice for rendering RGB video.
const AMOVIESETUP_FILTER kVideoRenderer = {&CLSID_VideoRenderer, kVideoRendererName,
                                           MERIT_PREFERRED, 1, kVideoRendererPins};

const AMOVIESETUP_PIN kNullRendererPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kAnyType}};
const AMOVIESETUP_FILTER kNullRenderer = {&CLSID_NullRenderer, kNullRendererName, MERIT_DO_NOT_USE,
                                          1, kNullRendererPins};

// Preferred over the null audio renderer; it refuses connections when no
// sound device opens.
const AMOVIESETUP_PIN kSampleGrabberPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kAnyType}};
// Accepts any type on a rendered pin, but at MERIT_DO_NOT_USE it is used only when added by hand.
const AMOVIESETUP_FILTER kSampleGrabber = {&CLSID_SampleGrabber, kSampleGrabberName,
                                           MERIT_DO_NOT_USE, 1, kSampleGrabberPins};

const AMOVIESETUP_PIN kAudioRendererPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kPcmTypes}};
// One step above the null audio renderer's MERIT_PREFERRED, so PCM tries this renderer first and
// falls back when it refuses the connection.
const AMOVIESETUP_FILTER kAudioRenderer = {&CLSID_KvAudioRenderer, kAudioRendererName,
                                           MERIT_PREFERRED + 1, 1, kAudioRendererPins};

const AMOVIESETUP_PIN kNullAudioPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kAnyAudio}};
// Accepts any audio subtype, not just PCM.
const AMOVIESETUP_FILTER kNullAudioRenderer = {&CLSID_KvNullAudioRenderer, kNullAudioRendererName,
                                               MERIT_PREFERRED, 1, kNullAudioPins};

const AMOVIESETUP_PIN kCapturePins[] = {
    {L"Capture", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 2, kRgbTypes}};
// Registered with a single RGB output and no input pin.
const AMOVIESETUP_FILTER kVideoCapture = {&CLSID_KvVideoCapture, kVideoCaptureName,
                                          MERIT_DO_NOT_USE, 1, kCapturePins};

// Never chosen by intelligent connection: it needs a file name first.
const AMOVIESETUP_PIN kFileWriterPins[] = {
    {L"Video", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 2, kRgbTypes},
    {L"Audio", FALSE, FALSE, TRUE, FALSE, nullptr, nullptr, 1, kPcmTypes}};
// The Audio pin is marked zero, so a writer may take video alone.
const AMOVIESETUP_FILTER kFileWriter = {&CLSID_KvFileWriter, kFileWriterName, MERIT_DO_NOT_USE, 2,
                                        kFileWriterPins};

// Pairs each setup block with its factory. Only the capture entry names a category,
// CLSID_KvUnlistedCategory; the others leave that field out.
const BuiltinFilterRegistration kRegistrations[] = {
    {&kFileSource, CFileSourceAsync::CreateInstance},
    {&kDecoder, CMediaDecoderFilter::CreateInstance},
    {&kAsfSource, CAsfSource::CreateInstance},
    {&kIcmHandler, CAsfIcmHandler::CreateInstance},
    {&kWmvDecoder, CWmvDecoder::CreateInstance},
    {&kTee, CInfTee::CreateInstance},
    {&kVideoRenderer, CVideoRenderer::CreateInstance},
    {&kNullRenderer, CNullRenderer::CreateInstance},
    {&kSampleGrabber, CSampleGrabber::CreateInstance},
    {&kAudioRenderer, CAudioRenderer::CreateInstance},
    {&kNullAudioRenderer, CNullAudioRenderer::CreateInstance},
    {&kVideoCapture, CVideoCapture::CreateInstance, &CLSID_KvUnlistedCategory},
    {&kFileWriter, CFileWriter::CreateInstance},
};

// A namespace-scope object whose constructor runs while this file's static objects are
// initialised, so the probe is installed without any call from elsewhere.
const struct V4l2ProbeInstaller {
    V4l2ProbeInstaller() { media::setCaptureDeviceProbe(&probeV4l2Devices); }
} kV4l2Probe;

} // namespace

} // namespace kv::filters
