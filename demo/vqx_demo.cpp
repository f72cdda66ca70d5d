// The demo behind `make demo`, in two steps, in a machine of its own under
// a temporary folder.
//
// First the product's main road, with real processes: a small program
// prints a sample document through the GDI stand-in on the virtual printer,
// whose engine loads the printer's driver module (vqxgraf1) and lets it
// record the job; the driver starts the session's dispatcher program, which
// hands the finished job to the viewer library, which saves it as a PDF
// file in a folder the demo names (the printer's output action "save").
//
// Then a sample job recorded with the spool-file builder of the tests, read
// back by the spool-file reader and shown: the job's names, its pages and
// their sizes, every record, the operations the page player hands a back
// end for the first page, then a page edit that rewrites the trailer and a
// collection of two jobs; finally a job with every kind of content is
// converted to a PDF file, which is kept, and opened through the reader
// library (loaded by name, as other modules load it) to draw each page
// into a PNG picture beside the PDF file.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/converter/CPdfConverter.h"
#include "platform/base/machine.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/spooler/winspool.h"
#include "reader/file/CCollectionFile.h"
#include "reader/file/CVqFile.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/OwnedGdi.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"
#include "support/system/CDll.h"
#include "support/system/OwnedHandles.h"
#include "testing/CRecordingPlayer.h"
#include "testing/CollectionBuilder.h"
#include "testing/JpegBuilder.h"
#include "testing/ProductModules.h"
#include "testing/SampleDocument.h"
#include "testing/ShowcaseJob.h"
#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"

namespace {

using fixtures::Bytes;

// clang-format off
const char* const kOpcodeNames[] = {
    "OpEndData", "OpVersion", "OpStartDoc", "OpEndDoc", nullptr,
    "OpStartPage", "OpEndPage", "OpBrush", "OpEmbeddedFontOld", "OpFont",
    "OpClipReset", "OpClipPath", "OpClipRects", "OpDrawStateShort", "OpFillRect",
    "OpStrokePath", "OpFillPath", "OpStrokeFillPath", "OpDib", "OpTextState",
    "OpText", "OpToc", "OpOpaqueString", "OpJobName", "OpModuleName",
    "OpAppDataOld", "OpShape", "OpDeviceBitmap", "OpEmbeddedFont", "OpPrintToFile",
    "OpTextEx", "OpJpeg", "OpFixups", "OpClipPathEx", "OpStrokePathEx",
    "OpFillPathEx", "OpStrokeFillPathEx", nullptr, "OpTrailerEnd", "OpDrawState",
    "OpEmbFaceNames", "OpSaveClip", "OpRestoreClip", "OpAppData", "OpStartPageEx",
    "OpStringTable"};
// clang-format on

std::string OpcodeName(BYTE opcode) {
  const size_t count = sizeof kOpcodeNames / sizeof kOpcodeNames[0];
  if (opcode < count && kOpcodeNames[opcode]) return kOpcodeNames[opcode];
  return "(unassigned " + std::to_string(opcode) + ")";
}

std::string PaperName(short id) {
  switch (id) {
    case 1:
      return "Letter";
    case 5:
      return "Legal";
    case 9:
      return "A4";
    case 11:
      return "A5";
    default:
      return id >= 256 ? "custom" : "paper " + std::to_string(id);
  }
}

// A heading and a few lines of text, a rule, a filled band and a small
// picture, as an application would print them.
void WriteLetterPage(fixtures::SpoolBuilder& b, uint32_t brush, uint32_t font, const fixtures::PageSetup& page,
                     const char16_t* heading) {
  std::vector<std::u16string> lines = {heading};
  lines.resize(6, u"The quick brown fox jumps over the lazy dog, line by line.");
  Bytes bits(32 * 32 * 3);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7 % 251);
  fixtures::WriteTextPage(b, page, brush, font, lines, fixtures::PackedDib(32, 32, 24, {}, bits));
}

