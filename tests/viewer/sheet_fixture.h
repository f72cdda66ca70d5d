// The viewer's window run modally in the test's process: a machine with
// the reader library, product texts and job folders; the test acts inside
// the window's loop through steps that a window of its own runs, in order,
// and writes the window's pictures into the build's test-pictures folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/window.h"
#include "tests/viewer/reader_fixture.h"

namespace vqxtest {

class SheetTest : public ReaderLibraryTest {
 protected:
  static constexpr char kAutoSaveFolder[] = "C:\\Jobs\\AutoSave";

  void SetUp() override;
  void TearDown() override;

  // Runs `step` from the next message loop (the window's, once DoModal
  // runs); steps run in the order given, each from its own message.
  void DuringWindow(std::function<void()> step);
  // Runs `step` once the loop has taken the keyboard's and the mouse's
  // input given so far (a timer comes after them); as the last step given.
  void AfterInput(std::function<void()> step);
  // Runs the steps one after another, each after the input the step
  // before gave (AfterInput).
  void InTurn(std::vector<std::function<void()>> steps);
  // Runs the window's messages until `done` says so (at most a while).
  static bool PumpUntil(const std::function<bool()>& done);
  // The window as viewer_window_<name>.png.
  static void Picture(HWND window, const std::string& name);

  HWND stepWindow_ = nullptr;

 private:
  std::vector<std::shared_ptr<std::function<void(size_t)>>> chains_;
};

}  // namespace vqxtest
