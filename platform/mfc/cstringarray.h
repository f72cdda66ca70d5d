// CStringArray: the MFC growable array of CString.
//
// A template over the character type, compiled once into the platform
// library for both widths, with CStringArray naming the one of the build.
// Being a template matters beyond size: the A and W libraries of the system
// may live in one process, and a plain class of one name with two layouts
// would have its inline members merged across them by the dynamic linker.
//
// Indexes and counts are INT_PTR as in MFC. An index outside the array (or a
// negative size or count), which MFC answers with an exception, is a
// programming error: it is reported on standard error and the process aborts
// (platform/mfc/internal/usage_fault.h). InsertAt past the end grows the array, as in
// MFC. Not thread-safe; distinct arrays are independent.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

template <class T>
class CStringArrayT {
 public:
  typedef CStringT<T> String;

  CStringArrayT();
  CStringArrayT(const CStringArrayT& other);
  CStringArrayT(CStringArrayT&& other) noexcept;
  ~CStringArrayT();
  CStringArrayT& operator=(const CStringArrayT& other);
  CStringArrayT& operator=(CStringArrayT&& other) noexcept;

  INT_PTR GetSize() const;
  INT_PTR GetCount() const;
  // GetSize() - 1: -1 for an empty array.
  INT_PTR GetUpperBound() const;
  bool IsEmpty() const;
  // New elements are empty strings. `growBy` is accepted for MFC's sake and
  // ignored: the storage grows geometrically.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1);

  const String& GetAt(INT_PTR index) const;
  void SetAt(INT_PTR index, const String& value);
  // References stay valid until the array's size changes.
  String& ElementAt(INT_PTR index);
  const String& operator[](INT_PTR index) const;
  String& operator[](INT_PTR index);

  // Returns the index of the new element.
  INT_PTR Add(const String& value);
  // Appends a copy of `other` (which may be this array); returns the index of
  // its first element here.
  INT_PTR Append(const CStringArrayT& other);
  // `count` copies of `value` at `index`.
  void InsertAt(INT_PTR index, const String& value, INT_PTR count = 1);
  // The elements of `other` (which may be this array) at `index`.
  void InsertAt(INT_PTR index, const CStringArrayT* other);
  void RemoveAt(INT_PTR index, INT_PTR count = 1);
  void RemoveAll();
  void Copy(const CStringArrayT& other);

 private:
  size_t CheckedIndex(const char* call, INT_PTR index) const;

  std::vector<String> items_;
};

extern template class CStringArrayT<char>;
extern template class CStringArrayT<WCHAR>;

typedef CStringArrayT<char> CStringArrayA;
typedef CStringArrayT<WCHAR> CStringArrayW;
#ifdef UNICODE
typedef CStringArrayW CStringArray;
#else
typedef CStringArrayA CStringArray;
#endif
