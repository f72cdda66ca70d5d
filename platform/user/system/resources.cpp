/*
 * Looks up strings and binary resources in the table that a module exports, and gives them out
 * through the Windows calls. Every lookup starts at ResourceTableOf, which finds the table and
 * checks its magic. Strings are then found by binary search and converted from UTF-8 into the
 * caller's buffer. Binary resources are not copied: the handles are pointers into the module's
 * table, so they are good only while the module is loaded.
 */
#include "platform/user/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/module.h"

namespace platform {

const VqxResourceTable* ResourceTableOf(HINSTANCE module) {
  if (!module) return nullptr;
  // The table is data: its address comes back in a function pointer.
  const FARPROC symbol = GetProcAddress(module, VQX_RESOURCE_TABLE_SYMBOL);
  // The bytes are copied because a function pointer is not portably cast to a data pointer; the
  // assertion makes sure that both have the same size.
  const VqxResourceTable* table;
  static_assert(sizeof table == sizeof symbol);
  std::memcpy(&table, &symbol, sizeof table);
  // A symbol of that name with another magic is treated as no table at all.
  return table && table->magic == kVqxResourceMagic ? table : nullptr;
}

const char* FindResourceString(HINSTANCE module, UINT id) {
  const VqxResourceTable* table = ResourceTableOf(module);
  if (!table) return nullptr;
  const VqxResourceString* end = table->strings + table->stringCount;
  const VqxResourceString* found =
      std::lower_bound(table->strings, end, id, [](const VqxResourceString& s, UINT key) { return s.id < key; });
  // The search relies on the table being sorted by id and stops at the first id not below the
  // wanted one. With ids 1, 5 and 9, asking for 6 lands on 9, hence the test for equality.
  return found != end && found->id == id ? found->text : nullptr;
}

const VqxResourceData* FindResourceData(HINSTANCE module, ULONG_PTR name, ULONG_PTR type) {
  const VqxResourceTable* table = ResourceTableOf(module);
  if (!table) {
    Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Names and types are numbers of 16 bits; a string is never found.
  if ((name >> 16) || (type >> 16)) {
    Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Remembers whether the type occurred at all, which decides between the two errors at the end.
  bool typeFound = false;
  for (UINT i = 0; i < table->dataCount; ++i) {
    const VqxResourceData& data = table->data[i];
    if (data.type != type) continue;
    typeFound = true;
    if (data.id == name) return &data;
  }
  Fail(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

}  // namespace platform

namespace {

template <class T>
int CopyBounded(const std::basic_string<T>& text, T* buffer, int size) {
  if (!buffer || size <= 0) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  // One place is kept for the NUL: "hello" with a size of 4 copies "hel" and returns 3.
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), n * sizeof(T));
  buffer[n] = 0;
  return n;
}

}  // namespace

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  const char* text = platform::FindResourceString(module, id);
  if (!text) {
    // A caller that ignores the result still finds an empty string instead of old contents.
    if (buffer && size > 0) buffer[0] = 0;
    return platform::Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  return CopyBounded(platform::AnsiFromUtf8(text), buffer, size);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  const char* text = platform::FindResourceString(module, id);
  if (!text) {
    if (buffer && size > 0) buffer[0] = 0;
    return platform::Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  std::u16string wide = platform::Utf16FromUtf8(text);
  // Here `buffer` is really the address of a pointer variable. The case must come before
  // CopyBounded, which refuses a size of 0.
  if (size == 0 && buffer) {
    // Windows hands out a pointer into the resource itself; these copies
    // play that part and live as long as the process.
    static std::mutex mutex;
    static auto* copies = new std::map<std::pair<HINSTANCE, UINT>, std::u16string>;
    std::lock_guard<std::mutex> lock(mutex);
    const std::u16string& kept = (*copies)[{module, id}] = std::move(wide);
    *reinterpret_cast<LPCWSTR*>(buffer) = kept.c_str();
    return static_cast<int>(kept.size());
  }
  return CopyBounded(wide, buffer, size);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // The cast only fits the HRSRC type; the record is read-only and must not be written through it.
  return const_cast<HRSRC>(
      platform::FindResourceData(module, reinterpret_cast<ULONG_PTR>(name), reinterpret_cast<ULONG_PTR>(type)));
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return const_cast<HRSRC>(
      platform::FindResourceData(module, reinterpret_cast<ULONG_PTR>(name), reinterpret_cast<ULONG_PTR>(type)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    platform::Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is the address of the bytes themselves, which is why LockResource can return its
  // argument unchanged.
  return const_cast<unsigned char*>(resource->bytes);
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) return platform::Fail(ERROR_INVALID_HANDLE);
  return resource->size;
}
