// Window data: the long values and extra bytes, the text, and the
// hierarchy (parents, siblings, owners, control ids).
#include <algorithm>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/user/windows/remote_windows.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// An index from 0 up is a byte offset into the extra bytes, and a negative one names a field.
// `width` is the size of the value and matters only for the extra bytes. 0 can be a real value as
// well as a failure.
LONG_PTR GetLong(HWND window, int index, size_t width) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  if (index >= 0) {
    // The first test keeps the subtraction from wrapping around. With 8 extra bytes and a 4-byte
    // value, offsets 0 to 4 pass and 5 fails.
    if (w->extra.size() < width || static_cast<size_t>(index) > w->extra.size() - width) {
      return Fail(ERROR_INVALID_INDEX);
    }
    if (width == sizeof(LONG)) {
      LONG value;
      // Copied byte by byte because the offset need not be aligned for the type.
      std::memcpy(&value, w->extra.data() + index, sizeof value);
      return value;
    }
    LONG_PTR value;
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
  }
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      // One index serves both links: the parent if there is one, otherwise the owner.
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
      // The cast to LONG extends the sign, so a style with its top bit set, as WS_POPUP has, comes
      // back negative.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
      return w->userData;
    case GWL_ID:
      return static_cast<LONG_PTR>(w->id);
    default:
      return Fail(ERROR_INVALID_INDEX);
  }
}

// Reads the old value through GetLong, which may take the recursive lock again, and then stores
// the new one. Storing a style or a procedure here sends no message and repaints nothing.
LONG_PTR SetLong(HWND window, int index, LONG_PTR value, size_t width) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  // The last error is left as it was on success, also when the old value is
  // 0: callers set it to 0 first to tell that from a failure.
  const LONG_PTR old = GetLong(window, index, width);
  if (index >= 0) {
    if (w->extra.size() < width || static_cast<size_t>(index) > w->extra.size() - width) {
      return Fail(ERROR_INVALID_INDEX);
    }
    if (width == sizeof(LONG)) {
      // A 4-byte store must write only 4 bytes, or it would overwrite the extra bytes that follow.
      const LONG narrow = static_cast<LONG>(value);
      std::memcpy(w->extra.data() + index, &narrow, sizeof narrow);
    } else {
      std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
  }
  switch (index) {
    case GWL_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_STYLE:
      // Visibility is changed through ShowWindow only.
      w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      return old;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWL_USERDATA:
      w->userData = value;
      return old;
    case GWL_ID:
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWL_HWNDPARENT:
      // Only a window without WS_CHILD gets a new owner. For a child nothing changes and its
      // present parent is returned.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    default:
      return Fail(ERROR_INVALID_INDEX);
  }
}

// Points into the tables, so the result is good only while the caller holds the lock and adds or
// removes no window. It is null when the parent is no longer in the table.
const std::vector<HWND>* SiblingsOf(const Window& w) {
  if (w.parent) {
    const Window* p = FindWindowObject(w.parent);
    return p ? &p->children : nullptr;
  }
  return &WindowState().topLevel;
}

HWND Relation(HWND window, UINT relation) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return nullptr;
  // The child and the owner are read from the window itself, so they are answered before the
  // sibling list is needed.
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  const std::vector<HWND>* siblings = SiblingsOf(*w);
  // front() and back() below need a list that is not empty.
  if (!siblings || siblings->empty()) return nullptr;
  auto at = std::find(siblings->begin(), siblings->end(), window);
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings->front();
    case GW_HWNDLAST:
      return siblings->back();
    case GW_HWNDNEXT:
      // Next means one step later in the list. For siblings A, B, C, the next of B is C, while the
      // next of C and the previous of A are null. A window missing from its list has neither.
      return at == siblings->end() || at + 1 == siblings->end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
      return at == siblings->begin() || at == siblings->end() ? nullptr : *(at - 1);
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// A null `cls` or `name` matches anything. The class compares by atom if one is given, else by
// name without regard to case, but the window text must match exactly. The caller holds the lock.
bool TextMatches(HWND window, const std::u16string* cls, ATOM atom, const std::u16string* name) {
  Window* w = FindWindowObject(window);
  if (!w) return false;
  if (atom && w->cls->atom != atom) return false;
  if (cls && !atom && CompareNoCase(w->cls->name, *cls) != 0) return false;
  return !name || w->text == *name;
}

HWND Find(const std::u16string* cls, ATOM atom, const std::u16string* name) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    // The list runs from the topmost window down, so of several matches the topmost is returned.
    // Children are not searched.
    for (HWND top : WindowState().topLevel) {
      if (TextMatches(top, cls, atom, name)) return top;
    }
  }
  // Other processes' windows are found by the name of their class alone.
  return cls && !cls->empty() && !atom && !name ? FindRemoteWindow(*cls) : nullptr;
}

}  // namespace

