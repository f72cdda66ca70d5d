/*
 * Implements the growable string array over one std::vector, turning signed MFC indexes into
 * vector positions. Element access goes through CheckedIndex, which ends the process through
 * MfcUsageFault rather than return a bad position. InsertAt and RemoveAt do their own range
 * checks, because they also accept positions that name no element. The explicit instantiations at
 * the end emit the code for both widths, which the header's extern template declarations rely on.
 */
#include "platform/mfc/cstringarray.h"

#include "platform/mfc/internal/usage_fault.h"

template <class T>
CStringArrayT<T>::CStringArrayT() = default;
template <class T>
CStringArrayT<T>::CStringArrayT(const CStringArrayT& other) = default;
template <class T>
CStringArrayT<T>::CStringArrayT(CStringArrayT&& other) noexcept = default;
template <class T>
CStringArrayT<T>::~CStringArrayT() = default;
template <class T>
CStringArrayT<T>& CStringArrayT<T>::operator=(const CStringArrayT& other) = default;
template <class T>
CStringArrayT<T>& CStringArrayT<T>::operator=(CStringArrayT&& other) noexcept = default;

template <class T>
INT_PTR CStringArrayT<T>::GetSize() const {
  return static_cast<INT_PTR>(items_.size());
}

template <class T>
INT_PTR CStringArrayT<T>::GetCount() const {
  return GetSize();
}

template <class T>
INT_PTR CStringArrayT<T>::GetUpperBound() const {
  return GetSize() - 1;
}

template <class T>
bool CStringArrayT<T>::IsEmpty() const {
  return items_.empty();
}

template <class T>
void CStringArrayT<T>::SetSize(INT_PTR newSize, INT_PTR) {
  if (newSize < 0) platform::MfcUsageFault("CStringArray::SetSize", "size", newSize, INTPTR_MAX);
  items_.resize(static_cast<size_t>(newSize));
}

// Reports the upper bound as the limit, so index 0 on an empty array prints as outside 0..-1.
// `call` only names the caller in that message.
template <class T>
size_t CStringArrayT<T>::CheckedIndex(const char* call, INT_PTR index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    platform::MfcUsageFault(call, "index", index, GetUpperBound());
  return static_cast<size_t>(index);
}

template <class T>
const typename CStringArrayT<T>::String& CStringArrayT<T>::GetAt(INT_PTR index) const {
  return items_[CheckedIndex("CStringArray::GetAt", index)];
}

template <class T>
void CStringArrayT<T>::SetAt(INT_PTR index, const String& value) {
  items_[CheckedIndex("CStringArray::SetAt", index)] = value;
}

template <class T>
typename CStringArrayT<T>::String& CStringArrayT<T>::ElementAt(INT_PTR index) {
  return items_[CheckedIndex("CStringArray::ElementAt", index)];
}

template <class T>
const typename CStringArrayT<T>::String& CStringArrayT<T>::operator[](INT_PTR index) const {
  return items_[CheckedIndex("CStringArray::operator[]", index)];
}

template <class T>
typename CStringArrayT<T>::String& CStringArrayT<T>::operator[](INT_PTR index) {
  return items_[CheckedIndex("CStringArray::operator[]", index)];
}

template <class T>
INT_PTR CStringArrayT<T>::Add(const String& value) {
  items_.push_back(value);
  return GetUpperBound();
}

template <class T>
INT_PTR CStringArrayT<T>::Append(const CStringArrayT& other) {
  const INT_PTR first = GetSize();
  // InsertAt copies the source before growing this array, so appending an array of 3 to itself
  // returns 3 and leaves 6 elements.
  InsertAt(first, &other);
  return first;
}

template <class T>
void CStringArrayT<T>::InsertAt(INT_PTR index, const String& value, INT_PTR count) {
  if (index < 0) platform::MfcUsageFault("CStringArray::InsertAt", "index", index, INTPTR_MAX);
  if (count < 0) platform::MfcUsageFault("CStringArray::InsertAt", "count", count, INTPTR_MAX);
  // `value` may be an element of this array; the copy outlives the moves.
  const String copy(value);
  // Fills the gap with empty strings: index 5 in an array of 2 first grows it to 5, then the
  // copies start at 5. The growth happens even when `count` is 0.
  if (static_cast<size_t>(index) > items_.size()) items_.resize(static_cast<size_t>(index));
  items_.insert(items_.begin() + index, static_cast<size_t>(count), copy);
}

template <class T>
void CStringArrayT<T>::InsertAt(INT_PTR index, const CStringArrayT* other) {
  if (index < 0) platform::MfcUsageFault("CStringArray::InsertAt", "index", index, INTPTR_MAX);
  // A null source changes nothing, not even for an index past the end; a negative index has
  // already aborted.
  if (!other) return;
  // Inserting a range of the vector into itself is undefined; copy it first.
  const std::vector<String> copy(other->items_);
  if (static_cast<size_t>(index) > items_.size()) items_.resize(static_cast<size_t>(index));
  items_.insert(items_.begin() + index, copy.begin(), copy.end());
}

template <class T>
void CStringArrayT<T>::RemoveAt(INT_PTR index, INT_PTR count) {
  if (count < 0) platform::MfcUsageFault("CStringArray::RemoveAt", "count", count, GetSize());
  // An index equal to the size passes, but then only a count of 0 gets through the next check.
  if (index < 0 || static_cast<size_t>(index) > items_.size())
    platform::MfcUsageFault("CStringArray::RemoveAt", "index", index, GetSize());
  // Subtracting avoids the overflow that index + count could have, and cannot wrap since index is
  // at most the size here. With 5 elements and index 3, count 2 passes and count 3 aborts with
  // limit 2.
  if (static_cast<size_t>(count) > items_.size() - static_cast<size_t>(index))
    platform::MfcUsageFault("CStringArray::RemoveAt", "count", count, GetSize() - index);
  items_.erase(items_.begin() + index, items_.begin() + index + count);
}

template <class T>
void CStringArrayT<T>::RemoveAll() {
  items_.clear();
}

template <class T>
void CStringArrayT<T>::Copy(const CStringArrayT& other) {
  if (&other != this) items_ = other.items_;
}

template class CStringArrayT<char>;
template class CStringArrayT<WCHAR>;
