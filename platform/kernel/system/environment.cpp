// The process's Windows environment variables.
#include "platform/kernel/environment.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

// Keeps the variables as a list in memory, filled from the machine profile on first use and again
// after the profile changes. The exported functions bring names to UTF-16 and go through Lookup or
// SetVariable, which take the one lock, get the list from Variables and search it with
// FindVariable. The A forms convert at the edges, so both forms see the same variables. Nothing
// here reads or changes the host's own environment.
struct Variable {
  std::u16string name;
  std::u16string value;
};

struct Environment {
  std::mutex mutex;
  std::vector<Variable> variables;
  bool ready = false;
};

// Replaces the whole list, so variables set by the program are dropped when it runs again after a
// machine change.
void Seed(std::vector<Variable>* variables) {
  const MachineProfile& machine = Machine();
  const std::u16string windows = Utf16FromUtf8(machine.windowsDirectory);
  // The drive is the first two characters: "C:" for a Windows directory of "C:\Windows".
  const std::u16string drive = windows.substr(0, 2);
  const std::u16string temp = windows + u"\\Temp";
  const std::u16string user = Utf16FromUtf8(machine.userName);
  *variables = {
      {u"SystemRoot", windows},
      {u"windir", windows},
      {u"SystemDrive", drive},
      {u"TEMP", temp},
      {u"TMP", temp},
      {u"USERNAME", user},
      {u"COMPUTERNAME", Utf16FromUtf8(machine.computerName)},
  };
  // Systems other than NT get neither OS nor USERPROFILE.
  if (!machine.IsNt()) return;
  variables->push_back({u"OS", u"Windows_NT"});
  // The user's profile folder where each generation of NT puts it.
  std::u16string profiles = drive + u"\\Documents and Settings";
  // With Windows in "C:\Windows", major version 4 gives "C:\Windows\Profiles", 5 keeps
  // "C:\Documents and Settings" and 6 gives "C:\Users".
  if (machine.majorVersion < 5) profiles = windows + u"\\Profiles";
  if (machine.majorVersion >= 6) profiles = drive + u"\\Users";
  variables->push_back({u"USERPROFILE", profiles + u"\\" + user});
}

Environment& State() {
  // Never deleted, so the callback's pointer and calls made late in process exit stay valid.
  static Environment* environment = [] {
    auto* created = new Environment;
    OnMachineChanged([created] {
      std::lock_guard<std::mutex> lock(created->mutex);
      // Only marks the list as stale; the next access seeds it again under the same lock.
      created->ready = false;
    });
    return created;
  }();
  return *environment;
}

// Needs the lock held.
std::vector<Variable>& Variables(Environment& environment) {
  if (!environment.ready) {
    Seed(&environment.variables);
    environment.ready = true;
  }
  return environment.variables;
}

// The pointer leads into the vector, so it holds only while the lock is held and no variable is
// added or erased.
Variable* FindVariable(std::vector<Variable>& variables, std::u16string_view name) {
  for (Variable& variable : variables) {
    if (CompareNoCase(variable.name, name) == 0) return &variable;
  }
  return nullptr;
}

bool Lookup(std::u16string_view name, std::u16string* value) {
  Environment& environment = State();
  std::lock_guard<std::mutex> lock(environment.mutex);
  const Variable* variable = FindVariable(Variables(environment), name);
  // Copied out under the lock, since another thread may change the variable afterwards. `value` is
  // left alone when the name is not found.
  if (variable) *value = variable->value;
  return variable != nullptr;
}

DWORD GetVariable(LPCWSTR name, std::u16string* value) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!Lookup(name, value)) return Fail(ERROR_ENVVAR_NOT_FOUND);
  return TRUE;
}

BOOL SetVariable(LPCWSTR name, LPCWSTR value) {
  // A name with '=' is refused, as '=' separates name from value in a Windows environment block.
  if (!name || !*name || std::u16string_view(name).find(u'=') != std::u16string_view::npos) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  Environment& environment = State();
  std::lock_guard<std::mutex> lock(environment.mutex);
  std::vector<Variable>& variables = Variables(environment);
  Variable* variable = FindVariable(variables, name);
  // Null deletes the variable, while an empty string stores an empty value.
  if (!value) {
    if (!variable) return Fail(ERROR_ENVVAR_NOT_FOUND);
    variables.erase(variables.begin() + (variable - variables.data()));
  } else if (variable) {
    // The stored name keeps the spelling it was first given.
    variable->value = value;
  } else {
    variables.push_back({name, value});
  }
  return TRUE;
}

// Inserted values are not expanded again, and a '%' without a partner is copied as it is. Each
// name is looked up under its own lock, so a change by another thread can fall between two names.
std::u16string Expand(std::u16string_view source) {
  std::u16string result;
  size_t i = 0;
  while (i < source.size()) {
    const size_t open = source.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    const size_t close = source.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    result.append(source.substr(i, open - i));
    std::u16string value;
    if (close > open + 1 && Lookup(source.substr(open + 1, close - open - 1), &value)) {
      result += value;
      i = close + 1;
    } else {
      // Not a variable: keep the first '%' and look for a name from the
      // second one on, as Windows does.
      result += u'%';
      i = open + 1;
      result.append(source.substr(i, close - i));
      // The second '%' may open the next name. In "50%a%TEMP%" with no variable "a", this pass
      // adds "50%a" and the next one starts at the '%' before TEMP.
      i = close;
    }
  }
  result.append(source.substr(i));
  return result;
}

// Returns the size needed with the terminator, whether or not it copied: "ab" gives 3. A buffer
// that is too small is left untouched, so the caller must compare the result with `size`.
template <class Char>
DWORD CopyExpanded(const std::basic_string<Char>& text, Char* destination, DWORD size) {
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (destination && size >= needed) std::memcpy(destination, text.c_str(), needed * sizeof(Char));
  return needed;
}

}  // namespace
}  // namespace platform

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::u16string value;
  if (!platform::GetVariable(name, &value)) return 0;
  return platform::CopyTextOut(value, buffer, size);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  std::u16string value;
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::GetVariable(platform::Utf16FromAnsi(name).c_str(), &value)) return 0;
  return platform::CopyTextOut(value, buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) { return platform::SetVariable(name, value); }

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Held in a local so that the pointer passed on outlives the conversion. A null value must stay
  // null, because it means deletion.
  const std::u16string wideValue = value ? platform::Utf16FromAnsi(value) : std::u16string();
  return platform::SetVariable(platform::Utf16FromAnsi(name).c_str(), value ? wideValue.c_str() : nullptr);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) return platform::Fail(ERROR_INVALID_PARAMETER);
  return platform::CopyExpanded(platform::Expand(source), destination, size);
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
  if (!source) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Converted before measuring, so the size returned counts ANSI bytes, not UTF-16 units.
  const std::string text = platform::AnsiFromUtf16(platform::Expand(platform::Utf16FromAnsi(source)));
  return platform::CopyExpanded(text, destination, size);
}
