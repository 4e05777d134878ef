// RIFF and AVI file structures, as laid out in the file (little-endian,
// 32-bit fields). FCC('abcd') makes the four-character code of a literal.
#pragma once
#include "windows.h"
#include "mmsystem.h"

// A multi-character literal 'abcd' holds 'a' in its highest byte; the file
// order puts it first, i.e. lowest.
#define FCC(ch4)                                                                                   \
    ((((DWORD)(ch4)&0xFF) << 24) | (((DWORD)(ch4)&0xFF00) << 8) | (((DWORD)(ch4)&0xFF0000) >> 8) | \
     (((DWORD)(ch4)&0xFF000000) >> 24))

#pragma pack(push, 2)
// Header of every chunk: the four-character id, then cb, the payload size, which counts neither
// these 8 bytes nor the pad byte.
typedef struct _riffchunk {
    FOURCC fcc;
    DWORD cb;
} RIFFCHUNK, *LPRIFFCHUNK;

// A list chunk; cb covers fccListType and the sub-chunks that follow it.
typedef struct _rifflist {
    FOURCC fcc;
    DWORD cb;
    FOURCC fccListType;
} RIFFLIST, *LPRIFFLIST;
#pragma pack(pop)

// Payload rounded up to the 2-byte alignment of RIFF chunks.
#define RIFFROUND(cb) ((cb) + ((cb)&1))
// Address of the chunk after pChunk: the 8 header bytes plus the payload padded to an even length.
// Example: cb 5 moves 8 + 6 = 14 bytes on.
#define RIFFNEXT(pChunk)                                                                           \
    (LPRIFFCHUNK)((LPBYTE)(pChunk) + sizeof(RIFFCHUNK) + RIFFROUND(((LPRIFFCHUNK)(pChunk))->cb))

#define ckidMAINAVIHEADER FCC('avih')
#define ckidSTREAMLIST FCC('strl')
#define ckidSTREAMHEADER FCC('strh')
#define ckidSTREAMFORMAT FCC('strf')
#define ckidAVIOLDINDEX FCC('idx1')
#define ckidAVISUPERINDEX FCC('indx')
#define streamtypeVIDEO FCC('vids')
#define streamtypeAUDIO FCC('auds')
#define streamtypeTEXT FCC('txts')

#define AVIF_HASINDEX 0x00000010
#define AVIF_MUSTUSEINDEX 0x00000020
#define AVIF_ISINTERLEAVED 0x00000100
#define AVIF_TRUSTCKTYPE 0x00000800
#define AVISF_DISABLED 0x00000001
#define AVISF_VIDEO_PALCHANGES 0x00010000

// fcc and cb are the chunk header itself, so the structure maps the whole chunk as it lies in the
// file.
typedef struct _avimainheader {
    FOURCC fcc;
    DWORD cb;
    DWORD dwMicroSecPerFrame;
    DWORD dwMaxBytesPerSec;
    DWORD dwPaddingGranularity;
    DWORD dwFlags;
    DWORD dwTotalFrames;
    DWORD dwInitialFrames;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwReserved[4];
} AVIMAINHEADER;

typedef struct _avistreamheader {
    FOURCC fcc;
    DWORD cb;
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwFlags;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwInitialFrames;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    // The frame rectangle uses 16-bit fields, which brings the structure to exactly 64 bytes.
    struct {
        short left;
        short top;
        short right;
        short bottom;
    } rcFrame;
} AVISTREAMHEADER;

#define AVIIF_LIST 0x00000001
#define AVIIF_KEYFRAME 0x00000010
#define AVIIF_NO_TIME 0x00000100

// The entries follow one after another in the file, and their number is cb divided by 16, the size
// of one entry.
typedef struct _avioldindex {
    FOURCC fcc;
    DWORD cb;
    struct _avioldindex_entry {
        DWORD dwChunkId;
        DWORD dwFlags;
        DWORD dwOffset;
        DWORD dwSize;
    } aIndex[1];
} AVIOLDINDEX;

// Checked at compile time, so a change of packing or of a field type is caught before any file is
// read.
static_assert(sizeof(RIFFLIST) == 12 && sizeof(AVIMAINHEADER) == 64 &&
                  sizeof(AVISTREAMHEADER) == 64 && sizeof(AVIOLDINDEX) == 24,
              "RIFF structures are laid out as in the file");
