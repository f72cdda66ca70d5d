/*
 * Runs test code inside a modal message loop by queueing functions and waking a small window that
 * takes one from the queue per message. DuringWindow wakes it with a posted WM_USER, AfterInput
 * with a timer, and both feed the same queue, so a wake-up runs whichever step is at the front,
 * not the one it was made for. InTurn builds on AfterInput and queues each step only when the one
 * before has run. SetUp must have made the window before a step is given, and TearDown empties the
 * queue, which outlives the single test.
 */
#include "tests/viewer/sheet_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <memory>

#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "support/base/ProductInfo.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace vqxtest {
namespace {

std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

constexpr UINT_PTR kAfterInputTimer = 1;

LRESULT StepProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The timer repeats until killed. It is killed before the step runs, so that a step calling
  // AfterInput can set it again under the same id.
  if (message == WM_TIMER && wParam == kAfterInputTimer)
    KillTimer(window, kAfterInputTimer);
  else if (message != WM_USER)
    return DefWindowProcA(window, message, wParam, lParam);
  if (!Steps().empty()) {
    // Copied and removed before the call: a step may queue more steps or run a loop of its own
    // that re-enters this procedure, which would otherwise run the same step again.
    const std::function<void()> step = Steps().front();
    Steps().pop_front();
    step();
  }
  return 0;
}

}  // namespace

void SheetTest::SetUp() {
  ReaderLibraryTest::SetUp();
  InstallReader();
  ProductInfoRecord& info = MutableProductInfo();
  std::strcpy(info.AppTitle, "Vellumpage");
  std::strcpy(info.AppTitleFull, "Quillmark Vellumpage");
  info.Compatibility = 0;
  CUserSettingsKey user(1);
  ASSERT_TRUE(user.SetString("JobsDir", "C:\\Jobs"));
  ASSERT_TRUE(user.SetString("AutoSaveDir", kAutoSaveFolder));
  ASSERT_TRUE(CreateDirectoryA("C:\\Jobs", nullptr));
  // Comes after its parent, since CreateDirectoryA makes only the last folder of a path.
  ASSERT_TRUE(CreateDirectoryA(kAutoSaveFolder, nullptr));
  WNDCLASSA cls{};
  cls.lpfnWndProc = StepProcedure;
  cls.lpszClassName = "SheetTestSteps";
  RegisterClassA(&cls);
  stepWindow_ = CreateWindowExA(0, "SheetTestSteps", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(stepWindow_, nullptr);
}

void SheetTest::TearDown() {
  Steps().clear();
  chains_.clear();
  if (stepWindow_) DestroyWindow(stepWindow_);
  ReaderLibraryTest::TearDown();
}

void SheetTest::DuringWindow(std::function<void()> step) {
  Steps().push_back(std::move(step));
  PostMessageA(stepWindow_, WM_USER, 0, 0);
}

void SheetTest::AfterInput(std::function<void()> step) {
  Steps().push_back(std::move(step));
  // Setting a timer with an id in use replaces it, so two calls before it fires give one wake-up
  // for two steps; InTurn avoids this by chaining.
  SetTimer(stepWindow_, kAfterInputTimer, 1, nullptr);
}

void SheetTest::InTurn(std::vector<std::function<void()>> steps) {
  auto all = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  // The function refers to itself through a weak pointer, since a shared one would keep it alive
  // for ever; chains_ owns it until TearDown. With two steps, next(0) queues the first, its end
  // calls next(1), and next(2) returns at once.
  auto next = std::make_shared<std::function<void(size_t)>>();
  *next = [this, all, weakNext = std::weak_ptr<std::function<void(size_t)>>(next)](size_t i) {
    if (i >= all->size()) return;
    AfterInput([all, i, weakNext] {
      (*all)[i]();
      if (auto chain = weakNext.lock()) (*chain)(i + 1);
    });
  };
  chains_.push_back(next);
  (*next)(0);
}

bool SheetTest::PumpUntil(const std::function<bool()>& done) {
  // Up to 4000 rounds of Sleep(5), 20,000 ms in all; each round empties the queue before `done` is
  // asked again.
  for (int round = 0; round < 4000 && !done(); ++round) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(5);
  }
  return done();
}

void SheetTest::Picture(HWND window, const std::string& name) {
  const std::string folder = VQX_TEST_PICTURES;
  mkdir(folder.c_str(), 0755);
  EXPECT_TRUE(platform::WriteWindowPng(window, (folder + "/viewer_window_" + name + ".png").c_str()));
}

}  // namespace vqxtest
