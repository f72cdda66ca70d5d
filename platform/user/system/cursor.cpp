/*
 * Keeps one cursor handle, one position and one display counter for the process, all behind one
 * mutex. The Load functions give out addresses of entries in a fixed table, so equal ids yield
 * equal handles and nothing is allocated.
 */
#include "platform/user/cursor.h"

#include <mutex>

#include "platform/base/error.h"

namespace {

struct StockCursor {
  int id;
};
// Their addresses are the handles.
StockCursor kStock[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32646}, {32648}, {32649}, {32650}};

std::mutex mutex;
HCURSOR current = reinterpret_cast<HCURSOR>(&kStock[0]);
int displayCount = 0;
POINT position{0, 0};

HCURSOR Stock(HINSTANCE module, ULONG_PTR name) {
  // A name below 0x10000 is a number, not a string pointer. Only a null module has cursors here.
  if (!module && (name >> 16) == 0)
    for (StockCursor& cursor : kStock)
      if (cursor.id == static_cast<int>(name)) return reinterpret_cast<HCURSOR>(&cursor);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) { return Stock(module, reinterpret_cast<ULONG_PTR>(name)); }
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) { return Stock(module, reinterpret_cast<ULONG_PTR>(name)); }

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(mutex);
  HCURSOR previous = current;
  current = cursor;
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(mutex);
  return current;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(mutex);
  *point = position;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex);
  position = POINT{x, y};
  return TRUE;
}

// Returns the counter after the change: from 0, hiding gives -1 and showing again gives 0.
int ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> lock(mutex);
  return show ? ++displayCount : --displayCount;
}
