// CString: the class library's 8-bit text string (text in the process's
// "ANSI" character set). Value semantics; every operation keeps a
// terminating zero so the string converts to LPCTSTR at any time.
#pragma once
#include "windows.h"
#include <cstdarg>
#include <string>

// All text lives in m_text. Copying, moving and destruction are those of std::string.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A MAKEINTRESOURCE value loads that string from the resources, as MFC does.
    CString(LPCSTR text);
    // A null text or a length of 0 or less gives an empty string. Otherwise exactly length
    // characters are copied, so text must hold at least that many.
    CString(LPCSTR text, int length) : m_text(text ? text : "", text && length > 0 ? length : 0) {}
    // Forwards to the LPCSTR constructor, so a MAKEINTRESOURCE value loads from the resources here
    // too.
    CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}
    // Explicit, so a lone char never converts silently. A repeat of 0 or less gives an empty
    // string, and CString('-', 3) is "---".
    explicit CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}
    CString(LPCWSTR text); // converted through the ANSI code page
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    // Goes through the LPCSTR constructor, so a MAKEINTRESOURCE value loads the resource string
    // here too.
    CString& operator=(LPCSTR text) { return *this = CString(text); }
    CString& operator=(char ch) {
        m_text.assign(1, ch);
        return *this;
    }
    CString& operator=(LPCWSTR text) { return *this = CString(text); }

    CString& operator+=(const CString& s) {
        m_text += s.m_text;
        return *this;
    }
    // A null pointer appends nothing.
    CString& operator+=(LPCSTR s) {
        if (s) m_text += s;
        return *this;
    }
    CString& operator+=(char ch) {
        m_text += ch;
        return *this;
    }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // at() throws std::out_of_range for an index past the end. A negative index turns into a huge
    // size_t and throws as well.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    void SetAt(int index, char ch) { m_text.at(static_cast<size_t>(index)) = ch; }
    char operator[](int index) const { return GetAt(index); }
    // The pointer stays valid only until the string is next changed.
    operator LPCSTR() const { return m_text.c_str(); }

    int Compare(LPCSTR other) const;
    int CompareNoCase(LPCSTR other) const;
    // The Collate variants compare exactly like Compare and CompareNoCase.
    int Collate(LPCSTR other) const { return Compare(other); }
    int CollateNoCase(LPCSTR other) const { return CompareNoCase(other); }

    // Out-of-range arguments are clamped, as MFC does.
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const;
    CString Left(int count) const { return Mid(0, count); }
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR charSet) const;
    CString SpanExcluding(LPCSTR charSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    int Replace(char oldCh, char newCh);
    int Replace(LPCSTR oldText, LPCSTR newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);
    void TrimLeft();
    void TrimRight();
    void TrimLeft(char target);
    void TrimRight(char target);
    void TrimLeft(LPCSTR targets);
    void TrimRight(LPCSTR targets);
    // Trims the right side and then the left, and returns *this so calls can chain.
    CString& Trim() {
        TrimRight();
        TrimLeft();
        return *this;
    }

    // -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR charSet) const;

    void Format(LPCSTR format, ...);
    void FormatV(LPCSTR format, va_list args);
    void AppendFormat(LPCSTR format, ...);
    BOOL LoadString(UINT id);

    // Direct access: the buffer holds at least minLength characters plus a
    // terminating zero; ReleaseBuffer(-1) takes the length from that zero.
    LPSTR GetBuffer(int minLength);
    LPSTR GetBuffer() { return GetBuffer(0); }
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    // LockBuffer is GetBuffer(0). UnlockBuffer does nothing.
    LPSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void FreeExtra() { m_text.shrink_to_fit(); }

    // Read-only access to the underlying std::string.
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// Each operator+ copies the left side and appends with +=, so the null and char rules of += apply.
inline CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, LPCSTR b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(LPCSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
inline CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}
// Builds the left side with the explicit CString(char) constructor, so the result starts with that
// one character.
inline CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

// With LPCSTR on the left, the sign of b.Compare(a) is flipped. For example, "a" < CString("b"):
// b.Compare("a") is positive, its negation is negative, and the result is true.
#define KV_CSTRING_COMPARE(op)                                                                     \
    inline bool operator op(const CString& a, const CString& b) {                                  \
        return a.Compare(b) op 0;                                                                  \
    }                                                                                              \
    inline bool operator op(const CString& a, LPCSTR b) {                                          \
        return a.Compare(b) op 0;                                                                  \
    }                                                                                              \
    inline bool operator op(LPCSTR a, const CString& b) {                                          \
        return -b.Compare(a) op 0;                                                                 \
    }
// Expands the six comparison operators, and the macro is then undefined so it does not leak to
// includers.
KV_CSTRING_COMPARE(==)
KV_CSTRING_COMPARE(!=)
KV_CSTRING_COMPARE(<)
KV_CSTRING_COMPARE(>)
KV_CSTRING_COMPARE(<=)
KV_CSTRING_COMPARE(>=)
#undef KV_CSTRING_COMPARE
