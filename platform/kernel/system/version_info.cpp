// Version resources from the ".vqx_version" section of a module.
#include "platform/kernel/version_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/system/elf_section.h"

namespace platform {
namespace {

constexpr char kSection[] = ".vqx_version";
constexpr char kAnsiMark[4] = {'V', 'Q', 'X', 'A'};
// Bounds the recursion of ValidTree: the root is depth 0, so a node at depth 9 makes the whole
// tree invalid.
constexpr int kMaxDepth = 8;
constexpr size_t kNodeHeader = 6;

// Rounds up to a multiple of 4: 37 gives 40, 40 stays 40. It is applied to offsets from the tree's
// start, not to addresses.
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Node {
  size_t start, end;        // the node's bytes
  // These offsets count from the start of the tree, not of the node, and valueSize is in bytes
  // even for a text.
  size_t value, valueSize;  // the value's offset and size in bytes
  size_t children;          // offset of the first child
  bool text;
  std::u16string key;
};

// Reads the node at `at` that must end by `limit`; false when it does not
// fit or its key has no terminator.
bool ReadNode(const unsigned char* data, size_t at, size_t limit, Node* node) {
  // The order matters: with `at` past `limit` the unsigned subtraction would wrap to a huge
  // number.
  if (at > limit || limit - at < kNodeHeader) return false;
  const size_t length = Read16(data + at);
  // A length below the header, 0 above all, could keep a walk over siblings from moving forward.
  if (length < kNodeHeader || length > limit - at) return false;
  node->start = at;
  node->end = at + length;
  const size_t units = Read16(data + at + 2);
  node->text = Read16(data + at + 4) == 1;
  node->key.clear();
  size_t p = at + kNodeHeader;
  for (;; p += 2) {
    if (node->end - p < 2) return false;
    const char16_t c = Read16(data + p);
    if (c == 0) break;
    node->key += c;
  }
  // The root's key has 15 units: its terminator is at 36, 38 rounds up to 40, and a 52-byte value
  // puts the first child at 92. The clamp serves a node that ends without padding, whose rounded
  // offset would lie past its end.
  node->value = std::min(Align4(p + 2), node->end);
  node->valueSize = node->text ? units * 2 : units;
  if (node->valueSize > node->end - node->value) return false;
  node->children = std::min(Align4(node->value + node->valueSize), node->end);
  return true;
}

// Checks a whole tree once, so that a damaged resource is refused at load.
bool ValidTree(const unsigned char* data, size_t at, size_t limit, int depth, size_t* end) {
  Node node;
  if (depth > kMaxDepth || !ReadNode(data, at, limit, &node)) return false;
  // A node's length need not include the padding after it: a child ending at 150 is followed by
  // one at 152.
  for (size_t child = node.children; child < node.end; child = Align4(child)) {
    size_t childEnd = 0;
    if (node.end - child < kNodeHeader) break;  // padding
    if (!ValidTree(data, child, node.end, depth + 1, &childEnd)) return false;
    child = childEnd;
  }
  *end = node.end;
  return true;
}

// The host file of a module's Windows path, or empty with the last error.
std::string ModuleFile(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER), std::string();
  ResolvedPath path;
  if (!ResolvePath(fileName, &path)) return {};
  struct stat status;
  if (stat(path.host.c_str(), &status) == 0) return path.host;
  // Taken before the second stat can change errno, so a failure reports the path the caller named.
  const DWORD missing = ErrorForPath(errno, path.host);
  std::string other = path.host;
  const std::string lower = [&] {
    std::string text = other.substr(other.size() >= 4 ? other.size() - 4 : 0);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }();
  if (lower == ".dll") other.replace(other.size() - 4, 4, ".so");
  if (lower == ".exe") other.resize(other.size() - 4);
  if (other != path.host && stat(other.c_str(), &status) == 0) return other;
  return Fail(missing), std::string();
}

// The version tree of a module; false with the last error set.
bool ReadTree(LPCWSTR fileName, std::string* tree) {
  const std::string host = ModuleFile(fileName);
  if (host.empty()) return false;
  switch (ReadElfSection(host, kSection, tree)) {
    case ElfRead::Found:
      break;
    case ElfRead::NoSection:
      return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    case ElfRead::NotElf:
      return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    case ElfRead::CannotRead:
      return Fail(ERROR_ACCESS_DENIED);
  }
  const auto* data = reinterpret_cast<const unsigned char*>(tree->data());
  size_t end = 0;
  Node root;
  if (!ValidTree(data, 0, tree->size(), 0, &end) || !ReadNode(data, 0, tree->size(), &root) ||
      root.key != u"VS_VERSION_INFO") {
    return Fail(ERROR_INVALID_DATA);
  }
  // Drops section bytes after the root, so the size equals the root's 16-bit length. Query finds
  // the second half of the block by that length, so SizeOf and Copy must agree with it.
  tree->resize(end);
  return true;
}

DWORD SizeOf(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::string tree;
  if (!ReadTree(fileName, &tree)) return 0;
  return static_cast<DWORD>(tree.size() * 2);
}

BOOL Copy(LPCWSTR fileName, DWORD length, LPVOID data) {
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  std::string tree;
  if (!ReadTree(fileName, &tree)) return FALSE;
  auto* out = static_cast<unsigned char*>(data);
  std::memcpy(out, tree.data(), std::min<size_t>(length, tree.size()));
  // Only a block with room for both halves gets the mark, which Query demands before it writes
  // ANSI text. A shorter one still succeeds, cut off at `length` bytes.
  if (length >= tree.size() * 2) {
    std::memset(out + tree.size(), 0, tree.size());
    std::memcpy(out + tree.size(), kAnsiMark, sizeof kAnsiMark);
  }
  return TRUE;
}

// Finds the node a sub-block path names.
bool FindNode(const unsigned char* data, std::u16string_view path, Node* found) {
  Node node;
  // The caller passes no size, so the root's own length is the limit.
  if (!ReadNode(data, 0, Read16(data), &node)) return false;
  size_t at = 0;
  while (at < path.size()) {
    const size_t next = path.find(u'\\', at);
    const std::u16string_view part = path.substr(at, next == std::u16string_view::npos ? path.npos : next - at);
    at = next == std::u16string_view::npos ? path.size() : next + 1;
    // Skipping empty parts makes "\" and an empty path name the root. In
    // "\VarFileInfo\Translation" the first part is empty, then `at` goes to 1 and to 13.
    if (part.empty()) continue;
    bool matched = false;
    for (size_t child = node.children; child < node.end && !matched;) {
      Node candidate;
      if (!ReadNode(data, child, node.end, &candidate)) return false;
      if (CompareNoCase(candidate.key, part) == 0) {
        node = candidate;
        matched = true;
      }
      child = Align4(candidate.end);
    }
    if (!matched) return false;
  }
  *found = node;
  return true;
}

// Wide texts and binary values are returned in place. An ANSI text is written to the second half
// of the block at the offset it has in the tree, so different texts do not overwrite each other;
// the block must therefore be writable.
BOOL Query(LPCVOID block, std::u16string_view subBlock, bool ansi, LPVOID* buffer, PUINT length) {
  if (length) *length = 0;
  if (!block || !buffer) return Fail(ERROR_INVALID_PARAMETER);
  const auto* data = static_cast<const unsigned char*>(block);
  Node node;
  if (!FindNode(data, subBlock, &node)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  auto* value = const_cast<unsigned char*>(data + node.value);
  UINT size = static_cast<UINT>(node.text ? node.valueSize / 2 : node.valueSize);
  if (ansi && node.text) {
    const size_t treeSize = Read16(data);
    unsigned char* scratch = const_cast<unsigned char*>(data) + treeSize;
    if (std::memcmp(scratch, kAnsiMark, sizeof kAnsiMark) != 0) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(Read16(value + 2 * i));
    std::string converted = AnsiFromUtf16(text);
    // Keeps the text inside its slot, which is as long as the UTF-16 source: 12 units leave room
    // for 24 bytes.
    converted.resize(std::min(converted.size(), node.valueSize));
    // node.value is at least 8 (a 6-byte header and the key's terminator), so the text never
    // overwrites the 4-byte mark.
    value = scratch + node.value;
    std::memcpy(value, converted.data(), converted.size());
    size = static_cast<UINT>(converted.size());
  }
  *buffer = value;
  if (length) *length = size;
  return TRUE;
}

}  // namespace
}  // namespace platform

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) { return platform::SizeOf(fileName, handle); }

// The converted name is a temporary that lives until the call returns, so the pointer from get()
// stays valid throughout.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  return platform::SizeOf(platform::WideFromAnsi(fileName).get(), handle);
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  return platform::Copy(fileName, length, data);
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
  return platform::Copy(platform::WideFromAnsi(fileName).get(), length, data);
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  // A null sub-block acts as an empty path and selects the root's value.
  return platform::Query(block, subBlock ? std::u16string_view(subBlock) : u"", false, buffer, length);
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  const std::u16string path = subBlock ? platform::Utf16FromAnsi(subBlock) : std::u16string();
  return platform::Query(block, path, true, buffer, length);
}
