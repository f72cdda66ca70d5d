// The system classes, registered once for the whole process.
#include "platform/user/controls.h"

#include <mutex>

#include "platform/user/window_object.h"

namespace platform {

// The once flag makes later calls do nothing, and a call arriving during the first waits for it,
// so each class enters the table once.
void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct System {
      const char16_t* name;
      WNDPROC proc;
      int background;  // system colour + 1, 0 for none
    };
    const System systems[] = {
        {u"static", StaticProcedure, 0},
        {u"button", ButtonProcedure, 0},
        {u"msctls_progress32", ProgressProcedure, 0},
    };
    WindowStateTables& state = WindowState();
    // Held across the whole loop, so the three classes take consecutive atoms and no other holder
    // of this mutex sees only some of them.
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (const System& s : systems) {
      auto cls = std::make_shared<WindowClass>();
      cls->name = s.name;
      cls->atom = state.nextAtom++;
      cls->proc = s.proc;
      cls->unicode = true;
      state.classes.push_back(cls);
    }
  });
}

}  // namespace platform

void InitCommonControls() { platform::RegisterSystemClasses(); }
