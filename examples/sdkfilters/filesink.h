// The file name behind IFileSinkFilter, shared by the example writers: set
// while the filter is stopped, opened for writing when it starts.
#pragma once
#include <streams.h>

#include <cstdio>
#include <cstring>
#include <string>

class CFileSinkName {
public:
    HRESULT Set(LPCOLESTR pszFileName, FILTER_STATE state) {
        CheckPointer(pszFileName, E_POINTER);
        if (state != State_Stopped) return VFW_E_NOT_STOPPED;
        m_name = pszFileName;
        return S_OK;
    }
    HRESULT Get(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) const {
        CheckPointer(ppszFileName, E_POINTER);
        *ppszFileName = NULL;
        if (m_name.empty()) return E_FAIL;
        if (pmt) std::memset(pmt, 0, sizeof(*pmt));
        return AMGetWideString(m_name.c_str(), ppszFileName);
    }
    // Without a name there is nothing to write to: the filter cannot start.
    HRESULT Open(FILE** file) const {
        *file = NULL;
        if (m_name.empty()) return E_FAIL;
        char path[4096];
        if (!WideCharToMultiByte(CP_UTF8, 0, m_name.c_str(), -1, path, sizeof(path), NULL, NULL))
            return E_INVALIDARG;
        *file = std::fopen(path, "wb");
        return *file ? S_OK : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }

private:
    std::wstring m_name;
};
