// The dispatcher program vqxdis1a: one per logon session; see
// CDispatcherApp.h.
#include "dispatcher/CDispatcherApp.h"

int main(int argc, char** argv) {
  CDispatcherApp app(argc, argv);
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
