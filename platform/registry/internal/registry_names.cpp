/*
 * Converts names, paths and data between the forms the registry code works with. The functions
 * share no state and check only what a path needs.
 */
#include "platform/registry/internal/registry_names.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace platform::registry {

void AppendFoldedName(std::u16string_view name, std::string* out) {
  const size_t start = out->size();
  // Existing text in *out is kept, and the pointer is taken after the resize, which may move the
  // buffer.
  out->resize(start + 2 * name.size());
  char* p = out->data() + start;
  for (WCHAR c : name) {
    // Each unit is written high byte first, so folded names sort bytewise by code unit: "a"
    // becomes 00 41.
    const WCHAR u = c < 0x80 ? ((c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c) : UpperCaseUnit(c);
    *p++ = static_cast<char>(u >> 8);
    *p++ = static_cast<char>(u & 0xFF);
  }
}

std::string FoldedName(std::u16string_view name) {
  std::string out;
  AppendFoldedName(name, &out);
  return out;
}

std::u16string UpperName(std::u16string_view name) {
  std::u16string out(name);
  for (WCHAR& c : out) c = UpperCaseUnit(c);
  return out;
}

LONG SplitKeyPath(std::u16string_view path, std::vector<std::u16string>* names) {
  names->clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
  // One trailing backslash is allowed: "A\" gives {A}, but after "A\\" an empty name remains and
  // is refused.
  if (path.back() == u'\\') path.remove_suffix(1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    names->emplace_back(path.substr(start, end - start));
    if (names->size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

std::u16string Utf16FromBytes(std::string_view bytes) {
  // An odd last byte is dropped: 5 bytes give 2 units.
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

std::string BytesFromUtf16(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

}  // namespace platform::registry
