#include "platform/user/metrics.h"

#include "platform/base/machine.h"

int GetSystemMetrics(int index) {
  const platform::MachineProfile& m = platform::Machine();
  switch (index) {
    case SM_CXSCREEN:
      return m.screenWidth;
    case SM_CYSCREEN:
      return m.screenHeight;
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
      return m.screenWidth;
    case SM_CYFULLSCREEN:
      return m.screenHeight - 19;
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
      return m.sessionId != 0 ? 1 : 0;
    default:
      return 0;
  }
}
