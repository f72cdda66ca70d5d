/*
 * Builds the export in two stages: a plain-text header that already holds the three section names,
 * then single entries added through the private-profile writer. One Exporter serves the printers
 * and both registry roots. Machine and user values therefore share a section and are told apart by
 * the HKLM or HKCU at the start of their names. Its result_ starts at 1 and drops to 0 at the
 * first entry that fails, while the remaining entries are still tried.
 */
#include "viewer/SettingsExport.h"

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/gdi/printer/COwnPrinterList.h"
#include "support/system/files/File.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CPrivateIni.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/system/settings/SettingsStore.h"
#include "viewer/ProductVersion.h"

namespace {

constexpr char kSettingsSection[] = "Settings";
constexpr char kPrintersSection[] = "Zezerorizazs";

// Values that are one machine's or one user's, or secrets.
const char* const kMachineSkipped[] = {"AppDir", "NextJobId", "Silent", "Version"};
const char* const kUserSkipped[] = {"DataDir",      "Installed",     "Version",       "WindowRect",
                                    "UserPassword", "UserPassword2", "OwnerPassword", "OwnerPassword2"};
const char* const kSubKeysSkipped[] = {"AutoSave", "IniHash", "Suppress", "TempFiles"};

// Compares without regard to case, as registry names do, so "appdir" matches "AppDir". The array's
// size is taken from its type, so a name added to a list needs no count changed.
template <size_t N>
bool Listed(const char* const (&names)[N], const char* name) {
  for (const char* listed : names)
    if (lstrcmpiA(listed, name) == 0) return true;
  return false;
}

// Text that cannot change the file's lines: no control character (a line
// break would start a new entry or section).
bool OneLine(const char* text) {
  // The bytes are read as unsigned because char may be signed: an accented letter such as 0xE9
  // would then be negative, fall below 0x20 and get its whole text rejected.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return false;
  return true;
}

class Exporter {
 public:
  explicit Exporter(const char* path) : ini_(path) {}

  void WritePrinters() {
    COwnPrinterList printers;
    // Without printers the section stays in the file, empty, as the header wrote it.
    if (printers.Fill() <= 0) return;
    const int count = printers.GetSelectedCount();
    for (int n = 0; n < count; ++n) {
      LPCTSTR name = nullptr;
      LPCTSTR port = nullptr;
      LPCTSTR server = nullptr;
      if (!printers.GetSelected(n, &name, &port, &server) || !name) continue;
      std::string value = name;
      if (port && port[0] && lstrcmpiA(port, ProductInfo.PortName) != 0) value += std::string(",") + port;
      // The number is the position in the selection, not a count of lines written: if the second
      // of three printers is passed over, the keys end in 1 and 3.
      const std::string key = "Zezerorizaz" + std::to_string(n + 1);
      Write(kPrintersSection, key, value);
    }
  }

