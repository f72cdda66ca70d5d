// Window classes: registration per module, lookup by name or atom, and the
// system classes.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// A nonzero atom decides alone and the name is then ignored. Names compare without regard to case.
bool SameName(const WindowClass& cls, std::u16string_view name, ATOM atom) {
  if (atom) return cls.atom == atom;
  return CompareNoCase(cls.name, name) == 0;
}

// A template because WNDCLASSA and WNDCLASSW share their field names but not their types. The
// callers have already turned the class name into `name` or `atom`, and `unicode` records which
// form the procedure expects.
template <typename Record>
ATOM Register(const Record* record, std::u16string name, ATOM atom, bool unicode) {
  // The null test has to come first, since the rest reads the record. Negative sizes are refused
  // because Insert later casts windowExtra to size_t, where -1 would become a huge allocation.
  if (!record || !record->lpfnWndProc || record->cbWndExtra < 0 || record->cbClsExtra < 0 || (name.empty() && !atom)) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RegisterSystemClasses();
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Names need to be unique only within a module: two modules may each register the same name, and
  // a module may reuse the name of a system class.
  for (const auto& cls : state.classes) {
    if (cls->module == record->hInstance && SameName(*cls, name, atom)) {
      Fail(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto cls = std::make_shared<WindowClass>();
  cls->atom = atom ? atom : state.nextAtom++;
  // A class registered by atom gets a text name as well, so that GetClassNameW has something to
  // return: atom 5 becomes "#5".
  cls->name = name.empty() ? u"#" + Utf16FromUtf8(std::to_string(atom)) : std::move(name);
  cls->module = record->hInstance;
  cls->proc = record->lpfnWndProc;
  cls->unicode = unicode;
  cls->style = record->style;
  cls->classExtra = record->cbClsExtra;
  cls->windowExtra = record->cbWndExtra;
  cls->icon = record->hIcon;
  cls->cursor = record->hCursor;
  cls->background = record->hbrBackground;
  state.classes.push_back(cls);
  return cls->atom;
}

// Fills the caller's record from the class that FindClass picks, which may be a system class.
// Success is reported as the class's atom, which is nonzero, rather than as TRUE.
template <typename Record, typename Text>
BOOL Info(HINSTANCE module, Text name, Record* record) {
  std::u16string text;
  ATOM atom = 0;
  ClassNameOf(name, &text, &atom);
  std::shared_ptr<WindowClass> cls = FindClass(module, text, atom);
  if (!cls || !record) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  record->style = cls->style;
  record->lpfnWndProc = cls->proc;
  record->cbClsExtra = cls->classExtra;
  record->cbWndExtra = cls->windowExtra;
  record->hInstance = module;
  record->hIcon = cls->icon;
  record->hCursor = cls->cursor;
  record->hbrBackground = cls->background;
  record->lpszMenuName = nullptr;
  // The caller's own pointer or atom is handed back, not a copy of the stored name, so it lasts
  // only as long as the caller's string does.
  record->lpszClassName = name;
  return cls->atom;
}

template <typename Text>
BOOL Unregister(Text name, HINSTANCE module) {
  std::u16string text;
  ATOM atom = 0;
  ClassNameOf(name, &text, &atom);
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (auto it = state.classes.begin(); it != state.classes.end(); ++it) {
    // A null module marks a system class, and the second test keeps those from being removed, even
    // when the caller passes a null module.
    if ((*it)->module != module || !(*it)->module || !SameName(**it, text, atom)) continue;
    // Insert and Unlink keep this count, so a class can go only after its last window has been
    // unlinked.
    if ((*it)->windows > 0) return Fail(ERROR_CLASS_HAS_WINDOWS);
    // Erasing invalidates the iterator, so the loop must end here.
    state.classes.erase(it);
    return TRUE;
  }
  return Fail(ERROR_CLASS_DOES_NOT_EXIST);
}

}  // namespace

void ClassNameOf(LPCSTR name, std::u16string* text, ATOM* atom) {
  text->clear();
  *atom = 0;
  if (!name) return;
  // A pointer whose value fits in 16 bits is an atom and not an address, so it must not be read as
  // a string.
  if (IS_INTRESOURCE(name)) {
    *atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return;
  }
  *text = Utf16FromAnsi(name);
}

void ClassNameOf(LPCWSTR name, std::u16string* text, ATOM* atom) {
  text->clear();
  *atom = 0;
  if (!name) return;
  if (IS_INTRESOURCE(name)) {
    *atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return;
  }
  *text = name;
}

// A class of the module itself wins over a system class of the same name, whatever their order in
// the table. That is why a system match is only remembered while the search goes on. The shared
// pointer keeps the class usable after the lock is released.
std::shared_ptr<WindowClass> FindClass(HINSTANCE module, std::u16string_view name, ATOM atom) {
  RegisterSystemClasses();
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::shared_ptr<WindowClass> system;
  for (const auto& cls : state.classes) {
    if (!SameName(*cls, name, atom)) continue;
    if (cls->module == module) return cls;
    if (!cls->module) system = cls;
  }
  return system;
}

}  // namespace platform

using namespace platform;

ATOM RegisterClassA(const WNDCLASSA* cls) {
  std::u16string name;
  ATOM atom = 0;
  if (cls) ClassNameOf(cls->lpszClassName, &name, &atom);
  return Register(cls, std::move(name), atom, false);
}

ATOM RegisterClassW(const WNDCLASSW* cls) {
  std::u16string name;
  ATOM atom = 0;
  if (cls) ClassNameOf(cls->lpszClassName, &name, &atom);
  return Register(cls, std::move(name), atom, true);
}

BOOL GetClassInfoA(HINSTANCE module, LPCSTR name, WNDCLASSA* cls) { return Info(module, name, cls); }
BOOL GetClassInfoW(HINSTANCE module, LPCWSTR name, WNDCLASSW* cls) { return Info(module, name, cls); }
BOOL UnregisterClassA(LPCSTR name, HINSTANCE module) { return Unregister(name, module); }
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE module) { return Unregister(name, module); }

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  std::u16string name;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return 0;
    // The name is copied under the lock, so the window may disappear before the caller's buffer is
    // written.
    name = w->cls->name;
  }
  if (!buffer || size <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // One place is kept for the terminator, and a longer name is cut: "Button" with a size of 4
  // gives "But" and returns 3. The check above keeps size - 1 from going negative before the cast.
  const size_t count = std::min(name.size(), static_cast<size_t>(size - 1));
  std::copy_n(name.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
  WCHAR wide[256];
  // The wide form does the lookup and sets the error for a missing window. Its fixed buffer holds
  // 255 characters and the terminator, so longer names are cut there first.
  if (!GetClassNameW(window, wide, 256)) return 0;
  if (!buffer || size <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const std::string text = AnsiFromUtf16(wide);
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}
