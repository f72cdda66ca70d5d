/*
 * Keeps the machine profile, a text file under a root folder, and the folder tree that stands for
 * the machine's drive. One process-wide state, guarded by a mutex, is filled on first use by
 * ReadyState, which takes the root from the environment unless SetMachineRoot gave one before.
 * PrepareRoot does the loading for that first use and for both setters, so the profile in use
 * comes from the file, or from the defaults when there is none. The setters run the registered
 * callbacks last, after releasing the mutex.
 */
#include "platform/base/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {
namespace {

struct MachineState {
  std::mutex mutex;
  std::string root;
  MachineProfile profile;
  bool ready = false;
  std::vector<std::function<void()>> callbacks;
};

MachineState& State() {
  static MachineState* state = new MachineState;  // never destroyed: used until exit
  return *state;
}

const char kProfileFile[] = "/machine.ini";

// Creates the levels one by one, as mkdir makes only the last: "/a//b" makes "/a", then "/a/b". An
// existing level is accepted, so repeated calls do no harm; another error ends the walk.
void MakeFolders(const std::string& path) {
  std::string partial;
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part.empty()) continue;
    partial += "/" + part;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return;
  }
}

// An empty variable counts as unset. VQX_ROOT is used as it is, the others get a subfolder, and
// /tmp stands in for a missing home.
std::string DefaultRoot() {
  if (const char* root = std::getenv("VQX_ROOT"); root && *root) return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/vqx-machine";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/vqx-machine";
}

// The keys must match those in ReadProfileText, which drops unknown ones. Numbers are written in
// decimal because the reader parses base 10: locale 0x0409 is stored as 1033.
std::string WriteProfileText(const MachineProfile& p) {
  std::ostringstream out;
  out << "[machine]\n"
      << "platformId=" << p.platformId << "\n"
      << "majorVersion=" << p.majorVersion << "\n"
      << "minorVersion=" << p.minorVersion << "\n"
      << "buildNumber=" << p.buildNumber << "\n"
      << "servicePack=" << p.servicePack << "\n"
      << "sessionId=" << p.sessionId << "\n"
      << "terminalServices=" << (p.terminalServices ? 1 : 0) << "\n"
      << "initialProgram=" << p.initialProgram << "\n"
      << "userName=" << p.userName << "\n"
      << "userSid=" << p.userSid << "\n"
      << "computerName=" << p.computerName << "\n"
      << "privileges=" << p.privileges << "\n"
      << "groups=" << p.groups << "\n"
      << "accounts=" << p.accounts << "\n"
      << "ansiCodePage=" << p.ansiCodePage << "\n"
      << "oemCodePage=" << p.oemCodePage << "\n"
      << "systemLocale=" << p.systemLocale << "\n"
      << "userLocale=" << p.userLocale << "\n"
      << "timeZoneBiasMinutes=" << p.timeZoneBiasMinutes << "\n"
      << "screenWidth=" << p.screenWidth << "\n"
      << "screenHeight=" << p.screenHeight << "\n"
      << "dpiX=" << p.dpiX << "\n"
      << "dpiY=" << p.dpiY << "\n"
      << "display=" << p.display << "\n"
      << "windowsDirectory=" << p.windowsDirectory << "\n";
  return out.str();
}

// Unknown keys and malformed numbers are ignored, so an older or hand-edited
// profile still gives a usable machine.
MachineProfile ReadProfileText(std::istream& in) {
  // Starts from the defaults, so a key the file lacks keeps its default value.
  MachineProfile p;
  auto number = [](const std::string& text, auto& field) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole value has to be a number: "96" is stored, while "96x" or an empty value leaves the
    // field alone.
    if (end != text.c_str() && *end == 0) field = static_cast<std::remove_reference_t<decltype(field)>>(value);
  };
  for (std::string line; std::getline(in, line);) {
    // A carriage return left by Windows line ends would make every number malformed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' splits the line, so a value may contain more of them. Lines without one, such
    // as the [machine] header, are skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "platformId")
      number(value, p.platformId);
    else if (key == "majorVersion")
      number(value, p.majorVersion);
    else if (key == "minorVersion")
      number(value, p.minorVersion);
    else if (key == "buildNumber")
      number(value, p.buildNumber);
    else if (key == "servicePack")
      p.servicePack = value;
    else if (key == "sessionId")
      number(value, p.sessionId);
    else if (key == "terminalServices")
      p.terminalServices = value != "0";
    else if (key == "initialProgram")
      p.initialProgram = value;
    else if (key == "groups")
      p.groups = value;
    else if (key == "userName")
      p.userName = value;
    else if (key == "userSid")
      p.userSid = value;
    else if (key == "computerName")
      p.computerName = value;
    else if (key == "privileges")
      p.privileges = value;
    else if (key == "accounts")
      p.accounts = value;
    else if (key == "ansiCodePage")
      number(value, p.ansiCodePage);
    else if (key == "oemCodePage")
      number(value, p.oemCodePage);
    else if (key == "systemLocale")
      number(value, p.systemLocale);
    else if (key == "userLocale")
      number(value, p.userLocale);
    else if (key == "timeZoneBiasMinutes")
      number(value, p.timeZoneBiasMinutes);
    else if (key == "screenWidth")
      number(value, p.screenWidth);
    else if (key == "screenHeight")
      number(value, p.screenHeight);
    else if (key == "dpiX")
      number(value, p.dpiX);
    else if (key == "dpiY")
      number(value, p.dpiY);
    else if (key == "display")
      p.display = value;
    else if (key == "windowsDirectory")
      p.windowsDirectory = value;
  }
  return p;
}

