// Storage, persistence, monikers, binding, the running object table and task
// memory interfaces.
#pragma once
#include "com/unknwn.h"

// Declared ahead because some methods take pointers to interfaces that are defined further down,
// such as IRunningObjectTable in IBindCtx.
struct IStream;
struct IStorage;
struct IMoniker;
struct IBindCtx;
struct IEnumMoniker;
struct IRunningObjectTable;
struct IEnumSTATSTG;

// Interface identifiers, one for each interface in this file, passed as the riid of QueryInterface
// to ask for that interface.
DEFINE_GUID(IID_IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IStorage, 0x0000000b, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IStream, 0x0000000c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumSTATSTG, 0x0000000d, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000e, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IMoniker, 0x0000000f, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IRunningObjectTable, 0x00000010, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumString, 0x00000101, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersist, 0x0000010c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_ISequentialStream, 0x0c733a30, 0x2a1c, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d);

// Allocator interface, the one CoGetMalloc hands out. Realloc, Free, GetSize and DidAlloc each
// take a block pointer, and Alloc and Realloc take sizes in bytes.
struct IMalloc : public IUnknown {
    STDMETHOD_(void*, Alloc)(SIZE_T cb) PURE;
    STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) PURE;
    STDMETHOD_(void, Free)(void* pv) PURE;
    STDMETHOD_(SIZE_T, GetSize)(void* pv) PURE;
    STDMETHOD_(int, DidAlloc)(void* pv) PURE;
    STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc* LPMALLOC;

// Storage access modes (grfMode).
#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L
#define STGM_SIMPLE 0x08000000L
// STGM_READ, STGM_DIRECT and STGM_FAILIFTHERE are all zero, so a mode means them when the matching
// bits are absent, and a bit test can never detect them.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
// STGM_SHARE_DENY_READ's value has both the DENY_WRITE and EXCLUSIVE bits set, so a share mode is
// compared as a whole value, not tested one bit at a time.
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_PRIORITY 0x00040000L
#define STGM_DELETEONRELEASE 0x04000000L
#define STGM_CREATE 0x00001000L
#define STGM_CONVERT 0x00020000L
#define STGM_FAILIFTHERE 0x00000000L
#define STGM_NOSCRATCH 0x00100000L

#ifndef STG_E_DOCFILECORRUPT
// Each HRESULT here is defined only when no earlier header already defined it, so the first
// definition seen wins.
#define STG_E_DOCFILECORRUPT _HRESULT_TYPEDEF_(0x80030109L)
#endif

// Move is 0 and copy is 1, so these are exclusive choices for MoveElementTo's flags, not bits.
#define STGMOVE_MOVE 0
#define STGMOVE_COPY 1

// Flags for the Commit methods of IStream and IStorage; STGC_DEFAULT is zero, the value to pass
// when nothing else is asked.
#define STGC_DEFAULT 0
#define STGC_OVERWRITE 1
#define STGC_ONLYIFCURRENT 2
// STGTY_ values go in STATSTG::type and say what kind of element an entry describes.
#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3
#define STGTY_PROPERTY 4
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
// Origins for IStream::Seek. The move is a signed LARGE_INTEGER, so it can go backwards from the
// current position or the end.
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// Filled by the Stat methods and by IEnumSTATSTG::Next. cbSize is an unsigned 64-bit size, and
// mtime, ctime and atime are the modification, creation and access times.
typedef struct tagSTATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;
// A pointer to OLE strings. OpenStorage and IStorage::CopyTo take one as the names of the elements
// to leave out.
typedef LPOLESTR* SNB;

// Byte-oriented base of IStream: Read and Write take a count cb and report the bytes actually
// moved through their out parameter.
struct ISequentialStream : public IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
};