Bytes SampleJob(const std::string& name) {
  fixtures::JobOptions options;
  options.compress = true;
  fixtures::SpoolBuilder b(options);
  b.StartDoc();
  const uint32_t brush = b.Brush(0, 0x00C08040);
  const uint32_t font = b.Font(fixtures::FontRecord());
  WriteLetterPage(b, brush, font, fixtures::PageSetup(), u"Quarterly report");
  fixtures::PageSetup a4;
  a4.paperId = 9;
  a4.orientation = 2;
  a4.paperWidth = 3508;
  a4.paperLength = 2480;
  a4.pageRect = fixtures::Rect16{50, 50, 3458, 2430};
  WriteLetterPage(b, brush, font, a4, u"Figures, landscape");
  WriteLetterPage(b, brush, font, fixtures::PageSetup(), u"Appendix");
  b.EndDoc();
  fixtures::TrailerContents trailer;
  trailer.jobName = name;
  trailer.moduleName = "WINWORD";
  trailer.embFaceNames = {{{"~VQX1A2B", "DejaVu Sans"}}};
  return b.Finish(trailer);
}

// What a back end receives when the player plays the first page: one line
// per operation, with its arguments in spool units.
bool ShowPlayedPage(const char* path) {
  vqxtest::CRecordingPlayer player;
  if (!player.Open(path, 0, 0, nullptr)) return false;
  player.log.clear();  // what opening played: the trailer
  const int played = player.PlayRecords(PlayModePage, 0);
  std::printf("Page 1, played: the operations a back end receives\n");
  for (const std::string& line : player.log) {
    if (line == "ResetDrawState") continue;
    // Text runs list every character and advance: the start is enough here.
    const size_t kShown = 110;
    std::printf("  %s%s\n", line.substr(0, kShown).c_str(), line.size() > kShown ? " ..." : "");
  }
  return played != 0;
}

