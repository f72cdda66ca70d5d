// libFuzzer target of INI files: the bytes as an INI file, read line by
// line, every section and key looked up, written back unchanged and read
// again, edited, and read through the profile functions of both widths
// into buffers of every small size (the lists cut with their two NULs).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/registry/internal/ini_access.h"
#include "platform/registry/internal/ini_file.h"
#include "platform/registry/profile.h"
#include "platform/user/messagebox.h"
#include "tests/fuzz/fuzz_folder.h"

using platform::registry::IniFile;

namespace {

constexpr size_t kMaxInput = 1u << 16;
// Lookups per input, so that a file of many names stays fast.
constexpr size_t kMaxNames = 64;
constexpr char16_t kFileName[] = u"fuzz.ini";

// Keeps a value read alive, so that nothing is optimised away.
volatile UINT sink;

std::string HostPath() {
  static const std::string path = [] {
    std::string host;
    if (platform::registry::IniHostPath(kFileName, &host) != ERROR_SUCCESS) std::abort();
    return host;
  }();
  return path;
}

void WriteFile(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(HostPath().c_str(), "wb");
  if (!out) std::abort();
  if (size && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
}

// Every read of the parsed file; a file written back unchanged must read as
// the same lines.
void ReadAll(const IniFile& file) {
  const std::vector<std::string> sections = file.SectionNames();
  for (size_t i = 0; i < sections.size() && i < kMaxNames; ++i) {
    std::vector<std::string> keys, entries;
    file.KeyNames(sections[i], &keys);
    file.Entries(sections[i], &entries);
    for (size_t k = 0; k < keys.size() && k < kMaxNames; ++k) {
      std::string value;
      file.Value(sections[i], keys[k], &value);
    }
  }
  if (file.Save(HostPath()) != ERROR_SUCCESS) std::abort();
  IniFile again;
  bool exists = false;
  if (again.Load(HostPath(), &exists) != ERROR_SUCCESS || !exists || again.Lines() != file.Lines()) std::abort();
}

// Edits named after what the file holds, and a new section.
void Edit(IniFile& file) {
  const std::vector<std::string> sections = file.SectionNames();
  const std::string section = sections.empty() ? "Fuzz" : sections.front();
  std::vector<std::string> keys;
  file.KeyNames(section, &keys);
  const std::string key = keys.empty() ? "Key" : keys.back();
  file.Set(section, key, "value");
  std::string value;
  if (!file.Value(section, key, &value) || value != "value") std::abort();
  file.Add(section, key, "second");
  file.DeleteKey(section, key);
  file.Set("New Section", "Key", "1");
  file.DeleteSection(sections.empty() ? "" : sections.back());
}

// The profile functions on the file, with lists and values cut to every
// small size and at full size.
template <class Char>
void ReadThroughProfile(const Char* fileName, const Char* section, const Char* key) {
  std::vector<Char> buffer(4096);
  for (DWORD size : {1u, 2u, 3u, 5u, 8u, static_cast<DWORD>(buffer.size())}) {
    buffer.assign(buffer.size(), Char('#'));
    const DWORD names = GetPrivateProfileSectionNames(buffer.data(), size, fileName);
    if (names >= size || buffer[names] != 0) std::abort();
    const DWORD entries = GetPrivateProfileSection(section, buffer.data(), size, fileName);
    if (entries >= size || buffer[entries] != 0) std::abort();
    const DWORD keys =
        GetPrivateProfileString(section, static_cast<const Char*>(nullptr), nullptr, buffer.data(), size, fileName);
    if (keys >= size || buffer[keys] != 0) std::abort();
    const DWORD value = GetPrivateProfileString(section, key, nullptr, buffer.data(), size, fileName);
    if (value >= size || buffer[value] != 0) std::abort();
  }
  sink = GetPrivateProfileInt(section, key, -1, fileName);
}

// A value written through the profile functions reads back as written.
void WriteThroughProfile(const char* section, const char* key) {
  if (!WritePrivateProfileStringA(section, key, "written", "fuzz.ini")) return;
  char value[16];
  if (GetPrivateProfileStringA(section, key, "", value, sizeof value, "fuzz.ini") != 7 ||
      std::strcmp(value, "written") != 0) {
    std::abort();
  }
}

// The first section name and its first key, as the profile functions take
// them.
void FirstNames(const IniFile& file, std::string* section, std::string* key) {
  const std::vector<std::string> sections = file.SectionNames();
  *section = sections.empty() ? "Fuzz" : sections.front();
  std::vector<std::string> keys;
  file.KeyNames(*section, &keys);
  *key = keys.empty() ? "Key" : keys.front();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder.
  static const std::string root = MakeFuzzFolder("ini");
  setenv("VQX_ROOT", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  WriteFile(data, size);
  IniFile file;
  bool exists = false;
  if (file.Load(HostPath(), &exists) != ERROR_SUCCESS || !exists) std::abort();
  std::string section, key;
  FirstNames(file, &section, &key);
  ReadAll(file);

  WriteFile(data, size);
  ReadThroughProfile("fuzz.ini", section.c_str(), key.c_str());
  const std::u16string wideSection = platform::Utf16FromAnsi(section), wideKey = platform::Utf16FromAnsi(key);
  ReadThroughProfile(kFileName, wideSection.c_str(), wideKey.c_str());
  WriteThroughProfile(section.c_str(), key.c_str());
  // A file may hold a section twice, so what is left after a deletion is
  // not checked here.
  (void)WritePrivateProfileStringW(wideSection.c_str(), nullptr, nullptr, kFileName);

  Edit(file);
  ReadAll(file);
  platform::ClearMessageBoxLog();
  return 0;
}