// Seek takes a signed move and returns the new unsigned position. CopyTo reports bytes read and
// bytes written through separate out parameters.
struct IStream : public ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER newSize) PURE;
    STDMETHOD(CopyTo)(IStream* stm, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                      ULARGE_INTEGER* written) PURE;
    STDMETHOD(Commit)(DWORD flags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) PURE;
    STDMETHOD(Stat)(STATSTG* stat, DWORD flags) PURE;
    STDMETHOD(Clone)(IStream** stm) PURE;
};
typedef IStream* LPSTREAM;

// Enumerator handed out by IStorage::EnumElements. Next fills up to celt entries of rgelt and sets
// fetched to the count filled.
struct IEnumSTATSTG : public IUnknown {
    STDMETHOD(Next)(ULONG celt, STATSTG* rgelt, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumSTATSTG** ppenum) PURE;
};

// Each element of a storage is a stream or a sub-storage, created or opened by name with a mode
// made of the STGM_ flags above. CopyTo can leave out interfaces by IID and elements by name.
struct IStorage : public IUnknown {
    STDMETHOD(CreateStream)(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                            IStream** stm) PURE;
    STDMETHOD(OpenStream)(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                          IStream** stm) PURE;
    STDMETHOD(CreateStorage)(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                             IStorage** stg) PURE;
    STDMETHOD(OpenStorage)(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                           DWORD reserved, IStorage** stg) PURE;
    STDMETHOD(CopyTo)(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                      IStorage* dest) PURE;
    STDMETHOD(MoveElementTo)(const OLECHAR* name, IStorage* dest, const OLECHAR* newName,
                             DWORD flags) PURE;
    STDMETHOD(Commit)(DWORD flags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(EnumElements)(DWORD reserved1, void* reserved2, DWORD reserved3,
                            IEnumSTATSTG** ppenum) PURE;
    STDMETHOD(DestroyElement)(const OLECHAR* name) PURE;
    STDMETHOD(RenameElement)(const OLECHAR* oldName, const OLECHAR* newName) PURE;
    STDMETHOD(SetElementTimes)(const OLECHAR* name, const FILETIME* ctime, const FILETIME* atime,
                               const FILETIME* mtime) PURE;
    STDMETHOD(SetClass)(REFCLSID clsid) PURE;
    STDMETHOD(SetStateBits)(DWORD stateBits, DWORD mask) PURE;
    STDMETHOD(Stat)(STATSTG* stat, DWORD flags) PURE;
};
typedef IStorage* LPSTORAGE;

// Reports only the object's class; IPersistStream, and through it IMoniker, inherit it.
struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* clsid) PURE;
};

// Load and Save work on an IStream, and GetSizeMax gives a byte size as a ULARGE_INTEGER.
struct IPersistStream : public IPersist {
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(IStream* stm) PURE;
    STDMETHOD(Save)(IStream* stm, BOOL clearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) PURE;
};
typedef IPersistStream* LPPERSISTSTREAM;

// cbStruct carries the structure's size in bytes, as passed to SetBindOptions and GetBindOptions.
typedef struct tagBIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
} BIND_OPTS;

struct IEnumString : public IUnknown {
    STDMETHOD(Next)(ULONG celt, LPOLESTR* rgelt, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumString** ppenum) PURE;
};

// Bind context: keeps the objects bound during an operation, the bind options and a route to the
// running object table, and files objects under string keys.
struct IBindCtx : public IUnknown {
    STDMETHOD(RegisterObjectBound)(IUnknown* obj) PURE;
    STDMETHOD(RevokeObjectBound)(IUnknown* obj) PURE;
    STDMETHOD(ReleaseBoundObjects)() PURE;
    STDMETHOD(SetBindOptions)(BIND_OPTS* opts) PURE;
    STDMETHOD(GetBindOptions)(BIND_OPTS* opts) PURE;
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** rot) PURE;
    STDMETHOD(RegisterObjectParam)(LPOLESTR key, IUnknown* obj) PURE;
    STDMETHOD(GetObjectParam)(LPOLESTR key, IUnknown** obj) PURE;
    STDMETHOD(EnumObjectParam)(IEnumString** ppenum) PURE;
    STDMETHOD(RevokeObjectParam)(LPOLESTR key) PURE;
};
typedef IBindCtx* LPBC;
typedef IBindCtx* LPBINDCTX;

