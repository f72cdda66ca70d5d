// CStringT: the MFC string class for 8-bit text in the ANSI code page
// (CStringA) and for UTF-16 (CStringW); CString is the one of the build.
//
// Each object owns its text (no sharing between copies); an object is not
// safe to use from two threads at once, distinct objects are independent.
// Positions and lengths are in units (bytes or UTF-16 units) as in MFC.
//
// The 8-bit form is double-byte aware the way MFC is in an MBCS build: the
// searches (Find, ReverseFind, Replace, Remove, the Trim family) look at
// character boundaries only, so a trail byte that happens to equal '\\' or a
// searched character is never taken for it, and a double-byte character is
// never trimmed; MakeUpper and MakeLower leave double-byte characters alone.
// Left, Mid, Right, Insert, Delete and SetAt work on units, as in MFC.
//
// Misuse that MFC answers with an exception (an index outside the string in
// GetAt / SetAt / operator[], a negative length to GetBuffer,
// GetBufferSetLength or the (text, length) constructor, a ReleaseBuffer
// length beyond the buffer) is a programming error: it is reported on
// standard error and the process aborts. Everything MFC clamps is clamped.
//
// The members are compiled once into the platform library for both widths;
// users do not compile the bodies.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/base/types.h"

template <class T>
class CStringT {
 public:
  typedef T XCHAR;
  typedef T* PXSTR;
  typedef const T* PCXSTR;

  CStringT();
  // A null pointer is an empty string.
  CStringT(const T* text);  // implicit, as in MFC
  // `length` units of `text` (null: empty), NULs included.
  CStringT(const T* text, int length);
  // `repeat` copies of `ch`; none when repeat <= 0.
  explicit CStringT(T ch, int repeat = 1);
  CStringT(const CStringT& other);
  CStringT(CStringT&& other) noexcept;
  ~CStringT();

  CStringT& operator=(const CStringT& other);
  CStringT& operator=(CStringT&& other) noexcept;
  CStringT& operator=(const T* text);

  int GetLength() const;
  bool IsEmpty() const;
  void Empty();
  // Valid until the string is next changed.
  const T* GetString() const;
  operator const T*() const { return GetString(); }  // implicit, as in MFC

  // index may be GetLength() (the terminator, 0).
  T GetAt(int index) const;
  T operator[](int index) const { return GetAt(index); }
  // index must be below GetLength().
  void SetAt(int index, T ch);

  CStringT& operator+=(const CStringT& text);
  CStringT& operator+=(const T* text);
  CStringT& operator+=(T ch);

  // Ordinal, unit by unit: < 0, 0 or > 0. A null pointer is an empty string.
  int Compare(const T* text) const;
  // Ordinal by the upper-case forms (the 8-bit form through the ANSI code page).
  int CompareNoCase(const T* text) const;

  // Index of the first match at or after `start`, -1 when none or when start
  // is negative or past the end. An empty `text` matches at `start`.
  int Find(T ch, int start = 0) const;
  int Find(const T* text, int start = 0) const;
  int ReverseFind(T ch) const;

  // Counts are clamped to the string.
  CStringT Left(int count) const;
  CStringT Mid(int start) const;
  CStringT Mid(int start, int count) const;
  CStringT Right(int count) const;

  CStringT& MakeUpper();
  CStringT& MakeLower();

  // The number of replacements or removals; Replace(ch, ch) replaces
  // nothing, a null or empty `oldText` matches nothing, a null `newText` is
  // empty.
  int Replace(T oldChar, T newChar);
  int Replace(const T* oldText, const T* newText);
  int Remove(T ch);
  // Insert at `index` (clamped to 0..GetLength()); Delete `count` units from
  // `index` (clamped). Both return the new length.
  int Insert(int index, T ch);
  int Insert(int index, const T* text);
  int Delete(int index, int count = 1);

  // White space: space, tab, line feed, vertical tab, form feed, return.
  CStringT& Trim();
  CStringT& Trim(T target);
  CStringT& Trim(const T* targets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(T target);
  CStringT& TrimLeft(const T* targets);
  CStringT& TrimRight();
  CStringT& TrimRight(T target);
  CStringT& TrimRight(const T* targets);

  // A writable buffer holding the text, of at least minLength + 1 units.
  // The caller may write up to max(GetLength(), minLength) units and a
  // terminator after them; the buffer stays valid until ReleaseBuffer, and
  // no other member may be called before then.
  T* GetBuffer(int minLength);
  // The same, with the length set to `length` at once.
  T* GetBufferSetLength(int length);
  // Ends the buffer: the text is the first `newLength` units, or up to the
  // first NUL when newLength is -1.
  void ReleaseBuffer(int newLength = -1);

  // The wsprintf conversions plus the C library's floating-point ones (see
  // platform/base/format.h); %s takes text of this string's width. An
  // argument may point into this string itself.
  void Format(const T* format, ...);
  void FormatV(const T* format, va_list arguments);
  void AppendFormat(const T* format, ...);

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a, b.GetString(), b.GetLength()); }
  friend CStringT operator+(const CStringT& a, const T* b) { return Concat(a, b, -1); }
  friend CStringT operator+(const T* a, const CStringT& b) {
    CStringT result(a);
    result += b;
    return result;
  }
  friend CStringT operator+(const CStringT& a, T b) { return Concat(a, &b, 1); }

  // Between two strings every unit counts, NULs included, so that a == b
  // and b == a always agree.
  friend bool operator==(const CStringT& a, const CStringT& b) { return a.text_ == b.text_; }
  friend bool operator==(const CStringT& a, const T* b) { return a.Compare(b) == 0; }
  friend bool operator==(const T* a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return a.text_ != b.text_; }
  friend bool operator!=(const CStringT& a, const T* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const T* a, const CStringT& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.text_ < b.text_; }
  friend bool operator<(const CStringT& a, const T* b) { return a.Compare(b) < 0; }
  friend bool operator<(const T* a, const CStringT& b) { return b.Compare(a) > 0; }

 private:
  // `a` followed by `length` units of `b` (up to its NUL when -1).
  static CStringT Concat(const CStringT& a, const T* b, int length);

  std::basic_string<T> text_;
};

extern template class CStringT<char>;
extern template class CStringT<WCHAR>;

typedef CStringT<char> CStringA;
typedef CStringT<WCHAR> CStringW;
#ifdef UNICODE
typedef CStringW CString;
#else
typedef CStringA CString;
#endif