  // The key's values; the user's key then its subkeys' in turn.
  void Dump(CRegistryKey& key, const std::string& path, bool user, int depth) {
    const BYTE* data = nullptr;
    DWORD type = 0;
    DWORD size = 0;
    for (LPCTSTR name = key.GetFirstValue(&data, &type, &size); name; name = key.GetNextValue(&data, &type, &size)) {
      // Only the value's name is compared, not its path, so a user value called "Version" is left
      // out of the subkeys as well as the product key itself.
      if (user ? Listed(kUserSkipped, name) : Listed(kMachineSkipped, name)) continue;
      std::string value;
      if (type == REG_SZ) {
        // The data ends in NUL characters (the key's buffers see to it).
        const char* text = reinterpret_cast<const char*>(data);
        if (!OneLine(text)) continue;
        // The profile functions strip one pair of enclosing quotes when they read a value. The
        // second pair survives that, keeps blanks at either end, and tells the string "5" from the
        // number 5.
        value = std::string("\"\"") + text + "\"\"";
      } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        // Puts the little-endian bytes together from the highest down: 01 00 00 00 gives 1, and FF
        // FF FF FF gives 4294967295, which the cast turns into -1 for the file.
        for (int n = 3; n >= 0; --n) number = number << 8 | data[n];
        value = std::to_string(static_cast<int32_t>(number));
      } else {
        continue;
      }
      if (!OneLine(name) || std::string(name).find('=') != std::string::npos) continue;
      Write(section_, path + "\\" + name, value);
    }
    // The machine's key gives its own values only. In the user's tree a key at depth kMaxKeyDepth
    // still has its values written, but its subkeys are not visited, which bounds the recursion.
    if (!user || depth >= kMaxKeyDepth) return;
    // The names are copied first, so that the enumeration of this key is over before a subkey is
    // opened and dumped.
    std::vector<std::string> subKeys;
    for (LPCTSTR name = key.GetFirstSubKey(); name; name = key.GetNextSubKey())
      if (!Listed(kSubKeysSkipped, name) && OneLine(name) && std::string(name).find('=') == std::string::npos)
        subKeys.emplace_back(name);
    for (const std::string& name : subKeys) {
      CRegistryKey subKey;
      // The name goes in as an argument, not as the format, so a percent sign in it stays plain
      // text. A subkey that does not open is passed over without changing result_.
      if (!subKey.Open(key.GetHandle(), "%s", name.c_str())) continue;
      Dump(subKey, path + "\\" + name, true, depth + 1);
    }
  }

  // Public because the header must name the same section that Dump fills.
  const char* section_ = ProductInfo.Win9xLevel > 0 ? "Registry-9x" : "Registry-NT";
  int result_ = 1;

 private:
  void Write(const char* section, const std::string& key, const std::string& value) {
    if (!ini_.WriteString(section, key.c_str(), value.c_str())) result_ = 0;
  }

  CPrivateIni ini_;
};

// Writes the comment lines and the section names in their fixed order, so that the entries added
// later find their sections in place. The chain of Printf calls stops at the first failure, which
// does not affect the export's result.
void WriteHeader(const char* path, const char* section) {
  File file;
  if (!file.Create(path)) return;  // reported; the entries still go in
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  char title[128] = "";
  lstrcpynA(title, ProductInfo.AppTitleFull, sizeof title);
  const CStringA version = GetProductVersionText();
  (void)(file.Printf(";\r\n") && file.Printf("; INI file containing exported %s settings\r\n", title) &&
         file.Printf("; file created on %02d/%02d/%04d by %s %s\r\n", now.wMonth, now.wDay, now.wYear, title,
                     version.GetString()) &&
         file.Printf(";\r\n;\r\n") &&
         file.Printf("[%s]\r\n\r\n[%s]\r\n\r\n[%s]\r\n", kSettingsSection, kPrintersSection, section));
  // Closed before any entry is written, since those reach the same file by its path and not
  // through this handle.
  file.Close();
}

}  // namespace

int ExportSettingsToIni() {
  char path[MAX_PATH] = "";
  if (!GetJobsDir(path) || !*JoinPath(path, kSettingsExportFile, path)) return 0;
  (void)ForceDeleteFile(path, true);
  // Tested after the deletion, so switching the export off also removes a file left by an earlier
  // run.
  if (ProductInfo.Compatibility & kNoSettingsExport) return 1;

  CMachineSettingsKey machine(0);
  CUserSettingsKey user(0);
  Exporter exporter(path);
  WriteHeader(path, exporter.section_);
  exporter.WritePrinters();
  const std::string product = kProductKeyPath;
  // A root whose key is not open adds no entries and does not count as a failure.
  if (machine.GetHandle()) exporter.Dump(machine, "HKLM\\" + product, false, 0);
  if (user.GetHandle()) exporter.Dump(user, "HKCU\\" + product, true, 0);
  return exporter.result_;
}