bool WriteMachineFile(const char* path, const Bytes& bytes) {
  const OwnedFileHandle file(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

void ShowPages(CVqFile& file) {
  const WORD dpi = file.GetResolution();
  std::printf("Pages: %d, %d of them not deleted; %u dpi\n", file.GetNumPages(1), file.GetNumPages(0), dpi);
  for (int page = 0; page < file.GetNumPages(1); ++page) {
    short id = 0;
    int size[2] = {};
    file.GetPaperSize(page, &id, size);
    RECT printable;
    file.GetPageRect(page, &printable);
    std::printf("  page %d: %-7s %-9s %5d x %-5d px (%.2f x %.2f in), printable (%ld,%ld)-(%ld,%ld)%s%s\n", page + 1,
                PaperName(id).c_str(), file.GetOrientation(page) == 2 ? "landscape" : "portrait", size[0], size[1],
                dpi ? size[0] / double(dpi) : 0.0, dpi ? size[1] / double(dpi) : 0.0, long{printable.left},
                long{printable.top}, long{printable.right}, long{printable.bottom},
                file.IsBlankPage(page) ? ", blank" : "", file.IsDeletedPage(page) ? ", deleted" : "");
  }
}

// Calls `visit` for every record of the file, in file order.
void ForEachRecord(CVqFile& file, const std::function<void(const RecordDescriptor&)>& visit) {
  const DWORD size = file.GetFileSize();
  if (!file.Seek(4, FILE_BEGIN)) return;
  RecordDescriptor record{};
  DWORD at = 4;
  while (at < size && file.ReadRecordHeader(&record, ReadWholeRecord)) {
    visit(record);
    at = record.bodyOffset + record.storedLength;
  }
}

void ShowRecords(CVqFile& file) {
  std::printf("Records, as the reader reads them (a compressed body shows its stored and inflated size):\n");
  std::printf("  %8s  %-18s %8s %8s\n", "offset", "opcode", "stored", "body");
  ForEachRecord(file, [](const RecordDescriptor& record) {
    std::printf("  %8lu  %-18s %8lu %8lu%s\n", static_cast<unsigned long>(record.headerOffset),
                OpcodeName(record.opcode).c_str(), static_cast<unsigned long>(record.storedLength),
                static_cast<unsigned long>(record.consumed), record.codec ? "  (deflated)" : "");
  });
}

// The TrueType file the sample job embeds: a font of the Debian package the
// demo's dependencies install.
constexpr char kEmbeddedFontFile[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

Bytes ReadHostFile(const char* path) {
  Bytes bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

// The reader library's functions the demo draws pages with.
struct ReaderFunctions {
  decltype(&VqOpenFile) open = nullptr;
  decltype(&VqGetNumPages) numPages = nullptr;
  decltype(&VqGetPaperRect) paperRect = nullptr;
  decltype(&VqDrawPage) drawPage = nullptr;
  decltype(&VqCloseFile) close = nullptr;

  bool Bind(const CDll& library) {
    open = reinterpret_cast<decltype(open)>(library.GetProcAddress("VqOpenFile"));
    numPages = reinterpret_cast<decltype(numPages)>(library.GetProcAddress("VqGetNumPages"));
    paperRect = reinterpret_cast<decltype(paperRect)>(library.GetProcAddress("VqGetPaperRect"));
    drawPage = reinterpret_cast<decltype(drawPage)>(library.GetProcAddress("VqDrawPage"));
    close = reinterpret_cast<decltype(close)>(library.GetProcAddress("VqCloseFile"));
    return open && numPages && paperRect && drawPage && close;
  }
};

// Draws the page, scaled by `divisor`, onto a white 32-bit DIB section and
// writes it to `output` (a host path).
bool WritePagePicture(const ReaderFunctions& reader, HVQFILE job, int page, int divisor, const std::string& output) {
  RECT paper{};
  reader.paperRect(job, page, &paper);
  const RECT target{0, 0, paper.right / divisor, paper.bottom / divisor};
  if (target.right <= 0 || target.bottom <= 0) return false;
  const OwnedDC dc(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, target.right, -target.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const OwnedBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const SelectedObject selected(dc.get(), bitmap.get());
  FillRect(dc.get(), &target, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return bitmap && reader.drawPage(job, static_cast<UINT>(page), dc.get(), &target, 1, 0, nullptr) &&
         WriteBitmapPng(bitmap.get(), output.c_str());
}

// Opens the job through the reader library and writes its pages as
// <pdf name>-page<n>.png beside the PDF file.
bool DrawThroughReaderLibrary(const char* jobPath, const std::string& pdfOutput) {
  CDll library(kNtFileNames.ReaderLibrary);
  ReaderFunctions reader;
  if (!library.GetHandle() || !reader.Bind(library)) return false;
  HVQFILE job = reader.open(jobPath, 0, 0);
  if (!job) return false;
  std::printf("\nThe same job opened through the reader library (%s), each page drawn at 100 dpi:\n",
              library.GetPath());
  const std::string stem = pdfOutput.substr(0, pdfOutput.rfind('.'));
  bool drawn = true;
  for (int page = 0; drawn && page < reader.numPages(job, 1); ++page) {
    const std::string picture = stem + "-page" + std::to_string(page + 1) + ".png";
    drawn = WritePagePicture(reader, job, page, 3, picture);
    if (drawn) std::printf("  %s\n", picture.c_str());
  }
  reader.close(job);
  return drawn;
}

// The machine's path of a host path: drive Z: is the host's root.
std::string MachinePathOf(const std::string& hostPath) {
  std::string path = "Z:" + hostPath;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// The sample job with every kind of content, converted into `output` (a
// host path outside the demo's machine, so that it stays).
bool ConvertSampleJob(const std::string& output) {
  const Bytes font = ReadHostFile(kEmbeddedFontFile);
  if (font.empty()) {
    std::fprintf(stderr, "%s cannot be read\n", kEmbeddedFontFile);
    return false;
  }
  const std::string jpegText = vqxtest::EncodeJpeg(96, 64, vqxtest::JpegKind::Colour, [](int x, int y) {
    return static_cast<unsigned>(((x * 255 / 95) << 16) | ((y * 255 / 63) << 8) | 0x80);
  });
  const char* path = "C:\\Jobs\\showcase.spl";
  if (!WriteMachineFile(path,
                        fixtures::ShowcaseJob("Vellumpage sample", font, Bytes(jpegText.begin(), jpegText.end())))) {
    return false;
  }
  const std::string target = MachinePathOf(output);
  CConversionOptions options;
  options.Title = "Vellumpage sample";
  options.HeadingLevelCount = 1;
  LOGFONTA heading = {};
  heading.lfHeight = 160;
  heading.lfWeight = 700;
  std::strcpy(heading.lfFaceName, "DejaVu Sans Mono");
  options.HeadingFormats[0] = HeadingFormatFromLogFont(heading);
  CPdfConverter converter;
  if (!converter.ConvertFile(path, target.c_str(), nullptr, options, nullptr)) return false;
  std::printf(
      "\nThe job with every kind of content (text in two fonts, one embedded in the job, paths,\n"
      "a clip, a bitmap and a JPEG), converted to PDF with its headings as bookmarks:\n  %s\n",
      output.c_str());
  return DrawThroughReaderLibrary(path, output);
}

// The virtual printer as the product's set-up installs it: the printer
// "Vellum PDF" on the driver whose graphics module is vqxgraf1 (found
// beside the program, where the build puts it).
constexpr char16_t kPrinterName[] = u"Vellum PDF";

// How long the demo waits for the viewer's PDF file: the dispatcher's start
// and the conversion take a second or two.
constexpr DWORD kPdfWait = 60000;

bool InstallVirtualPrinter() {
  std::u16string driverName = u"Vellum PDF Driver", module = u"vqxgraf1.dll", printerName = kPrinterName,
                 port = u"VQX1:", monitorName = u"Vellumpage Port", monitorModule = u"vqxmon1.dll";
  // The product's port, whose monitor the spooler loads.
  MONITOR_INFO_2W monitor{monitorName.data(), nullptr, monitorModule.data()};
  if (!AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) return false;
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = driverName.data();
  driver.pDriverPath = module.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) return false;
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = printerName.data();
  printer.pDriverName = driverName.data();
  printer.pPortName = port.data();
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  if (handle == nullptr) return false;
  ClosePrinter(handle);
  return true;
}

// Prints the sample document as an application does; the drawing's result,
// with `drawn` false when the document could not be printed.
fixtures::SampleDrawing PrintSampleDocument(const char16_t* title) {
  fixtures::SampleDrawing drawing;
  const OwnedDC dc(CreateDCW(u"WINSPOOL", kPrinterName, nullptr, nullptr));
  if (!dc) return drawing;
  DOCINFOW info{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
  if (StartDocW(dc.get(), &info) > 0 && StartPage(dc.get()) > 0) {
    drawing = fixtures::DrawSampleDocument(dc.get(), true);
    drawing.drawn = EndPage(dc.get()) > 0 && EndDoc(dc.get()) > 0 && drawing.drawn;
  }
  return drawing;
}

// The product's main road, with real processes: the sample document printed
// on the virtual printer; the driver starts the session's dispatcher, which
// hands the job to the viewer library, which converts it into `output` (a
// host path outside the demo's machine, so that it stays).
bool PrintThroughTheDispatcher(const std::string& output) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(output).parent_path(), error);
  std::filesystem::remove(output, error);
  if (!InstallVirtualPrinter() || !vqxtest::InstallProductModules(vqxtest::ProgramFolder()) ||
      !vqxtest::ChooseDirectSave("Vellum PDF", MachinePathOf(output).c_str()) ||
      fixtures::AddSampleEmbeddedFont() == 0) {
    return false;
  }
  const fixtures::SampleDrawing drawing = PrintSampleDocument(u"Vellumpage sample document");
  fixtures::RemoveSampleEmbeddedFont();
  const bool saved = drawing.drawn && vqxtest::WaitForWholePdf(output, kPdfWait);
  const bool stopped = vqxtest::StopInstalledDispatcher();
  if (!drawing.drawn) {
    std::fprintf(stderr, "The sample document could not be printed on \"Vellum PDF\".\n");
    return false;
  }
  if (!saved) {
    std::fprintf(stderr, "No PDF file came from the viewer within %lu s.\n",
                 static_cast<unsigned long>(kPdfWait / 1000));
    return false;
  }
  std::printf(
      "Printed on \"Vellum PDF\"; the dispatcher handed the job to the viewer library, which saved it as\n  %s\n",
      output.c_str());
  if (drawing.pictureResult <= 0) {
    std::printf(
        "  The picture (StretchDIBits) is not in the job: the driver refused it (StretchDIBits gave %d,\n"
        "  last error %lu); the rest of the document is.\n",
        drawing.pictureResult, static_cast<unsigned long>(drawing.pictureError));
  }
  if (!stopped) std::fprintf(stderr, "The dispatcher could not be stopped.\n");
  return stopped;
}

int Run(const std::string& pdfOutput) {
  const char* path = "C:\\Jobs\\sample.spl";
  // The demo's machine is new: the folder is made here, and writing the job
  // below reports any failure.
  (void)CreateDirectoryA("C:\\Jobs", nullptr);
  const Bytes job = SampleJob("Quarterly report");
  if (!WriteMachineFile(path, job)) return 1;

  CVqFile file(FALSE, FALSE);
  if (!file.Open(path, 0, 0, nullptr)) return 1;
  std::printf("Job file %s: %lu bytes, format %lu, driver %u, %s strings\n", path,
              static_cast<unsigned long>(file.GetFileSize()), static_cast<unsigned long>(file.GetFileVersion()),
              file.GetDriverVersion(), file.IsUnicode() ? "UTF-16" : "8-bit");
  std::printf("Job name \"%s\", printed by %s on %s\n\n", file.GetJobName(), file.GetModuleName(),
              file.GetComputerName());
  ShowPages(file);
  std::printf("\n");
  ShowRecords(file);
  file.Close();
  std::printf("\n");
  if (!ShowPlayedPage(path)) return 1;

  std::printf(
      "\nEditing: page 2 deleted, a blank page inserted at the end, the job renamed;\n"
      "the trailer is rewritten in place and the file read again:\n");
  if (!file.Open(path, 1, 0, nullptr) || !file.DeletePage(1) || !file.InsertPage(99) ||
      !file.SetJobName("Quarterly report (edited)")) {
    return 1;
  }
  file.Close();
  if (!file.Open(path, 0, 0, nullptr)) return 1;
  std::printf("Job name \"%s\", %lu bytes\n", file.GetJobName(), static_cast<unsigned long>(file.GetFileSize()));
  ShowPages(file);
  file.Close();

  std::printf("\nA collection of two jobs (the second one deflated):\n");
  const char* collectionPath = "C:\\Jobs\\two.vqc";
  if (!WriteMachineFile(collectionPath, fixtures::BuildCollection(
                                            2, {{SampleJob("First job"), 0, {}}, {SampleJob("Second job"), 2, {}}}))) {
    return 1;
  }
  DWORD count = 0;
  if (!file.Open(collectionPath, 0, 0, &count)) return 1;
  CCollectionFile collection;
  if (!collection.Attach(&file)) return 1;
  for (DWORD i = 0; i < count; ++i) {
    if (!collection.OpenEntry(i, 0, 1)) return 1;
    std::printf("  member %lu: \"%s\", %d pages\n", static_cast<unsigned long>(i), file.GetJobName(),
                file.GetNumPages(1));
    file.Close();
  }
  return ConvertSampleJob(pdfOutput) ? 0 : 1;
}

}  // namespace

int main() {
  char folder[] = "/tmp/vqx-demo-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  // A machine of its own: nothing of the user's machine root is touched.
  platform::SetMachineRoot(folder);
  // Like every module of the system: the product's names and texts come
  // from the resource library beside the program.
  if (!InitProductInfo(GetModuleHandle(nullptr))) {
    std::fprintf(stderr, "The demo cannot start without its resource library (vqxr132.so beside it).\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::printf(
      "Vellumpage demo: a sample document printed through the GDI stand-in on the virtual printer and\n"
      "converted to PDF; then a built-in sample job read, edited and converted\n"
      "(machine root %s, removed afterwards)\n\n",
      folder);
  std::printf(
      "1. A small program prints a sample document on the virtual printer \"Vellum PDF\": the GDI stand-in's\n"
      "   engine loads the printer's driver module vqxgraf1, which records the job and starts the session's\n"
      "   dispatcher program; the dispatcher hands the job to the viewer library, which saves it as PDF.\n");
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  int result = PrintThroughTheDispatcher((temporary / "vqx-demo-pdf" / "vqx-demo-printed.pdf").string()) ? 0 : 1;
  if (result == 0) {
    std::printf("\n2. A built-in sample job recorded with the spool-file builder, read by the spool-file reader\n\n");
    result = Run((temporary / "vqx-demo-sample.pdf").string());
  }
  FreeResourceLibrary();
  std::filesystem::remove_all(folder);
  if (result != 0) std::fprintf(stderr, "The demo failed (run with VQX_MESSAGEBOX=console to see why).\n");
  return result;
}
