// The shared-file counts, the SendTo shortcuts of printers, the user-context
// diagnostic and the closing of the dispatcher's windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_folders.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/startup/install/CVqInstallation.h"
#include "support/system/ShellLinks.h"
#include "support/system/UserSecurity.h"
#include "tests/support/startup/install/install_fixture.h"

namespace vqxtest {
namespace {

// Exercises the parts of the installation that touch things shared with other programs: library
// use counts, the SendTo folder, the user's context and the dispatcher's windows. A shared library
// is counted in two places, a product list that remembers what this product has counted and the
// system-wide SharedDLLs count, and the tests set up either side directly to create mismatches.
// Printer links are judged by the printer they lead to, so printers are installed, linked and
// partly removed before the clean-up runs. Message boxes are collected and checked instead of
// being shown.
constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";
constexpr char kProductCounts[] = "Software\\Quillmark Software\\Vellumpage\\SharedDlls";
constexpr char kSystemCounts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr char kSharedFile[] = "C:\\Shared\\lvqxr12n.dll";

class InstallationSharedTest : public InstallTest {
 protected:
  DWORD SystemCount(const std::string& path) const {
    std::string bytes;
    // A missing value and one that is not four bytes long both read as 0, so a test cannot tell
    // them from a real zero.
    if (!HasValue(HKEY_LOCAL_MACHINE, kSystemCounts, path.c_str(), nullptr, &bytes) || bytes.size() != 4) return 0;
    // Only the two low bytes are joined, enough for the counts used here: 04 01 gives 4 + 1 * 256
    // = 260. The casts to BYTE keep a byte of 0x80 or more from turning negative.
    return static_cast<DWORD>(static_cast<BYTE>(bytes[0]) | static_cast<BYTE>(bytes[1]) << 8);
  }
};

TEST_F(InstallationSharedTest, ACountIsTakenOnceAndDroppedWithoutDeletingAFileStillUsed) {
  PutFile(kSharedFile, "library");
  PutDword(HKEY_LOCAL_MACHINE, kSystemCounts, kSharedFile, 3);
  EXPECT_EQ(1, CVqInstallation::AddSharedDll(T(kProductKey).c_str(), T(kSharedFile).c_str()));
  // The product list already names the file, so a repeated set-up must not raise the count again;
  // otherwise a single removal could never bring it back.
  EXPECT_EQ(0, CVqInstallation::AddSharedDll(T(kProductKey).c_str(), T(kSharedFile).c_str())) << "counted already";
  EXPECT_EQ(0, CVqInstallation::AddSharedDll(T(kProductKey).c_str(), TEXT("C:\\Shared\\missing.dll")));
  // Three earlier users plus this product make 4; neither of the two refused calls added anything.
  EXPECT_EQ(4u, SystemCount(kSharedFile));

  // The result tells how many files went, not how many counts were dropped: the count falls from 4
  // to 3, no file is deleted, and the answer is 0.
  EXPECT_EQ(0, CVqInstallation::RemoveSharedDlls(T(kProductKey).c_str(), 0));
  EXPECT_EQ(3u, SystemCount(kSharedFile));
  EXPECT_TRUE(Exists(kSharedFile));
  EXPECT_TRUE(ValueNames(HKEY_LOCAL_MACHINE, kProductCounts).empty());
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(InstallationSharedTest, TheLastCountDeletesTheFileAndALostCountKeepsIt) {
  PutFile(kSharedFile, "library");
  PutFile("C:\\Shared\\lost.dll", "library");
  PutDword(HKEY_LOCAL_MACHINE, kProductCounts, kSharedFile, 1);
  // The product list claims this file but the system list has no entry for it, so nobody can tell
  // whether the product is its last user.
  PutDword(HKEY_LOCAL_MACHINE, kProductCounts, "C:\\Shared\\lost.dll", 1);
  PutDword(HKEY_LOCAL_MACHINE, kSystemCounts, kSharedFile, 1);
  PutDword(HKEY_LOCAL_MACHINE, kSystemCounts, "C:\\Other\\kept.dll", 1);
  // Two entries leave the product list but only one file is deleted, hence 1.
  EXPECT_EQ(1, CVqInstallation::RemoveSharedDlls(T(kProductKey).c_str(), 0));
  EXPECT_FALSE(Exists(kSharedFile));
  EXPECT_TRUE(Exists("C:\\Shared\\lost.dll")) << "no system count: another program may use it";
  EXPECT_EQ(std::vector<std::string>{"C:\\Other\\kept.dll"}, ValueNames(HKEY_LOCAL_MACHINE, kSystemCounts));
  EXPECT_EQ(0, CVqInstallation::RemoveSharedDlls(T(kProductKey).c_str(), 0)) << "nothing left to drop";
}

TEST_F(InstallationSharedTest, AFileThatCannotBeDeletedIsScheduledReportedOrLeftByMode) {
  struct Case {
    int mode;
    int result;
    size_t boxes;
    bool scheduled;
  };
  // Mode 1 schedules the deletion for the next start and counts it as done, mode 0 shows one box,
  // and mode 2 leaves the file without a word.
  for (const Case& c : {Case{1, 1, 0, true}, Case{0, 0, 1, false}, Case{2, 0, 0, false}}) {
    SCOPED_TRACE(c.mode);
    PutFile(kSharedFile, "library");
    PutDword(HKEY_LOCAL_MACHINE, kProductCounts, kSharedFile, 1);
    PutDword(HKEY_LOCAL_MACHINE, kSystemCounts, kSharedFile, 1);
    // Every round begins with an empty list of pending operations. This wipes what mode 1
    // scheduled, and the value exists for the check below even in modes that add nothing.
    Put(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations",
        REG_MULTI_SZ, "\0\0", 2);
    // The deletion fails with access denied although the last count is dropped, which is the
    // situation the modes differ in.
    platform::InjectFault({platform::FaultOp::Delete, u"", 0, ERROR_ACCESS_DENIED});
    EXPECT_EQ(c.result, CVqInstallation::RemoveSharedDlls(T(kProductKey).c_str(), c.mode));
    platform::ClearFaults();
    EXPECT_TRUE(Exists(kSharedFile));
    EXPECT_EQ(c.boxes, TakeBoxes().size());
    std::string pending;
    ASSERT_TRUE(HasValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                         "PendingFileRenameOperations", nullptr, &pending));
    // The value is compared as raw bytes, so the file name has to be searched for in its UTF-16
    // form.
    EXPECT_EQ(c.scheduled, pending.find(Utf16Bytes("lvqxr12n.dll", false)) != std::string::npos);
  }
}

TEST_F(InstallationSharedTest, TheProductDriversSharedLibrariesAreCounted) {
  InstallProductPrinter(u"Vellum PDF");
  const std::string folder = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";
  // Of these three driver files only lvqxr12n.dll has the name of a shared library. With
  // vqxr132.dll from the system folder that makes the 2 expected below.
  for (const char* file : {"vqxgr1.dll", "lvqxr12n.dll", "vqxui1a.dll"}) PutFile(folder + "\\" + file, "x");
  PutFile("C:\\Windows\\System32\\vqxr132.dll", "x");
  EXPECT_EQ(2, CVqInstallation::AddSharedDlls());
  EXPECT_EQ((std::vector<std::string>{folder + "\\lvqxr12n.dll", "C:\\Windows\\System32\\vqxr132.dll"}),
            ValueNames(HKEY_LOCAL_MACHINE, kProductCounts));
  // The system had no count for this file, so the first use creates one at 1.
  EXPECT_EQ(1u, SystemCount(folder + "\\lvqxr12n.dll"));
  EXPECT_EQ(0, CVqInstallation::AddSharedDlls()) << "each file once";

  struct Case {
    const TCHAR* path;
    bool shared;
  };
  // The file name has to fit closely: another number or a missing letter is refused, and a folder
  // named like a library does not make the file in it one.
  for (const Case& c : {Case{TEXT("C:\\X\\lvqxr12n.dll"), true}, Case{TEXT("lpdfa12n.dll"), true},
                        Case{TEXT("C:\\X\\lvqxr13n.dll"), false}, Case{TEXT("lvqx12n.dll"), false},
                        Case{TEXT("C:\\lvqxr12n.dll\\other.dll"), false}}) {
    EXPECT_EQ(c.shared, CVqInstallation::IsSharedLibraryName(c.path)) << Utf8(c.path);
  }
}

// Gives the current user a SendTo folder and fills it with one link per printer, named after that
// printer, so that tests can ask by printer name whether a link is still there.
class SendToLinksTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    sendTo_ = MakeUserFolder(CSIDL_SENDTO);
  }
  void LinkTo(const char* printer) const {
    ASSERT_EQ(1, CreatePrinterShortcut(T(printer).c_str(), T(sendTo_ + "\\" + printer + ".lnk").c_str())) << printer;
  }
  // Deleting a printer needs administrative access to it, which is why the handle is opened with
  // PRINTER_ALL_ACCESS instead of the defaults.
  static void Remove(const char16_t* printer) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &handle, &access));
    EXPECT_TRUE(DeletePrinter(handle));
    ClosePrinter(handle);
  }
  bool Has(const char* printer) const { return Exists(sendTo_ + "\\" + printer + ".lnk"); }

  std::string sendTo_;
};

