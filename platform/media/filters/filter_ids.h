// Class identifiers and friendly names of the platform filters. Filters the
// host finds by name keep the names it looks for; the rest are ours.
#pragma once
#include <uuids.h>

namespace kv::filters {

// Our own classes; the others use the documented identifiers of uuids.h.
inline constexpr GUID CLSID_KvMediaDecoder = {
    0x3CDCA606, 0x9BB9, 0x4BBA, {0x9E, 0x76, 0xB1, 0x7A, 0x6F, 0xB9, 0xE6, 0xF8}};
inline constexpr GUID CLSID_KvAudioRenderer = {
    0x2E0F5A3B, 0x8C41, 0x4D7E, {0xA6, 0x19, 0x53, 0x0C, 0xE2, 0x7B, 0x94, 0xD1}};
inline constexpr GUID CLSID_KvNullAudioRenderer = {
    0x54F430CB, 0x16F7, 0x4310, {0x9F, 0x5E, 0xBF, 0x70, 0xBE, 0xC9, 0xA6, 0xF6}};
inline constexpr GUID CLSID_KvVideoCapture = {
    0x793AFAE7, 0xFADE, 0x4082, {0xBC, 0xFE, 0x36, 0xB6, 0x97, 0xF5, 0x26, 0x8E}};
inline constexpr GUID CLSID_KvFileWriter = {
    0x6B1E2C57, 0x3D48, 0x4F0A, {0x9C, 0x21, 0x7E, 0x5A, 0x0D, 0x83, 0xB4, 0x6F}};
// A category no enumerator lists: the capture filter must be creatable by
// class, but it is only meaningful through a device entry, so it must not
// appear as a registered filter (nor as a camera of its own).
inline constexpr GUID CLSID_KvUnlistedCategory = {
    0x0AB31B45, 0x2570, 0x4DC2, {0xBF, 0xC0, 0xDC, 0x59, 0x04, 0xD2, 0xFE, 0xE3}};
// The documented identifiers of the Windows Media chain's two transforms.
inline constexpr GUID CLSID_AsfIcmHandler = {
    0x7C23220E, 0x55BB, 0x11D3, {0x8B, 0x16, 0x00, 0xC0, 0x4F, 0xB6, 0xBD, 0x3D}};
inline constexpr GUID CLSID_WmvDecoderDmo = {
    0x82D353DF, 0x90BD, 0x4382, {0x8B, 0xC2, 0x3F, 0x61, 0x92, 0xB7, 0x6E, 0x34}};

inline constexpr const wchar_t* kFileSourceName = L"File Source (Async.)";
inline constexpr const wchar_t* kDecoderName = L"Kelvane Media Decoder";
inline constexpr const wchar_t* kAsfSourceName = L"Windows Media source filter";
inline constexpr const wchar_t* kIcmHandlerName = L"ASF ICM Handler";
inline constexpr const wchar_t* kWmvDecoderName = L"WMVideo Decoder DMO";
inline constexpr const wchar_t* kTeeName = L"Infinite Pin Tee Filter";
inline constexpr const wchar_t* kVideoRendererName = L"Video Renderer";
inline constexpr const wchar_t* kNullRendererName = L"Null Renderer";
inline constexpr const wchar_t* kSampleGrabberName = L"Sample Grabber";
inline constexpr const wchar_t* kAudioRendererName = L"Audio Renderer";
inline constexpr const wchar_t* kNullAudioRendererName = L"Null Audio Renderer";
inline constexpr const wchar_t* kVideoCaptureName = L"Kelvane Video Capture";
inline constexpr const wchar_t* kFileWriterName = L"File Writer";

// Prefix of our lines on the debugger output channel.
inline constexpr const char* kDebugPrefix = "kvmedia filters: ";

} // namespace kv::filters
