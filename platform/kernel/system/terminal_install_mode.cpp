// The Terminal Server's install mode.
#include "platform/kernel/system/terminal_install_mode.h"

#include <atomic>

#include "platform/base/machine.h"

namespace {

// One process-wide flag, true in install mode, serves both pairs of functions. The Ctx pair uses
// it inverted: after CtxSetIniMapping(FALSE), TermsrvAppInstallMode gives TRUE. The first call
// creates the flag and hooks its reset to machine changes, once.
std::atomic<bool>& InstallMode() {
  static std::atomic<bool>* mode = [] {
    auto* created = new std::atomic<bool>(false);  // never destroyed: used until exit
    platform::OnMachineChanged([created] { created->store(false); });
    return created;
  }();
  return *mode;
}

}  // namespace

BOOL CtxGetIniMapping() { return InstallMode().load() ? FALSE : TRUE; }

BOOL CtxSetIniMapping(BOOL on) {
  InstallMode().store(!on);
  return TRUE;
}

BOOL TermsrvAppInstallMode() { return InstallMode().load() ? TRUE : FALSE; }

BOOL SetTermsrvAppInstallMode(BOOL on) {
  InstallMode().store(on != FALSE);
  return TRUE;
}
