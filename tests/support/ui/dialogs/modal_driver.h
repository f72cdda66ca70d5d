// Driving a modal dialog from a test: the action runs once inside the next
// modal loop of the calling thread (from a thread timer that is due at
// once), where the dialog exists and can be found, typed into and clicked.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

namespace vqxtest {

void WhileModal(std::function<void()> action);
// The top-level window of the calling process with this caption, or null.
HWND WindowCaptioned(const char* caption);
// A text of the build's characters as UTF-8.
std::string Utf8Of(LPCTSTR text);
// The control's text as UTF-8.
std::string DialogItemText(HWND dialog, int id);
void SetDialogItemText(HWND dialog, int id, const char* utf8);
void ClickDialogItem(HWND dialog, int id);
// Writes the window's picture into the test-pictures folder as
// `name` + "_a.png" or "_w.png" by the build; false when it cannot.
bool WriteTestPicture(HWND window, const std::string& name);

}  // namespace vqxtest