struct IEnumMoniker : public IUnknown {
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) PURE;
};
typedef IEnumMoniker* LPENUMMONIKER;

// Derives from IPersistStream, so each moniker can also be saved to and loaded from a stream and
// can report its class.
struct IMoniker : public IPersistStream {
    STDMETHOD(BindToObject)(IBindCtx* bc, IMoniker* left, REFIID riid, void** ppv) PURE;
    STDMETHOD(BindToStorage)(IBindCtx* bc, IMoniker* left, REFIID riid, void** ppv) PURE;
    STDMETHOD(Reduce)(IBindCtx* bc, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) PURE;
    STDMETHOD(ComposeWith)(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) PURE;
    STDMETHOD(Enum)(BOOL forward, IEnumMoniker** ppenum) PURE;
    STDMETHOD(IsEqual)(IMoniker* other) PURE;
    STDMETHOD(Hash)(DWORD* hash) PURE;
    STDMETHOD(IsRunning)(IBindCtx* bc, IMoniker* left, IMoniker* newlyRunning) PURE;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* bc, IMoniker* left, FILETIME* time) PURE;
    STDMETHOD(Inverse)(IMoniker** inverse) PURE;
    STDMETHOD(CommonPrefixWith)(IMoniker* other, IMoniker** prefix) PURE;
    STDMETHOD(RelativePathTo)(IMoniker* other, IMoniker** relPath) PURE;
    STDMETHOD(GetDisplayName)(IBindCtx* bc, IMoniker* left, LPOLESTR* displayName) PURE;
    STDMETHOD(ParseDisplayName)(IBindCtx* bc, IMoniker* left, LPOLESTR displayName,
                                ULONG* eaten, IMoniker** out) PURE;
    STDMETHOD(IsSystemMoniker)(DWORD* mksys) PURE;
};
typedef IMoniker* LPMONIKER;

// Values that IsSystemMoniker writes through mksys.
#define MKSYS_NONE 0
#define MKSYS_ITEMMONIKER 4
#ifndef MK_S_REDUCED_TO_SELF
#define MK_S_REDUCED_TO_SELF _HRESULT_TYPEDEF_(0x000401E2L)
#endif
#ifndef MK_E_NOTBOUND
#define MK_E_NOTBOUND _HRESULT_TYPEDEF_(0x800401E9L)
#endif
#ifndef MK_E_NEEDGENERIC
#define MK_E_NEEDGENERIC _HRESULT_TYPEDEF_(0x800401E2L)
#endif

// ROTFLAGS_ bits combine in the flags of IRunningObjectTable::Register.
#define ROTFLAGS_REGISTRATIONKEEPSALIVE 0x1
#define ROTFLAGS_ALLOWANYCLIENT 0x2

// Register files an object under a moniker and returns a cookie. Revoke and NoteChangeTime take
// that cookie, while IsRunning, GetObject and GetTimeOfLastChange look the entry up by moniker.
struct IRunningObjectTable : public IUnknown {
    STDMETHOD(Register)(DWORD flags, IUnknown* obj, IMoniker* name, DWORD* cookie) PURE;
    STDMETHOD(Revoke)(DWORD cookie) PURE;
    STDMETHOD(IsRunning)(IMoniker* name) PURE;
    STDMETHOD(GetObject)(IMoniker* name, IUnknown** obj) PURE;
    STDMETHOD(NoteChangeTime)(DWORD cookie, FILETIME* time) PURE;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* name, FILETIME* time) PURE;
    STDMETHOD(EnumRunning)(IEnumMoniker** ppenum) PURE;
};
typedef IRunningObjectTable* LPRUNNINGOBJECTTABLE;
