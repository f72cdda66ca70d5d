/*
 * Answers each index from one of three sources: the current screen facts, the machine profile, or
 * constants.
 */
#include "platform/user/metrics.h"

#include "platform/base/machine.h"
#include "platform/gdi/dc/window_dcs.h"

int GetSystemMetrics(int index) {
  const platform::MachineProfile& m = platform::Machine();
  switch (index) {
    case SM_CXSCREEN:
      return platform::Screen().width;
    case SM_CYSCREEN:
      return platform::Screen().height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 19;
    case SM_CXFULLSCREEN:
      return platform::Screen().width;
    case SM_CYFULLSCREEN:
      // The screen height less one caption of 19, the value of SM_CYCAPTION: a height of 600 gives
      // 581. The task bar is not taken off here.
      return platform::Screen().height - 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_DBCSENABLED:
      return m.IsDbcs() ? 1 : 0;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CMONITORS:
      return 1;
    case SM_REMOTESESSION:
      // Any session other than 0 counts as remote.
      return m.sessionId != 0 ? 1 : 0;
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }
