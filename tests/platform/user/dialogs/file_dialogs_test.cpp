// The scripted Open and Save As dialogs: the record's size, the path
// written with its offsets or refused when it does not fit, the filter as
// given, the hook's WM_INITDIALOG and CDN_TYPECHANGE, and unattended runs.
#include "platform/user/file_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

using FileDialogTest = WindowTest;

// Hook fills this through the global `seen`, as a plain callback is given no context of the
// test's.
struct HookSeen {
  std::vector<UINT> messages;
  std::vector<DWORD> indexes;  // nFilterIndex at each CDN_TYPECHANGE
  HWND frame = nullptr;
};
// Must point to a live HookSeen before a dialog with Hook runs, because Hook dereferences it
// without a check.
HookSeen* seen = nullptr;

UINT_PTR Hook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  seen->messages.push_back(message);
  // The hook is handed the child dialog, so the frame is its parent.
  if (message == WM_INITDIALOG) seen->frame = GetParent(dialog);
  if (message == WM_NOTIFY) {
    const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notify->hdr.code == CDN_TYPECHANGE) seen->indexes.push_back(notify->lpOFN->nFilterIndex);
  }
  return 0;
}

TEST_F(FileDialogTest, TheChosenPathIsWrittenWithItsOffsets) {
  platform::ScriptFileDialogs({{true, "C:\\Out\\report.v2.pdf", 2, false, {}}});
  WCHAR file[MAX_PATH] = u"start";
  OPENFILENAMEW record{};
  record.lStructSize = sizeof record;
  record.lpstrFilter = u"PDF (*.pdf)\0*.pdf\0All (*.*)\0*.*\0";
  record.nFilterIndex = 1;
  record.lpstrFile = file;
  record.nMaxFile = MAX_PATH;
  ASSERT_TRUE(GetSaveFileNameW(&record));
  EXPECT_EQ(std::u16string(file), u"C:\\Out\\report.v2.pdf");
  // Offsets count characters from 0: the drive and folder take 0 to 6, so the name starts at 7.
  // The extension starts after the last dot, the one at 16, not after the one at 13.
  EXPECT_EQ(record.nFileOffset, 7);
  EXPECT_EQ(record.nFileExtension, 17);
  EXPECT_EQ(record.nFilterIndex, 2u);
  const auto log = platform::FileDialogLog();
  ASSERT_EQ(log.size(), 1u);
  // The length is given because the list holds NULs: 12 + 6 + 10 + 4 characters with their
  // terminators, and one more NUL to end the list, make 33.
  EXPECT_EQ(log[0].filter, std::string("PDF (*.pdf)\0*.pdf\0All (*.*)\0*.*\0\0", 33));
  EXPECT_EQ(log[0].initialFile, "start");
}

TEST_F(FileDialogTest, RecordsOfOtherSizesAndPathsThatDoNotFitAreRefused) {
  char file[8] = "keep";
  OPENFILENAMEA record{};
  record.lStructSize = 12;
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileNameA(&record));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));

  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the older record is read
  // 13 characters and the NUL need 14, but the buffer holds 8.
  platform::ScriptFileDialogs({{true, "C:\\longer.pdf", 0, false, {}}});
  EXPECT_FALSE(GetOpenFileNameA(&record));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // The size needed stands in the buffer's first two bytes, over the old text.
  WORD needed;
  std::memcpy(&needed, file, sizeof needed);
  EXPECT_EQ(needed, 14) << "the size needed, in characters with the NUL";

  // The refused call used up the one scripted answer; cancelling also clears the earlier error
  // code.
  EXPECT_FALSE(GetOpenFileNameA(&record)) << "unscripted: cancelled";
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, TheHookRunsInAChildOfTheFrameAndHearsTypeChanges) {
  HookSeen recorded;
  seen = &recorded;
  HWND frame = nullptr;
  // The leading false makes the dialog end as cancelled, though the callback still runs.
  platform::ScriptFileDialogs({{false, "", 0, false, [&](platform::FileDialogSession& s) {
                                  frame = s.Frame();
                                  EXPECT_NE(GetDlgItem(s.Frame(), cmb13), nullptr);
                                  EXPECT_EQ(s.ShownName(), "a.pdf") << "the initial name is shown";
                                  s.ChangeType(2);
                                  s.ChangeType(1);
                                }}});
  WCHAR file[MAX_PATH] = u"a.pdf";
  OPENFILENAMEW record{};
  record.lStructSize = sizeof record;
  record.lpstrFile = file;
  record.nMaxFile = MAX_PATH;
  record.Flags = OFN_ENABLEHOOK | OFN_EXPLORER;
  record.lpfnHook = Hook;
  EXPECT_FALSE(GetSaveFileNameW(&record));
  // Cleared before the ASSERT below can leave the test early, since `recorded` dies with it.
  seen = nullptr;
  EXPECT_EQ(recorded.frame, frame);
  ASSERT_FALSE(recorded.messages.empty());
  EXPECT_EQ(recorded.messages.front(), static_cast<UINT>(WM_INITDIALOG));
  // nFilterIndex already holds the new type when the notification arrives, counted from 1.
  EXPECT_EQ(recorded.indexes, (std::vector<DWORD>{2, 1}));
  EXPECT_FALSE(IsWindow(frame)) << "the dialog is gone when the call returns";
  EXPECT_EQ(std::u16string(file), u"a.pdf");
}

}  // namespace
}  // namespace vqxtest
