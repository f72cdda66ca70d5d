/*
 * Builds a simulated Windows XP machine around the driver, so that a test can call the driver's
 * entry points as the graphics engine would. MakeDevice notes each device it enables in devices_;
 * DisableDevice strikes one out before disabling it, and TearDown disables those still listed, so
 * a listed device is disabled once. The reader library is loaded at the first call of Reader, and
 * UseDispatcher replaces the fake dispatcher that SetUp installed.
 */
#include "tests/driver/driver_fixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/kernel/files.h"
#include "support/base/ProductInfo.h"
#include "support/system/files/UserFolders.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {

SURFOBJ DriverTest::Device::SurfaceOf(DriverPdev* pdev) {
  SURFOBJ surf = {};
  surf.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  surf.iType = STYPE_DEVICE;
  return surf;
}

void DriverTest::SetUp() {
  SpoolTest::SetUp();
  UseWindowsProfile(ProfileNamed("winxp"));
  ProductInfoRecord& info = MutableProductInfo();
  // The count takes in the terminating null: 9 characters of pipe prefix, 15 of name and 1 null
  // make 25.
  std::char_traits<char16_t>::copy(info.PipeName, u"\\\\.\\pipe\\VQX1_Dispatcher", 25);
  SelectInstalledFileNames(info);
  info.DefaultPaperSize = 1;
  info.Silent = 1;
  ASSERT_TRUE(CreateDirectoryA("C:\\Jobs", nullptr));
  // The user's jobs folder, where the fake dispatcher names the job file.
  ASSERT_TRUE(SetJobsDir(TEXT("C:\\Jobs")));
  UseDispatcher({});
}

void DriverTest::TearDown() {
  // The devices go first, while the dispatcher and the base fixture's machine still stand.
  for (DriverPdev* pdev : devices_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  devices_.clear();
  dispatcher_.reset();
  reader_.reset();
  SpoolTest::TearDown();
}

void DriverTest::UseDispatcher(FakeDispatcherOptions options) {
  // Ends the old dispatcher before the new one is built; the assignment below alone would have
  // both alive at once.
  dispatcher_.reset();
  if (options.jobFile.empty()) options.jobFile = u"C:\\Jobs\\job1.vqx";
  dispatcher_ = std::make_unique<FakeDispatcher>(std::move(options));
}

DEVMODEW DriverTest::LetterDevMode() {
  DEVMODEW dm = {};
  std::char_traits<char16_t>::copy(dm.dmDeviceName, u"Vellum PDF", 10);
  dm.dmSize = sizeof dm;
  dm.dmSpecVersion = 0x401;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = 1;
  return dm;
}

DriverTest::Device DriverTest::MakeDevice(const DEVMODEW* devMode) {
  DEVMODEW dm = devMode != nullptr ? *devMode : LetterDevMode();
  GDIINFO gdi;
  DEVINFO dev;
  DHPDEV handle = DrvEnablePDEV(&dm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev,
                                nullptr, nullptr, nullptr);
  Device device;
  EXPECT_NE(handle, nullptr);
  if (handle == nullptr) return device;
  DrvCompletePDEV(handle, nullptr);
  device.pdev = reinterpret_cast<DriverPdev*>(handle);
  device.surf = Device::SurfaceOf(device.pdev);
  devices_.push_back(device.pdev);
  return device;
}

void DriverTest::DisableDevice(Device& device) {
  auto found = std::find(devices_.begin(), devices_.end(), device.pdev);
  // A device already disabled is no longer listed, so a second call does nothing.
  if (found == devices_.end()) return;
  devices_.erase(found);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(device.pdev));
  device.pdev = nullptr;
}

void DriverTest::InstallPrinterWithDriver(LPCWSTR name) {
  InstallPrinterOnModule(name, u"Vellum PDF Driver", u"vqxgraf1.dll");
}

BOOL DriverTest::FillRect(Device& device, RECTL rect) {
  BRUSHOBJ brush = {};
  brush.iSolidColor = 0x0000FF;
  // The ROP4 0xF0F0 is a pattern copy for foreground and background alike, so the brush colour
  // replaces what was there without a source or a mask.
  return DrvBitBlt(device.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, nullptr,
                   0xF0F0);
}

bool DriverTest::FileExists(const std::string& windowsPath) const {
  return std::filesystem::exists(HostPath(windowsPath));
}

ReaderLibrary& DriverTest::Reader() {
  if (!reader_) reader_ = std::make_unique<ReaderLibrary>();
  EXPECT_TRUE(reader_->Loaded());
  return *reader_;
}

void DriverTest::InstallVirtualPrinter() { InstallPrinterWithDriver(kVirtualPrinter); }

}  // namespace vqxtest
