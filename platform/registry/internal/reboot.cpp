#include "platform/registry/internal/reboot.h"

#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/delayed_operations.h"
#include "platform/registry/internal/registry_core.h"
#include "platform/registry/internal/registry_names.h"

namespace platform {
namespace {

constexpr char16_t kSessionManager[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kPendingValue[] = u"PendingFileRenameOperations";

// The path in the form of the system's object names.
std::u16string ObjectName(const std::u16string& path) {
  if (path.rfind(u"\\??\\", 0) == 0) return path;
  if (path.rfind(u"\\\\", 0) == 0) return u"\\??\\UNC\\" + path.substr(2);
  return u"\\??\\" + path;
}

// The pairs already recorded. The list is outside input: a deletion's empty
// destination looks like the list's end, so strings are taken in pairs by
// position, the one extra NUL at the end is dropped, and a source without a
// destination (a broken list) is dropped too.
std::vector<std::u16string> RecordedStrings(const std::string& data) {
  const std::u16string units = registry::Utf16FromBytes(data);
  std::vector<std::u16string> strings;
  size_t start = 0;
  while (start < units.size()) {
    size_t end = units.find(u'\0', start);
    if (end == std::u16string::npos) end = units.size();
    strings.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  if (strings.size() % 2 != 0) strings.pop_back();
  return strings;
}

BOOL RecordOnNt(const std::u16string& from, const std::u16string& to, bool replace) {
  const std::u16string source = ObjectName(from);
  const std::u16string destination = to.empty() ? u"" : (replace ? u"!" : u"") + ObjectName(to);
  const LONG error = registry::UpdateValueAt(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue,
                                             [&](bool exists, DWORD* type, std::string* data) {
                                               std::vector<std::u16string> strings;
                                               if (exists && *type == REG_MULTI_SZ) strings = RecordedStrings(*data);
                                               strings.push_back(source);
                                               strings.push_back(destination);
                                               std::u16string list;
                                               for (const std::u16string& text : strings)
                                                 list.append(text).push_back(u'\0');
                                               list.push_back(u'\0');
                                               *type = REG_MULTI_SZ;
                                               *data = registry::BytesFromUtf16(list);
                                               return true;
                                             });
  return error == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(error));
}

}  // namespace

BOOL ScheduleFileOperationAtReboot(const std::u16string& from, const std::u16string& toOrEmpty, bool replaceExisting) {
  if (from.empty()) return Fail(ERROR_INVALID_PARAMETER);
  return RecordOnNt(from, toOrEmpty, replaceExisting);
}

namespace {

// The kernel's MoveFileEx records through this writer, installed as the
// platform library loads: the kernel cannot include the registry, which is
// built on it.
struct RebootWriterInstaller {
  RebootWriterInstaller() { SetRebootOperationWriter(ScheduleFileOperationAtReboot); }
} rebootWriterInstaller;

}  // namespace

}  // namespace platform
