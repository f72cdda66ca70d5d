// The registry functions in one character width (UTF-16 names, data as
// stored), with handles, access rights, the Windows level and injected
// faults applied. The A and W functions of registry.h are thin layers over
// these that add their own buffer and size rules. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry/internal/key_tree.h"
#include "platform/registry/internal/registry_store.h"
#include "platform/registry/registry.h"

namespace platform::registry {

// Null names are passed as empty views; `subKey` null is the same as empty.
// A key opened or created below a key of a transaction belongs to that
// transaction too; `transaction` (the Transacted functions) names one for a
// key of none.
[[nodiscard]] LONG OpenKey(HKEY key, std::u16string_view subKey, REGSAM access, PHKEY result,
                           std::shared_ptr<StoreTransaction> transaction = nullptr);
[[nodiscard]] LONG CreateKey(HKEY key, std::u16string_view subKey, std::u16string_view keyClass, REGSAM access,
                             PHKEY result, LPDWORD disposition,
                             std::shared_ptr<StoreTransaction> transaction = nullptr);
LONG CloseKey(HKEY key);
// `data` null reads only the type and the stored size.
[[nodiscard]] LONG ReadValue(HKEY key, std::u16string_view name, DWORD* type, std::string* data, size_t* size);
[[nodiscard]] LONG WriteValue(HKEY key, std::u16string_view name, DWORD type, const void* data, size_t size);
[[nodiscard]] LONG RemoveValue(HKEY key, std::u16string_view name);
[[nodiscard]] LONG RemoveKey(HKEY key, std::u16string_view subKey,
                             std::shared_ptr<StoreTransaction> transaction = nullptr);

// The transaction behind a handle of CreateTransaction; null with
// ERROR_INVALID_HANDLE in *error otherwise.
[[nodiscard]] std::shared_ptr<StoreTransaction> TransactionOf(HANDLE transaction, LONG* error);
[[nodiscard]] LONG ValueAt(HKEY key, DWORD index, StoredValue* value);
[[nodiscard]] LONG SubKeyAt(HKEY key, DWORD index, std::u16string* name, std::u16string* keyClass, FILETIME* lastWrite);
[[nodiscard]] LONG InfoOf(HKEY key, KeyInfo* info);
[[nodiscard]] LONG FlushKey(HKEY key);
[[nodiscard]] LONG NotifyChange(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);
[[nodiscard]] LONG LoadHive(HKEY key, std::u16string_view subKey, std::u16string_view file);
[[nodiscard]] LONG UnloadHive(HKEY key, std::u16string_view subKey);
[[nodiscard]] LONG SaveHive(HKEY key, std::u16string_view file);

// Reads, changes and writes one value as one atomic step (see
// RegistryStore::UpdateValue), creating root\subKey when it is missing.
[[nodiscard]] LONG UpdateValueAt(HKEY root, std::u16string_view subKey, std::u16string_view name,
                                 const std::function<bool(bool exists, DWORD* type, std::string* data)>& update);

}  // namespace platform::registry
