// Pieces of the runtime that its source files share with one another.
#pragma once
#include "objbase.h"

#include <string>

namespace kvcom {

// True while the calling thread is inside CoInitialize/CoUninitialize.
bool apartmentActive();

// Called when the calling thread's apartment ends (its last CoUninitialize):
// revokes what the thread registered (class objects, running objects).
void revokeClassObjectsOfThisThread();
void revokeRunningObjectsOfThisThread();

// Module table (in-process servers and system modules).
void freeUnusedModules();
// Class object from the module named by CLSID\{...}\InprocServer32. Sets
// `registered` when the registry names a module for the class.
HRESULT classObjectFromRegistry(REFCLSID clsid, REFIID riid, void** ppv, bool& registered);
// Class object from the first system module that serves the class, or
// REGDB_E_CLASSNOTREG when none does.
HRESULT classObjectFromSystemModules(REFCLSID clsid, REFIID riid, void** ppv);

// Wide text as 8-bit text in the process locale (file and module paths).
std::string narrow(const std::wstring& text);

// Task-memory copy of a wide string (null when memory runs out).
LPOLESTR taskStrDup(const std::wstring& text);
// Case-insensitive comparison of wide text, independent of the locale.
// Wide text (UTF-32 here) to UTF-16 code units and back; lone surrogates
// pass through unchanged.
std::u16string toUtf16(const std::wstring& text);
std::wstring fromUtf16(const std::u16string& units);
bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b);
WCHAR upperCase(WCHAR c);

FILETIME currentFileTime();

} // namespace kvcom
