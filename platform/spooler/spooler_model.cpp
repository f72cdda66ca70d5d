// Driver descriptions, forms' sizes, page geometry and the test hooks.
#include "platform/spooler/spooler_model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/muldiv.h"
#include "platform/spooler/internal/registry_key.h"
#include "platform/spooler/internal/spooler_forms.h"
#include "platform/spooler/internal/spooler_store.h"

namespace platform {

using spooler::RegistryKey;
using spooler::Text;

namespace {

// Sanity limits of a stored description.
constexpr DWORD kMaxResolution = 9600;
// ReadModel replaces a larger count with 1 instead of lowering it to this limit, which also keeps
// the value within a SHORT.
constexpr DWORD kMaxCopies = 9999;
constexpr LONG kMaxMargin = 10000;  // ten inches
// A longer list is dropped whole by ReadModel, not cut to this length.
constexpr size_t kMaxEscapes = 64;

void WriteModel(RegistryKey& key, const DriverModel& model) {
  Text bins;
  // Each bin becomes one string: decimal id, a space, then the name, as in "7 Tray". ReadBins
  // splits at the first space, so a name may itself contain spaces.
  for (const DriverBin& bin : model.bins) {
    std::string id = std::to_string(bin.id);
    bins += Text(id.begin(), id.end()) + u" " + bin.name.substr(0, 24) + u'\0';
  }
  if (!bins.empty()) bins += u'\0';
  std::vector<BYTE> margins(sizeof model.margins), escapes(model.escapes.size() * sizeof(DWORD));
  std::memcpy(margins.data(), model.margins, margins.size());
  if (!escapes.empty()) std::memcpy(escapes.data(), model.escapes.data(), escapes.size());
  (void)(key.SetDword(u"Private Size", model.privateSize) && key.SetDword(u"Device Fields", model.fields) &&
         key.SetDword(u"Resolution", model.resolution) &&
         key.SetDword(u"Max Copies", static_cast<DWORD>(model.maxCopies)) &&
         key.SetDword(u"Duplex", model.duplex ? 1 : 0) && key.SetMultiString(u"Bins", bins) &&
         key.SetDword(u"TrueType", model.trueType) && key.SetBinary(u"Margins", margins) &&
         key.SetBinary(u"Escapes", escapes) && key.SetDword(u"Default Paper", static_cast<DWORD>(model.defaultPaper)));
}

// Appends to the model's bins, so the caller passes a model whose list is empty. An empty string
// ends the list, as does reaching kMaxDriverBins.
void ReadBins(RegistryKey& key, DriverModel* model) {
  Text list = key.MultiString(u"Bins");
  size_t start = 0;
  while (start < list.size() && list[start] && model->bins.size() < kMaxDriverBins) {
    size_t end = list.find(u'\0', start);
    Text entry = list.substr(start, end - start);
    // Moves on before the entry is checked, so that the continue below skips a bad entry instead
    // of reading it again.
    start = end + 1;
    size_t space = entry.find(u' ');
    DWORD id = 0;
    // One to five digits must precede the space. That bounds the id at 99999, which cannot
    // overflow the DWORD before the 0xFFFF check.
    bool digits = space != 0 && space != Text::npos && space <= 5;
    for (size_t i = 0; digits && i < space; ++i) {
      digits = entry[i] >= u'0' && entry[i] <= u'9';
      id = id * 10 + (entry[i] - u'0');
    }
    if (!digits || id == 0 || id > 0xFFFF) continue;
    model->bins.push_back({static_cast<WORD>(id), entry.substr(space + 1, 24)});
  }
}

// Expects a freshly reset model: rejected margins or escapes are left as they are, not set to
// defaults here.
void ReadModel(RegistryKey& key, DriverModel* model) {
  DriverModel defaults;
  DWORD extra = key.Dword(u"Private Size", 0);
  model->privateSize = static_cast<WORD>(extra <= kMaxDriverExtra ? extra : 0);
  model->fields = key.Dword(u"Device Fields", defaults.fields);
  DWORD resolution = key.Dword(u"Resolution", defaults.resolution);
  model->resolution = static_cast<WORD>(resolution >= 1 && resolution <= kMaxResolution ? resolution : 300);
  DWORD copies = key.Dword(u"Max Copies", 1);
  model->maxCopies = static_cast<SHORT>(copies >= 1 && copies <= kMaxCopies ? copies : 1);
  model->duplex = key.Dword(u"Duplex", 0) != 0;
  ReadBins(key, model);
  model->trueType = key.Dword(u"TrueType", defaults.trueType);
  std::vector<BYTE> margins = key.Binary(u"Margins");
  if (margins.size() == sizeof model->margins) {
    // The margins are checked in a local copy and taken all or none: one value out of range keeps
    // all four defaults.
    LONG values[4];
    std::memcpy(values, margins.data(), sizeof values);
    if (std::all_of(values, values + 4, [](LONG v) { return v >= 0 && v <= kMaxMargin; })) {
      std::copy(values, values + 4, model->margins);
    }
  }
  std::vector<BYTE> escapes = key.Binary(u"Escapes");
  if (escapes.size() % sizeof(DWORD) == 0 && escapes.size() / sizeof(DWORD) <= kMaxEscapes) {
    model->escapes.resize(escapes.size() / sizeof(DWORD));
    if (!escapes.empty()) std::memcpy(model->escapes.data(), escapes.data(), escapes.size());
  }
  DWORD paper = key.Dword(u"Default Paper", DMPAPER_LETTER);
  LONG width = 0, height = 0;
  model->defaultPaper = static_cast<SHORT>(GetFormSize(static_cast<int>(paper), &width, &height) ? paper : 1);
}

}  // namespace

BOOL SetDriverModel(LPCWSTR driver, const DriverModel& model) {
  // Rights are checked first, so a caller without them gets ERROR_ACCESS_DENIED whether or not the
  // driver exists.
  if (!spooler::IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  Text path = spooler::DriverKeyPath(spooler::MachineEnvironment(), spooler::ToText(driver));
  RegistryKey key;
  if (path.empty() || !key.OpenForWrite(HKEY_LOCAL_MACHINE, path)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  WriteModel(key, model);
  return TRUE;
}

bool GetDriverModel(const std::u16string& driver, DriverModel* model) {
  Text path = spooler::DriverKeyPath(spooler::MachineEnvironment(), driver);
  RegistryKey key;
  // A failure here leaves the caller's model untouched; it is reset only once the key is open.
  if (path.empty() || !key.Open(HKEY_LOCAL_MACHINE, path)) return false;
  *model = DriverModel();
  ReadModel(key, model);
  return true;
}

bool GetPrinterModel(const std::u16string& printer, DriverModel* model) {
  spooler::PrinterRecord record;
  return spooler::ReadPrinter(printer, &record) && GetDriverModel(record.driver, model);
}

PageGeometry ComputePageGeometry(const DriverModel& model, const DEVMODEW* devMode) {
  // Keeps only the bits that both the DEVMODE and the driver have. With a null devMode no bit is
  // left, so the tests of fields below also guard each use of the pointer.
  DWORD fields = devMode ? devMode->dmFields & model.fields : 0;
  PageGeometry page;
  page.dpiX = page.dpiY = model.resolution;
  // A negative dmPrintQuality names a quality such as draft, not a resolution, so the driver's own
  // resolution stays.
  if ((fields & DM_PRINTQUALITY) && devMode->dmPrintQuality > 0) page.dpiX = page.dpiY = devMode->dmPrintQuality;
  // Must follow the print quality, which sets both axes: quality 600 with dmYResolution 300 gives
  // 600 by 300.
  if ((fields & DM_YRESOLUTION) && devMode->dmYResolution > 0) page.dpiY = devMode->dmYResolution;
  LONG width = 0, height = 0;  // thousandths of a millimetre
  (void)GetFormSize(model.defaultPaper, &width, &height);
  // An explicit size wins over the paper id, but only with both bits and two positive lengths;
  // otherwise the id is tried. Tenths of a millimetre times 100 give the forms' unit, so 2100
  // becomes 210000.
  if ((fields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH) && devMode->dmPaperWidth > 0 &&
      devMode->dmPaperLength > 0) {
    width = devMode->dmPaperWidth * 100L;
    height = devMode->dmPaperLength * 100L;
  } else if (fields & DM_PAPERSIZE) {
    // Separate variables keep the default paper's size when the id has no form.
    LONG formWidth = 0, formHeight = 0;
    if (GetFormSize(devMode->dmPaperSize, &formWidth, &formHeight)) {
      width = formWidth;
      height = formHeight;
    }
  }
  LONG left = model.margins[0], top = model.margins[1], right = model.margins[2], bottom = model.margins[3];
  if ((fields & DM_ORIENTATION) && devMode->dmOrientation == DMORIENT_LANDSCAPE) {
    // The sheet turns a quarter to the left: its right edge becomes the top.
    std::swap(width, height);
    // Each margin moves with its edge, so left, top, right, bottom of 100, 200, 300, 400 become
    // 200, 300, 400, 100. The old left is saved because the next line overwrites it.
    LONG oldLeft = left;
    left = top;
    top = right;
    right = bottom;
    bottom = oldLeft;
  }
  // An inch is 25400 thousandths of a millimetre: a width of 215900 at 300 dpi gives 2550 pixels.
  // The resolutions are not swapped for landscape; dpiX applies to the turned width.
  page.physicalWidth = MulDiv(width, page.dpiX, 25400);
  page.physicalHeight = MulDiv(height, page.dpiY, 25400);
  // Margins are in thousandths of an inch, hence the other divisor: 250 at 300 dpi gives 75
  // pixels.
  page.offsetX = MulDiv(left, page.dpiX, 1000);
  page.offsetY = MulDiv(top, page.dpiY, 1000);
  // Two margins of up to ten inches can exceed the sheet, so the result stops at 0. With the
  // numbers above, 2550 - 75 - 75 leaves 2400.
  page.printableWidth = std::max(0, page.physicalWidth - page.offsetX - MulDiv(right, page.dpiX, 1000));
  page.printableHeight = std::max(0, page.physicalHeight - page.offsetY - MulDiv(bottom, page.dpiY, 1000));
  return page;
}

// --- Test hooks -----------------------------------------------------------------

namespace {

struct TestState {
  // Guards all the fields below. It is not recursive, so ResetSpoolerTestState must not be called
  // while it is held.
  std::mutex mutex;
  int counts[static_cast<int>(SpoolerCall::Count)] = {};
  int growths = 0;
  DWORD error = 0;
  int resetFailures = 0;
};

// Creates the state on first use and registers the reset with it, once. The object is never
// deleted, so it stays usable while other statics are destroyed at exit.
TestState& State() {
  static TestState* state = [] {
    auto* created = new TestState;
    OnMachineChanged([] { ResetSpoolerTestState(); });
    return created;
  }();
  return *state;
}

}  // namespace

// The call must be a real one, not Count, which is the size of the array.
int SpoolerCallCount(SpoolerCall call) {
  std::lock_guard lock(State().mutex);
  return State().counts[static_cast<int>(call)];
}

// Replaces what an earlier call left pending and does not add to it; two zeros cancel it.
void InjectGetPrinterFault(int growths, DWORD error) {
  std::lock_guard lock(State().mutex);
  State().growths = growths;
  State().error = error;
}

void InjectResetDcFailures(int count) {
  std::lock_guard lock(State().mutex);
  State().resetFailures = count;
}

void ResetSpoolerTestState() {
  TestState& state = State();
  std::lock_guard lock(state.mutex);
  std::fill(std::begin(state.counts), std::end(state.counts), 0);
  state.growths = 0;
  state.error = 0;
  state.resetFailures = 0;
}

namespace spooler {

void CountCall(SpoolerCall call) {
  std::lock_guard lock(State().mutex);
  ++State().counts[static_cast<int>(call)];
}

// Uses up one injected fault per call, growths before the error. After growths 2 and error 5, two
// calls return ERROR_INSUFFICIENT_BUFFER with grow set, the third returns 5 and the fourth 0,
// meaning no fault.
DWORD TakeGetPrinterFault(bool* grow) {
  std::lock_guard lock(State().mutex);
  *grow = false;
  if (State().growths > 0) {
    --State().growths;
    *grow = true;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  DWORD error = State().error;
  // Cleared as it is taken, so the error strikes one call only.
  State().error = 0;
  return error;
}

bool TakeResetDcFailure() {
  // The test and the decrement share one lock, so two threads cannot both take the last failure.
  std::lock_guard lock(State().mutex);
  if (State().resetFailures <= 0) return false;
  --State().resetFailures;
  return true;
}

}  // namespace spooler
}  // namespace platform