// "C:\Windows\System32" -> "<root>/c/Windows/System32": only the plain
// drive form, which is all the profile's folders use.
std::string HostFolderOf(const std::string& root, const std::string& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') return root + "/c";
  std::string host = root + "/" + static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  for (size_t i = 2; i < windowsPath.size(); ++i) host += windowsPath[i] == '\\' ? '/' : windowsPath[i];
  return host;
}

void WriteProfileFile(const std::string& root, const MachineProfile& profile) {
  // Written beside and renamed into place, so that a process starting at the
  // same moment reads the old profile or the new one.
  const std::string path = root + kProfileFile;
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  {
    // The enclosing block closes the stream, so the text is flushed before the rename puts it in
    // place.
    std::ofstream out(temp, std::ios::trunc);
    out << WriteProfileText(profile);
  }
  std::rename(temp.c_str(), path.c_str());
}

// Creates the root's standard folders for the profile; needs the lock held.
void PrepareRoot(MachineState& s) {
  MakeFolders(s.root);
  std::ifstream in(s.root + kProfileFile);
  if (in) {
    s.profile = ReadProfileText(in);
  } else {
    // A root without a profile starts from the defaults, not from the profile of the previous
    // root.
    s.profile = MachineProfile();
    WriteProfileFile(s.root, s.profile);
  }
  const std::string windows = HostFolderOf(s.root, s.profile.windowsDirectory);
  MakeFolders(windows + "/" + s.profile.SystemDirectory());
  MakeFolders(windows + "/Temp");
  MakeFolders(windows + "/Fonts");
  MakeFolders(s.root + "/run");
  s.ready = true;
}

// Holds the mutex only while it checks and loads, so SetMachineProfile can lock it again
// afterwards.
MachineState& ReadyState() {
  MachineState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.ready) {
    if (s.root.empty()) s.root = DefaultRoot();
    PrepareRoot(s);
  }
  return s;
}

void NotifyChanged() {
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    callbacks = State().callbacks;
  }
  // Runs on a copy with the mutex free, so a callback may call Machine() or OnMachineChanged
  // without deadlock. One registered meanwhile is first called at the next change.
  for (auto& callback : callbacks) callback();
}

}  // namespace

bool MachineProfile::IsDbcs() const {
  return ansiCodePage == 932 || ansiCodePage == 936 || ansiCodePage == 949 || ansiCodePage == 950;
}

std::string MachineProfile::SystemDirectory() const { return IsNt() ? "System32" : "System"; }

const std::string& MachineRoot() { return ReadyState().root; }

const MachineProfile& Machine() { return ReadyState().profile; }

void SetMachineRoot(const std::string& folder) {
  MachineState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Trailing slashes are removed because paths are built by appending "/...": "/data/vm/"
    // becomes "/data/vm". A lone "/" is kept.
    s.root = folder;
    while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
    // Processes started from here on find the same machine.
    setenv("VQX_ROOT", s.root.c_str(), 1);
    PrepareRoot(s);
  }
  NotifyChanged();
}

void SetMachineProfile(const MachineProfile& profile) {
  MachineState& s = ReadyState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // The file must be written first, because PrepareRoot reads the profile back from it and then
    // creates the folders it names. Folders of the old profile stay.
    WriteProfileFile(s.root, profile);
    PrepareRoot(s);
  }
  NotifyChanged();
}

// Uses State, not ReadyState, so registering early neither picks a root nor creates folders.
// Callbacks stay registered until exit, run in order of registration, and are not called for the
// first load.
void OnMachineChanged(std::function<void()> callback) {
  MachineState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.callbacks.push_back(std::move(callback));
}

}  // namespace platform