// Links to the product's printers go; another vendor's links stay, also to
// printers no longer installed, unless the caller names the printer.
TEST_F(SendToLinksTest, OnlyTheProductsPrinterLinksGo) {
  InstallProductPrinter(u"Vellum PDF");
  InstallProductPrinter(u"Vellum Old");
  InstallProductPrinter(u"Vellum Unknown");
  InstallOtherPrinter(u"Office Laser");
  InstallOtherPrinter(u"Network Laser");
  // All links are made while their printers are installed; three printers are removed afterwards,
  // which leaves links that lead nowhere.
  for (const char* printer : {"Vellum PDF", "Vellum Old", "Vellum Unknown", "Office Laser", "Network Laser"}) {
    LinkTo(printer);
  }
  PutFile("C:\\Doc.txt", "x");
  ASSERT_EQ(1, CreateShellLink(TEXT("C:\\Doc.txt"), T(sendTo_ + "\\Doc.lnk").c_str(), nullptr, nullptr, 1, nullptr,
                               nullptr, 0));
  // This settings key is the only thing that sets "Vellum Old" apart from "Vellum Unknown" once
  // both printers are gone.
  PutKey(HKEY_CURRENT_USER, std::string(kProductKey) + "\\Zezerorizazs\\Vellum Old");
  Remove(u"Vellum Old");
  Remove(u"Vellum Unknown");
  Remove(u"Network Laser");

  // Naming a printer does not override the vendor check while the printer is installed: another
  // vendor's link stays.
  EXPECT_EQ(0, CVqInstallation::RemoveSendToLinks(HKEY_CURRENT_USER, TEXT("Office Laser")));
  EXPECT_EQ(1, CVqInstallation::RemoveSendToLinks(HKEY_CURRENT_USER, TEXT("VELLUM PDF")));
  EXPECT_FALSE(Has("Vellum PDF"));
  // Without a name every link is judged. "Vellum PDF" has already gone, so "Vellum Old" is the one
  // removed.
  EXPECT_EQ(1, CVqInstallation::RemoveSendToLinks(HKEY_CURRENT_USER, nullptr));
  EXPECT_FALSE(Has("Vellum Old")) << "gone, and the product kept settings for it";
  for (const char* kept : {"Vellum Unknown", "Office Laser", "Network Laser", "Doc"}) EXPECT_TRUE(Has(kept)) << kept;
  // The unnamed run kept this link because nothing showed whose printer it was; here the caller's
  // naming of it is enough.
  EXPECT_EQ(1, CVqInstallation::RemoveSendToLinks(HKEY_CURRENT_USER, TEXT("Vellum Unknown"))) << "named";
  EXPECT_EQ(0, CVqInstallation::RemoveSendToLinks(HKEY_LOCAL_MACHINE, nullptr)) << "no SendTo folder";

  TCHAR group[MAX_PATH];
  EXPECT_EQ(0, CVqInstallation::GetProgramGroup(group));
  const std::string programs = MakeUserFolder(CSIDL_PROGRAMS);
  // On success the result is the length of the path; before the Programs folder was made it was 0.
  EXPECT_EQ(static_cast<int>(programs.size()), CVqInstallation::GetProgramGroup(group));
  EXPECT_EQ(programs, Utf8(group));
}

