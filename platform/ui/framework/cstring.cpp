// CString operations that are not one-liners.
#include "afxwin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// A pointer that passes IS_INTRESOURCE is treated as a string resource id and loaded; if loading
// fails the string stays empty. A null pointer gives an empty string.
CString::CString(LPCSTR text) {
    if (text && IS_INTRESOURCE(text))
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    else if (text)
        m_text = text;
}

// The first call measures the size including the terminator, so a size of 1 or less means an empty
// input or a failure. For L"ab", the size is 3: the buffer is sized to 3, converted, then trimmed
// to 2.
CString::CString(LPCWSTR text) {
    if (!text) return;
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return;
    m_text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, text, -1, m_text.data(), size, nullptr, nullptr);
    m_text.resize(static_cast<size_t>(size - 1));
}

// Normalises strcmp-style results to -1, 0 or 1.
static int sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// A null `other` compares as the empty string.
int CString::Compare(LPCSTR other) const {
    return sign(std::strcmp(m_text.c_str(), other ? other : ""));
}

int CString::CompareNoCase(LPCSTR other) const {
    return sign(strcasecmp(m_text.c_str(), other ? other : ""));
}

// Both bounds are clamped, so the result never reads outside the text. On a length of 5, Mid(3,
// 10) becomes first 3 and count 2; Mid(-2, 1) starts at 0.
CString CString::Mid(int first, int count) const {
    int length = GetLength();
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    return CString(m_text.c_str() + first, count);
}

// On "abc", Right(10) clamps to 3 and returns the whole string; Right(-1) returns an empty string.
CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

// Returns the leading run made only of characters in `set`.
CString CString::SpanIncluding(LPCSTR set) const {
    return Left(static_cast<int>(std::strspn(m_text.c_str(), set)));
}

CString CString::SpanExcluding(LPCSTR set) const {
    return Left(static_cast<int>(std::strcspn(m_text.c_str(), set)));
}

// The unsigned char cast keeps toupper defined for bytes above 127.
void CString::MakeUpper() {
    for (char& c : m_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
    for (char& c : m_text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
}

int CString::Replace(char oldCh, char newCh) {
    int n = 0;
    for (char& c : m_text)
        if (c == oldCh) c = newCh, ++n;
    return n;
}

// An empty or null `oldText` returns 0; an empty one could never advance the search. A null
// `newText` deletes the matches. The search resumes after the inserted text, so "aa" with "a"
// replaced by "ab" gives "abab" and a count of 2.
int CString::Replace(LPCSTR oldText, LPCSTR newText) {
    if (!oldText || !*oldText) return 0;
    std::string from = oldText, to = newText ? newText : "";
    int n = 0;
    for (size_t at = m_text.find(from); at != std::string::npos;
         at = m_text.find(from, at + to.size())) {
        m_text.replace(at, from.size(), to);
        ++n;
    }
    return n;
}

// Returns how many characters were removed.
int CString::Remove(char ch) {
    size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch) {
    return Insert(index, std::string(1, ch).c_str());
}

// The index is clamped into 0..length. A null `text` inserts nothing. Returns the new length.
int CString::Insert(int index, LPCSTR text) {
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<size_t>(index), text ? text : "");
    return GetLength();
}

// std::string::erase cuts the count at the end of the text: on "abcde", Delete(3, 10) leaves
// "abc". A bad index or a count of 0 or less changes nothing.
int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// Whitespace is whatever std::isspace accepts in the current locale.
void CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[i])))
        ++i;
    m_text.erase(0, i);
}

void CString::TrimRight() {
    while (!m_text.empty() && std::isspace(static_cast<unsigned char>(m_text.back())))
        m_text.pop_back();
}

// When every character is the target, find_first_not_of gives npos and erase(0, npos) empties the
// string.
void CString::TrimLeft(char target) {
    m_text.erase(0, m_text.find_first_not_of(target));
}

// When every character is the target, npos maps to erasing from 0, which empties the string.
void CString::TrimRight(char target) {
    size_t last = m_text.find_last_not_of(target);
    m_text.erase(last == std::string::npos ? 0 : last + 1);
}

// Same as the single-character form, but any character in `targets` is stripped.
void CString::TrimLeft(LPCSTR targets) {
    m_text.erase(0, m_text.find_first_not_of(targets));
}

void CString::TrimRight(LPCSTR targets) {
    size_t last = m_text.find_last_not_of(targets);
    m_text.erase(last == std::string::npos ? 0 : last + 1);
}

// A start equal to the length is allowed and simply finds nothing.
int CString::Find(char ch, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCSTR text, int start) const {
    if (!text || start < 0 || start > GetLength()) return -1;
    size_t at = m_text.find(text, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// A null set searches for nothing and returns -1.
int CString::FindOneOf(LPCSTR set) const {
    size_t at = m_text.find_first_of(set ? set : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// A va_list can be consumed only once, so the measuring pass runs on a copy. A negative size means
// formatting failed and clears the text. The buffer holds the terminator and is then trimmed: "%d"
// with 42 measures 2 and uses a buffer of 3.
void CString::FormatV(LPCSTR format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) {
        m_text.clear();
        return;
    }
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(size));
    m_text = std::move(out);
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Formats into a temporary and appends it, so the existing text is kept.
void CString::AppendFormat(LPCSTR format, ...) {
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    *this += more;
}

// The text is taken by the resource's byte size, not by a terminator. A missing resource returns
// FALSE and leaves the text as it was.
BOOL CString::LoadString(UINT id) {
    HMODULE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_STRING));
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_STRING));
    if (!resource) return FALSE;
    auto* text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    m_text.assign(text, SizeofResource(module, resource));
    return TRUE;
}

// Only grows the string and never shrinks it. Call ReleaseBuffer after writing to set the real
// length.
LPSTR CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

// A negative length gives an empty buffer.
LPSTR CString::GetBufferSetLength(int length) {
    m_text.resize(static_cast<size_t>(std::max(0, length)));
    return m_text.data();
}

// A negative length uses strlen, which stops at the first NUL. The length never exceeds the
// current size: with a 10-byte buffer holding "abc", -1 gives 3 and 20 gives 10.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) newLength = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<size_t>(std::min<int>(newLength, GetLength())));
}
