// Persistence for filters: IPersistStream over the derived class's
// WriteToStream/ReadFromStream, with a software version written first and a
// dirty flag. The derived class still answers GetClassID (usually from
// CBaseFilter) and IID_IPersistStream in its NonDelegatingQueryInterface.
#pragma once
#include "objbase.h"

class CPersistStream : public IPersistStream {
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream() = default;

    HRESULT SetDirty(BOOL fDirty) {
        mPS_fDirty = fDirty;
        return NOERROR;
    }

    // IPersistStream
    STDMETHODIMP IsDirty() override { return mPS_fDirty ? S_OK : S_FALSE; }
    // Reads the version into mPS_dwFileVersion, then ReadFromStream.
    STDMETHODIMP Load(LPSTREAM pStm) override;
    // Writes GetSoftwareVersion, then WriteToStream; the object stays dirty
    // unless fClearDirty.
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    // The version's WriteInt plus SizeMax.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // The version of the data this code writes; 0 unless overridden.
    virtual DWORD GetSoftwareVersion();
    // The most WriteToStream writes, in bytes.
    virtual int SizeMax() { return 0; }
    virtual HRESULT WriteToStream(IStream*) { return NOERROR; }
    virtual HRESULT ReadFromStream(IStream*) { return NOERROR; }

protected:
    DWORD mPS_dwFileVersion; // the version of the data Load read
    BOOL mPS_fDirty;
};

// An int as 12 wide characters: 11 of digits, zero-padded after any sign,
// and a space. Characters are written as 16-bit units, so streams match those
// written on other platforms. WRITEINT_SIZE is what one takes, for SizeMax.
#define WRITEINT_SIZE (12 * 2)
STDAPI WriteInt(IStream* pIStream, int n);
// Reads what WriteInt wrote (an optional '-' and digits, up to white space
// or a terminating zero). VFW_E_INVALID_FILE_FORMAT for anything else or a
// value beyond an int; a read error is passed on. Either way the result is 0.
STDAPI_(int) ReadInt(IStream* pIStream, HRESULT& hr);
