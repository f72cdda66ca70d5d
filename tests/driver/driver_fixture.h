// The fixture of the driver's tests: a machine (Windows XP) with the
// product's record as the driver's start-up fills it, an in-process
// dispatcher that names C:\Jobs\job1.vqx as the job file, devices made and
// driven through the driver's own entry points (the test plays the
// engine), and the reader library to read the jobs back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/graphics/DriverPdev.h"
#include "testing/FakeDispatcher.h"
#include "tests/driver/JobFiles.h"
#include "tests/reader/spool_fixture.h"

namespace vqxtest {

// The printer InstallVirtualPrinter installs.
constexpr char16_t kVirtualPrinter[] = u"Vellum PDF";

class DriverTest : public SpoolTest {
 protected:
  struct Device {
    DriverPdev* pdev = nullptr;
    SURFOBJ surf = {};
    SURFOBJ* surface() { return &surf; }
    static SURFOBJ SurfaceOf(DriverPdev* pdev);
  };

  void SetUp() override;
  void TearDown() override;

  // Replaces the dispatcher (C:\Jobs\job1.vqx unless the options say).
  void UseDispatcher(FakeDispatcherOptions options);
  FakeDispatcher& Dispatcher() { return *dispatcher_; }

  // A portrait Letter DEVMODE of the printer "Vellum PDF" at 300 dpi.
  static DEVMODEW LetterDevMode();
  // A device of DrvEnablePDEV (and DrvCompletePDEV) for the DEVMODE (null:
  // LetterDevMode), with a device surface record pointing at it.
  Device MakeDevice(const DEVMODEW* devMode = nullptr);
  void DisableDevice(Device& device);
  // A solid rectangle fill through DrvBitBlt (colour 0x0000FF).
  BOOL FillRect(Device& device, RECTL rect);

  // Installs the driver module vqxgraf1 and the printer "Vellum PDF" on it,
  // for programs that print through a printer DC.
  static void InstallVirtualPrinter();

  // Installs the printer `name` in the machine's spooler with this
  // driver (module vqxgraf1), so that a printer DC of it prints through
  // the driver.
  static void InstallPrinterWithDriver(LPCWSTR name);

  static std::string JobPath() { return "C:\\Jobs\\job1.vqx"; }
  bool FileExists(const std::string& windowsPath) const;
  ReaderLibrary& Reader();

 private:
  std::unique_ptr<FakeDispatcher> dispatcher_;
  std::unique_ptr<ReaderLibrary> reader_;
  std::vector<DriverPdev*> devices_;
};

}  // namespace vqxtest