// The slot indexes the array directly, without a range check, so callers must keep it within 0 to
// 5.
LONG_PTR ControlState(HWND window, int slot) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  return w ? w->controlState[slot] : 0;
}

LONG_PTR SetControlState(HWND window, int slot, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  const LONG_PTR old = w->controlState[slot];
  w->controlState[slot] = value;
  return old;
}

}  // namespace platform

using namespace platform;

// The four LONG forms pass a 4-byte width and cut the result to a LONG. Where pointers have 64
// bits, a procedure or handle read this way loses its upper half; the LongPtr forms return it
// whole.
LONG GetWindowLongA(HWND w, int i) { return static_cast<LONG>(GetLong(w, i, sizeof(LONG))); }
LONG GetWindowLongW(HWND w, int i) { return static_cast<LONG>(GetLong(w, i, sizeof(LONG))); }
LONG SetWindowLongA(HWND w, int i, LONG v) { return static_cast<LONG>(SetLong(w, i, v, sizeof(LONG))); }
LONG SetWindowLongW(HWND w, int i, LONG v) { return static_cast<LONG>(SetLong(w, i, v, sizeof(LONG))); }
LONG_PTR GetWindowLongPtrA(HWND w, int i) { return GetLong(w, i, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrW(HWND w, int i) { return GetLong(w, i, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND w, int i, LONG_PTR v) { return SetLong(w, i, v, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrW(HWND w, int i, LONG_PTR v) { return SetLong(w, i, v, sizeof(LONG_PTR)); }

// The text functions send a message and do not touch the text field, so a window's procedure can
// supply or refuse its own text. They take no lock, because a procedure runs during the call.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller has a valid empty string even if the procedure writes nothing.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLengthA(HWND window) { return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)); }
int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

// The answer depends on the style: the parent for a child, the owner for a popup, and null for an
// overlapped window even if it has an owner. GetWindow with GW_OWNER returns the owner in that
// case too.
HWND GetParent(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND window, UINT relation) { return Relation(window, relation); }

HWND GetTopWindow(HWND window) {
  // A null window asks for the topmost of the top-level windows; any other asks for its first
  // child.
  if (window) return Relation(window, GW_CHILD);
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  const std::vector<HWND>& tops = WindowState().topLevel;
  return tops.empty() ? nullptr : tops.front();
}

// The desktop is not a window of the table: it stands for the screen.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000)); }

// Looks at direct children only, and the first in the list wins if several share an id.
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children) {
    Window* c = FindWindowObject(child);
    // The id is stored at pointer width and compared as an int, so a control made with id -1 is
    // found by -1.
    if (c && static_cast<int>(c->id) == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  // The id counts only for a child; any other window gives 0, whatever GWL_ID has stored in it.
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Climbs from `window` through its parents until it meets `parent`, so grandchildren count too,
// but a window is not its own child. The climb stops at the first window without WS_CHILD, and
// owners are not followed. Searching the map directly leaves the last error alone when a handle is
// unknown.
BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  auto& windows = WindowState().windows;
  auto found = windows.find(window);
  while (found != windows.end() && (found->second->style & WS_CHILD) && found->second->parent) {
    if (found->second->parent == parent) return TRUE;
    found = windows.find(found->second->parent);
  }
  return FALSE;
}

HWND GetLastActivePopup(HWND owner) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(owner);
  if (!w) return nullptr;
  if (w->lastActivePopup) {
    // The remembered popup counts only while it exists, is visible and is enabled. Otherwise the
    // owner itself is the answer.
    Window* popup = FindWindowObject(w->lastActivePopup);
    if (popup && (popup->style & WS_VISIBLE) && !(popup->style & WS_DISABLED)) return w->lastActivePopup;
  }
  return owner;
}

// Null and empty differ: a null name matches any window, while an empty one matches only windows
// without text. So Find gets null pointers for the missing arguments and not empty strings.
HWND FindWindowA(LPCSTR cls, LPCSTR name) {
  std::u16string clsText, nameText;
  ATOM atom = 0;
  ClassNameOf(cls, &clsText, &atom);
  if (name) nameText = Utf16FromAnsi(name);
  return Find(cls ? &clsText : nullptr, atom, name ? &nameText : nullptr);
}

HWND FindWindowW(LPCWSTR cls, LPCWSTR name) {
  std::u16string clsText, nameText;
  ATOM atom = 0;
  ClassNameOf(cls, &clsText, &atom);
  if (name) nameText = name;
  return Find(cls ? &clsText : nullptr, atom, name ? &nameText : nullptr);
}
