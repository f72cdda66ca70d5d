// The system classes, registered once for the whole process.
#include "platform/user/controls.h"

#include <mutex>

#include "platform/user/dialog.h"
#include "platform/user/windows/window_object.h"

namespace platform {

// Turns a table of names, procedures and class settings into the window classes that controls and
// dialogs are created from. The once flag lets any thread call this at any time: the first call
// does the work, and simultaneous callers wait until it is finished. InitCommonControls leads here
// as well.
void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct System {
      const char16_t* name;
      WNDPROC proc;
      int background;  // system colour + 1, 0 for none
      ATOM atom;       // 0: the next free one
      int windowExtra;
    };
    const System systems[] = {
        {u"static", StaticProcedure, 0, 0, 0},
        {u"button", ButtonProcedure, 0, 0, 0},
        {u"msctls_progress32", ProgressProcedure, 0, 0, 0},
        {u"msctls_statusbar32", StatusBarProcedure, 0, 0, 0},
        {u"SysTabControl32", TabControlProcedure, 0, 0, 0},
        {u"msctls_updown32", UpDownProcedure, 0, 0, 0},
        {u"combobox", ComboProcedure, 0, 0, 0},
        {u"edit", EditProcedure, 0, 0, 0},
        {u"listbox", ListBoxProcedure, 0, 0, 0},
        {u"tooltips_class32", ToolTipProcedure, 0, 0, 0},
        {u"SysTreeView32", TreeViewProcedure, 0, 0, 0},
        {u"#32770", DialogClassProcedure, COLOR_BTNFACE + 1, 0x8002, DLGWINDOWEXTRA},
    };
    WindowStateTables& state = WindowState();
    // Held for the whole loop, as it changes both the atom counter and the class list.
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (const System& s : systems) {
      auto cls = std::make_shared<WindowClass>();
      cls->name = s.name;
      // The dialog class has a fixed atom that matches its name: 0x8002 is 32770.
      cls->atom = s.atom ? s.atom : state.nextAtom++;
      cls->proc = s.proc;
      cls->unicode = true;
      cls->windowExtra = s.windowExtra;
      // A class background may be a system colour plus one in place of a brush; the addition keeps
      // colour 0 apart from no background.
      cls->background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(s.background));
      state.classes.push_back(cls);
    }
  });
}

}  // namespace platform

void InitCommonControls() { platform::RegisterSystemClasses(); }