TEST_F(InstallationSharedTest, TheUserContextIsNotOkForTheLocalSystem) {
  PutString(HKEY_CURRENT_USER, "Environment", "TEMP", "%SystemRoot%\\TEMP", REG_EXPAND_SZ);
  // The hive name must not carry over from one user to the next, so it is forgotten before each
  // diagnosis and once more at the end for later tests.
  ForgetUserHiveName();
  EXPECT_EQ(IDOK, ShowUserContext(TEXT("Set-up")));
  std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("TEMP (expanded) = C:\\Windows\\TEMP\\")) << boxes[0];
  // This test makes no Programs folder, and its absence alone does not spoil the verdict on the
  // context.
  EXPECT_NE(std::string::npos, boxes[0].find("the program group DOES NOT exist")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("the current context is OK.")) << boxes[0];

  platform::MachineProfile system = ProfileNamed("winxp");
  system.userName = "SYSTEM";
  // S-1-5-18 is the well-known identifier of the LocalSystem account, which the diagnostic reports
  // as ".DEFAULT".
  system.userSid = "S-1-5-18";
  UseWindowsProfile(system);
  ForgetUserHiveName();
  PutString(HKEY_CURRENT_USER, "Environment", "TEMP", "%SystemRoot%\\TEMP", REG_EXPAND_SZ);
  (void)ShowUserContext(TEXT("Set-up"));
  boxes = TakeBoxes();
  ASSERT_EQ(1u, boxes.size());
  // Position 0 means that the box begins with the caller's title and the account line.
  EXPECT_EQ(0u, boxes[0].find("Set-up\n\ncurrent SID = .DEFAULT (i.e. LocalSystem)\n")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("the current context is NOT OK.")) << boxes[0];
  ForgetUserHiveName();
}

TEST_F(InstallationSharedTest, TheDispatchersWindowsAreToldToQuit) {
  WNDCLASS cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.hInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7300));
  // The dispatcher's windows are found by this class name, so a plain window of that class can
  // stand for the dispatcher.
  cls.lpszClassName = kDispatcherWindowClass;
  ASSERT_NE(0, RegisterClass(&cls));
  const HWND window = CreateWindowEx(0, kDispatcherWindowClass, TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     cls.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  CloseDispatcherWindows(0);
  MSG message;
  // The window belongs to the test's own thread, so the quit message arrives in this queue. It is
  // taken out here so that the second call starts without it.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
  // With a time-out the wait ends at the caller's own WM_QUIT, which stays
  // for its loop.
  CloseDispatcherWindows(60000);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
  DestroyWindow(window);
}

}  // namespace
}  // namespace vqxtest
