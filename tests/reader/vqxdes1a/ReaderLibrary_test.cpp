// The reader library as its callers use it: loaded by name at run time
// (this program does not link it), its functions bound by name, and the
// sample job opened, drawn, edited and closed through them. Pictures go to
// build/test-pictures/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/base/ProductInfo.h"
#include "support/system/CDll.h"
#include "support/system/files/TemporaryFonts.h"
#include "testing/CollectionBuilder.h"
#include "testing/JpegBuilder.h"
#include "testing/ShowcaseJob.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/reader/vqxdes1a/ReaderFunctions.h"

namespace {

using fixtures::Bytes;

// Drives the reader library through function pointers looked up by name, with spool files written
// into the test's machine. The fixture loads the library, binds the pointers and then empties the
// message box log, so what Reports() returns later comes from the test itself. A test writes a job
// with PutJob, opens it to get a handle, passes that handle to the bound functions and closes it.
// Edits are proved by closing the job and opening the same path again, so that the values come
// from the file and not from memory.
constexpr char kMonoFont[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
constexpr COLORREF kWhite = 0xFFFFFF;
// The drawing test looks for this exact value in the middle of the band, so it must change
// together with the showcase job's first fill.
constexpr COLORREF kBandColour = 0xE0C080;  // the showcase job's first fill
constexpr int kLetterWidth = 2550;          // US Letter at 300 dpi
constexpr int kLetterLength = 3300;
// The product's default paper (A4), which the library's start reads from
// the resource library.
constexpr short kDefaultPaperId = 9;

// Each test gets a fresh fixture object, so the library is loaded and bound again for every test
// and no handle or pointer carries over in the fixture.
class ReaderLibraryTest : public vqxtest::MachineTest {
 protected:
  // The order matters: names can be looked up only in a loaded module, and the log is emptied last
  // so that boxes shown while loading do not count in Reports(). A failed ASSERT here makes gtest
  // skip the test body, so no test runs with null function pointers.
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(dll_.Load(kNtFileNames.ReaderLibrary, true)) << GetLastError();
    // BindReader counts the names it found, so equality needs both a complete library and a
    // complete VQ_FUNCTIONS list. An export added to the count but not to the list fails here.
    ASSERT_EQ(BindReader(dll_, vq), kVqExportCount) << "every export is bound by its declaration";
    platform::ClearMessageBoxLog();
  }

  // Writes the job as a file of the machine; its Windows path.
  std::string PutJob(const Bytes& bytes, const std::string& path = "C:\\job.spl") {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the path is returned and the library opens it. Binary mode keeps the bytes as they
    // are.
    std::ofstream(HostPath(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Builds the job from a font of the host and a small generated picture. The font check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value; without the font the
  // test is marked failed but goes on with an empty one.
  static Bytes Showcase(const std::string& name = "Showcase") {
    std::ifstream in(kMonoFont, std::ios::binary);
    const Bytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(font.empty()) << kMonoFont;
    // The picture is split into two flat colours at x = 48, half of its width of 96.
    const std::string jpeg = vqxtest::EncodeJpeg(96, 64, vqxtest::JpegKind::Colour,
                                                 [](int x, int) { return x < 48 ? 0xFF0000u : 0x0000FFu; });
    return fixtures::ShowcaseJob(name, font, Bytes(jpeg.begin(), jpeg.end()));
  }

  // The texts of the message boxes shown so far, one per line.
  static std::string Reports() {
    // An empty result means that no box was shown, since even a box without text adds its newline.
    // Tests compare with "" to prove silence and print the result when an open or a drawing fails.
    std::string texts;
    for (const auto& box : platform::MessageBoxLog()) texts += box.text + "\n";
    return texts;
  }

  // The pointers in vq lead into the module held here, so none of them may be called once
  // dll_.Free() has run.
  CDll dll_;
  Reader vq;
};

// Checks the export table from both sides: every listed name and ordinal leads to the same
// address, and names that belong to the library's inner parts are not found.
TEST_F(ReaderLibraryTest, EveryExportIsFoundByItsNameAndNothingElseOfTheLibrary) {
  for (const VqxOrdinalExport& e : kVqExports) {
    const FARPROC byName = dll_.GetProcAddress(e.name);
    EXPECT_NE(byName, nullptr) << e.name;
    // Callers may bind by number as well as by name, so an ordinal that moved to another function
    // would break them without any lookup failing. Comparing the addresses catches that.
    EXPECT_EQ(dll_.GetProcAddress(e.ordinal), byName) << e.ordinal << " " << e.name;
  }
  // The ordinals follow the names' alphabetical order.
  for (int i = 1; i < kVqExportCount; ++i) EXPECT_LT(std::strcmp(kVqExports[i - 1].name, kVqExports[i].name), 0);
  EXPECT_NE(dll_.GetProcAddress(kVqDllMainOrdinal), nullptr);
  EXPECT_EQ(dll_.GetProcAddress(kVqDllMainOrdinal), dll_.GetProcAddress("DllMain"));
  // Adding 1 gives an int, and WORD{...} turns it back into the type of an ordinal. The braces
  // refuse to compile if the constant no longer fits.
  EXPECT_EQ(dll_.GetProcAddress(WORD{kVqDllMainOrdinal + 1}), nullptr);
  // The static libraries the library is made of stay inside it.
  for (const char* hidden : {"vqxModuleFillsCodecRegistry", "_Z17ShowInternalErrorPKc", "_ZN6CVqFileD2Ev"}) {
    // One plain C name and two mangled C++ names are tried, so both kinds of symbol are covered.
    EXPECT_EQ(dll_.GetProcAddress(hidden), nullptr) << hidden;
  }
}

// Every function with a null handle: its neutral value, and nothing written
// but what it always writes.
TEST_F(ReaderLibraryTest, NullHandleGivesEachFunctionsNeutralValue) {
  const HVQFILE none = nullptr;
  const RECT dirty{1, 2, 3, 4};
  // Gives the call a rectangle with four non-zero sides. A function that returned without touching
  // its output would leave 1, 2, 3, 4 and fail, so this proves that the rectangle is written.
  const auto emptied = [&](const std::function<void(RECT*)>& call) {
    RECT rect = dirty;
    call(&rect);
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
  };
  // Each entry pairs a name for the failure message with a check to run. The lambdas capture none,
  // dirty and emptied by reference, which is sound because the loop that calls them runs in the
  // same scope.
  const struct {
    const char* name;
    std::function<bool()> neutral;
  } cases[] = {
      {"VqGetFileHandle", [&] { return vq.VqGetFileHandle(none) == nullptr; }},
      {"VqGetFileName", [&] { return std::string(vq.VqGetFileName(none)).empty(); }},
      {"VqGetFileSize", [&] { return vq.VqGetFileSize(none) == 0; }},
      {"VqGetFileVer", [&] { return vq.VqGetFileVer(none) == 0; }},
      {"VqGetDriverVer", [&] { return vq.VqGetDriverVer(none) == 0; }},
      {"VqIsUnicode", [&] { return vq.VqIsUnicode(none) == 0; }},
      {"VqGetComputerName", [&] { return std::string(vq.VqGetComputerName(none)).empty(); }},
      {"VqGetJobName", [&] { return std::string(vq.VqGetJobName(none)).empty(); }},
      {"VqSetJobName", [&] { return vq.VqSetJobName(none, "x") == 0; }},
      {"VqGetModuleName",
       [&] {
         // Only the first byte is cleared: "dirty" becomes an empty string whose second byte is
         // still 'i'. A function that wiped the whole buffer would fail here.
         char buffer[8] = "dirty";
         return vq.VqGetModuleName(none, buffer, sizeof buffer) == 0 && buffer[0] == 0 && buffer[1] == 'i';
       }},
      {"VqGetPrintToFile", [&] { return std::string(vq.VqGetPrintToFile(none)).empty(); }},
      {"VqGetReadWrite", [&] { return vq.VqGetReadWrite(none) == 0; }},
      {"VqSetReadWrite", [&] { return vq.VqSetReadWrite(none, 1) == nullptr; }},
      {"VqGetAppData",
       [&] {
         // Both outputs start with something other than the expected result, a non-null address
         // and the size 7, so the check passes only if the function resets them.
         const BYTE* data = reinterpret_cast<const BYTE*>(&dirty);
         DWORD size = 7;
         return vq.VqGetAppData(none, 1, &data, &size) == 0 && data == nullptr && size == 0;
       }},
      {"VqSetAppData", [&] { return vq.VqSetAppData(none, 1, reinterpret_cast<const BYTE*>("ab"), 2) == 0; }},
      {"VqGetToc", [&] { return vq.VqGetToc(none) == nullptr; }},
      {"VqSetToc", [&] { return vq.VqSetToc(none, nullptr) == nullptr; }},
      {"VqGetNumPages", [&] { return vq.VqGetNumPages(none, 1) == 0 && vq.VqGetNumPages(none, 0) == 0; }},
      {"VqGetOrientation", [&] { return vq.VqGetOrientation(none, 0) == 1; }},
      {"VqGetPageContent", [&] { return emptied([&](RECT* r) { vq.VqGetPageContent(none, 0, r); }); }},
      {"VqGetPageRect", [&] { return emptied([&](RECT* r) { vq.VqGetPageRect(none, 0, r); }); }},
      {"VqGetPaperRect", [&] { return emptied([&](RECT* r) { vq.VqGetPaperRect(none, 0, r); }); }},
      {"VqGetDocContent", [&] { return emptied([&](RECT* r) { vq.VqGetDocContent(none, 1, r); }); }},
      {"VqGetResolution", [&] { return vq.VqGetResolution(none) == 0; }},
      {"VqIsBlankPage", [&] { return vq.VqIsBlankPage(none, 0) == 0; }},
      {"VqIsDeletedPage", [&] { return vq.VqIsDeletedPage(none, 0) == 0; }},
      {"VqIsFileDeleted", [&] { return vq.VqIsFileDeleted(none) == 0; }},
      {"VqGetNumEmbeddedFonts", [&] { return vq.VqGetNumEmbeddedFonts(none) == 0; }},
      {"VqDeletePage", [&] { return vq.VqDeletePage(none, 0) == 0; }},
      {"VqUndeletePage", [&] { return vq.VqUndeletePage(none, 0) == 0; }},
      {"VqDeleteAllPages", [&] { return vq.VqDeleteAllPages(none) == 0; }},
      {"VqUndeleteAllPages", [&] { return vq.VqUndeleteAllPages(none) == 0; }},
      {"VqInsertPage", [&] { return vq.VqInsertPage(none, 0) == 0; }},
      {"VqDrawPage",
       [&] {
         // The cache handle is a made-up value that must come back unchanged, and the pixel must
         // still be white. Together they show that a refused drawing touches neither the canvas
         // nor the caller's cache.
         vqxtest::Canvas canvas(8, 8);
         const RECT target{0, 0, 8, 8};
         HBITMAP cache = reinterpret_cast<HBITMAP>(0x10);
         return vq.VqDrawPage(none, 0, canvas.dc(), &target, 1, 0, &cache) == 0 &&
                cache == reinterpret_cast<HBITMAP>(0x10) && canvas.Pixel(3, 3) == kWhite;
       }},
      {"VqScalePage",
       [&] {
         // Both outputs start dirty and must be emptied, even though there is no page to scale.
         const RECT target{0, 0, 100, 100};
         RECT placement = dirty, device = dirty;
         vq.VqScalePage(none, 0, &target, 1, &placement, &device);
         return placement.right == 0 && placement.left == 0 && device.bottom == 0 && device.top == 0;
       }},
      {"VqParseObjects", [&] { return vq.VqParseObjects(none) == 0; }},
      {"VqSetCallback",
       [&] {
         return vq.VqSetCallback(
                    none, 0, [] {}, 5) == 0;
       }},
      {"VqClearCallback", [&] { return vq.VqClearCallback(none, 0) == 0; }},
      {"VqAntiAlias", [&] { return vq.VqAntiAlias(none, 4) == 0; }},
      {"VqEnablePathEscapes", [&] { return vq.VqEnablePathEscapes(none, 0) == nullptr; }},
      {"VqEnableXorReduction", [&] { return vq.VqEnableXorReduction(none, 0) == nullptr; }},
      {"VqSetColoredTextType", [&] { return vq.VqSetColoredTextType(none, 2) == nullptr; }},
      {"VqSetEmbFontGraphics", [&] { return vq.VqSetEmbFontGraphics(none, 1) == nullptr; }},
      {"VqSetRespaceText", [&] { return vq.VqSetRespaceText(none, 0) == nullptr; }},
      {"VqEnumFonts",
       [&] {
         // Unlike VqGetAppData, this function leaves its output alone without a file: the count
         // stays 7. A caller must set it beforehand or look at the file first.
         UINT count = 7;
         return vq.VqEnumFonts(none, nullptr, &count) == 0 && count == 7;
       }},
      {"VqGetEmbFaceNames", [&] { return vq.VqGetEmbFaceNames(none) == nullptr; }},
      {"VqDetachEmbeddedFonts", [&] { return vq.VqDetachEmbeddedFonts(none) == nullptr; }},
      {"VqDumpEmbFaceNames", [&] { return vq.VqDumpEmbFaceNames(none, nullptr) == 0; }},
      // The paper size of no file is the product's default paper.
      {"VqGetPaperSize",
       [&] {
         // The id must change from -1 to the default paper while both sizes become 0. The second
         // call passes null for both outputs and only has to return.
         short id = -1;
         int size[2] = {5, 6};
         vq.VqGetPaperSize(none, 0, &id, size);
         vq.VqGetPaperSize(none, 0, nullptr, nullptr);
         return id == kDefaultPaperId && size[0] == 0 && size[1] == 0;
       }},
      // The paper-tray functions take no handle: always 0, outputs zeroed.
      {"VqGetPaperTray",
       [&] {
         // The second call passes null outputs, which the function has to accept.
         WORD tray = 7;
         BYTE flag = 9;
         return vq.VqGetPaperTray(3, 4, &tray, &flag) == 0 && tray == 0 && flag == 0 &&
                vq.VqGetPaperTray(0, 0, nullptr, nullptr) == 0;
       }},
      {"VqGetPaperTrayMap", [&] { return vq.VqGetPaperTrayMap(1) == 0; }},
      {"VqCloseFile",
       [&] {
         // There is no result to compare; coming back from the call is the whole check.
         vq.VqCloseFile(none);
         return true;
       }},
  };
  // EXPECT lets the loop go on after a failure, so one run names every function that is wrong.
  for (const auto& c : cases) EXPECT_TRUE(c.neutral()) << c.name;
  EXPECT_EQ(Reports(), "") << "nothing is reported";
}

// Follows one job through its whole life. The steps depend on each other: the drawing installs the
// font that is detached later, and the edits need the read-write open at the start.
TEST_F(ReaderLibraryTest, SampleJobIsReadDrawnEditedAndClosed) {
  const std::string path = PutJob(Showcase("Showcase"));
  // The second argument opens the file for reading and writing, which VqGetReadWrite confirms
  // below. The third would ask for the file to be deleted, so it stays 0 because the path is
  // opened again.
  HVQFILE job = vq.VqOpenFile(path.c_str(), 1, 0);
  ASSERT_NE(job, nullptr) << Reports();
  EXPECT_EQ(std::string(vq.VqGetFileName(job)), path);
  EXPECT_EQ(std::string(vq.VqGetJobName(job)), "Showcase");
  EXPECT_NE(vq.VqGetFileHandle(job), INVALID_HANDLE_VALUE);
  EXPECT_GT(vq.VqGetFileSize(job), 1000u);
  EXPECT_TRUE(vq.VqIsUnicode(job)) << "the sample job's strings are UTF-16";
  EXPECT_EQ(vq.VqGetReadWrite(job), 1);
  // Five bytes hold four characters and the terminating null, so the returned length of 4 does not
  // count the null.
  char module[5];
  EXPECT_EQ(vq.VqGetModuleName(job, module, sizeof module), 4) << "cut to the buffer";
  EXPECT_STREQ(module, "vqx_");

  // The TOC and the pages.
  ASSERT_EQ(vq.VqGetNumPages(job, 1), 2);
  const TocHeader* toc = vq.VqGetToc(job);
  ASSERT_NE(toc, nullptr);
  // The input comes from the job that receives it, so the setter has to cope with a table the job
  // already holds. From here on the returned pointer is the current one, as VqGetToc must confirm.
  const TocHeader* copied = vq.VqSetToc(job, toc);  // its own TOC taken again
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(vq.VqGetToc(job), copied);
  EXPECT_EQ(vq.VqGetNumPages(job, 1), 2);
  EXPECT_EQ(vq.VqGetResolution(job), 300);
  RECT paper{};
  vq.VqGetPaperRect(job, 0, &paper);
  EXPECT_EQ(paper.right, kLetterWidth);
  EXPECT_EQ(paper.bottom, kLetterLength);
  short paperId = 0;
  int size[2] = {};
  // Pages are numbered from 0, so 1 is the second and last page of this job.
  vq.VqGetPaperSize(job, 1, &paperId, size);
  EXPECT_EQ(paperId, 1) << "Letter";
  EXPECT_EQ(size[0], kLetterWidth);
  EXPECT_FALSE(vq.VqIsBlankPage(job, 0));
  EXPECT_EQ(vq.VqGetNumEmbeddedFonts(job), 1u);

  // Page 1 drawn at a tenth of its size onto a memory DC: the band at the
  // top from (100, 100) to (2400, 200), white above it.
  vqxtest::Canvas canvas(kLetterWidth / 10, kLetterLength / 10);
  const RECT target{0, 0, canvas.width(), canvas.height()};
  RECT device{1, 1, 1, 1};
  vq.VqScalePage(job, 0, &target, 1, nullptr, &device);  // the placement may be left out
  EXPECT_EQ(device.left, 0);
  // The width must match exactly, while the height may be one pixel off through rounding.
  EXPECT_EQ(device.right, canvas.width()) << "the paper fills the target";
  EXPECT_NEAR(device.bottom, canvas.height(), 1);
  EXPECT_EQ(vq.VqAntiAlias(job, 4), 1) << "grey palettes made";
  EXPECT_EQ(vq.VqDrawPage(job, 0, canvas.dc(), &target, 1, 0, nullptr), 1) << Reports();
  canvas.Picture("reader_library_page1");
  // At a tenth of the size the band runs from 10 to 240 across and from 10 to 20 down, so (120,
  // 15) lies inside it and (120, 5) above it.
  EXPECT_EQ(canvas.Pixel(120, 15), kBandColour);
  EXPECT_EQ(canvas.Pixel(120, 5), kWhite);
  // Counts the pixels that are not white in a box of 105 by 12, which is 1260 pixels, and asks for
  // more than 100. This proves that text was drawn without depending on the exact shape of the
  // glyphs.
  int inked = 0;  // the title's text below the band
  for (int y = 28; y < 40; ++y) {
    for (int x = 15; x < 120; ++x) inked += canvas.Pixel(x, y) != kWhite;
  }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(vq.VqDrawPage(job, 2, canvas.dc(), &target, 1, 0, nullptr), 0) << "no such page";

  // Its fonts: three descriptions, one of them embedded, installed by the drawing.
  UINT count = 0;
  // The fonts are fetched in two calls. With a null array the function returns 0 but stores the
  // number needed; with an array of that size it fills it and returns 1. The first 0 is therefore
  // not a failure.
  EXPECT_EQ(vq.VqEnumFonts(job, nullptr, &count), 0);
  ASSERT_EQ(count, 3u);
  std::vector<LOGFONTA> fonts(count);
  EXPECT_EQ(vq.VqEnumFonts(job, fonts.data(), &count), 1);
  EXPECT_STREQ(fonts[0].lfFaceName, "DejaVu Sans Mono");
  // This must come after the drawing, which installs the font. The call hands the installed fonts
  // to the caller, who then has to remove them with RemoveTemporaryFonts; that is why a second
  // call finds nothing.
  HGLOBAL installed = vq.VqDetachEmbeddedFonts(job);
  ASSERT_NE(installed, nullptr) << "the embedded font was installed to draw the page";
  EXPECT_EQ(vq.VqDetachEmbeddedFonts(job), nullptr) << "handed over once";
  EXPECT_EQ(RemoveTemporaryFonts(installed), 1);

  // Page edits rewrite the trailer of a read-write file.
  EXPECT_EQ(vq.VqDeletePage(job, 1), 1);
  EXPECT_TRUE(vq.VqIsDeletedPage(job, 1));
  // Position 99 is far past the end of a two-page job. The insert still succeeds, and the reopened
  // file shows the new blank page at index 2, directly after the others.
  EXPECT_EQ(vq.VqInsertPage(job, 99), 1);
  EXPECT_EQ(vq.VqSetJobName(job, "Edited"), 1);
  EXPECT_EQ(vq.VqSetAppData(job, 7, reinterpret_cast<const BYTE*>("abc"), 3), 1);
  vq.VqCloseFile(job);
  // Opened read-only this time, so the values below can only come from what the edits wrote to the
  // file.
  job = vq.VqOpenFile(path.c_str(), 0, 0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(std::string(vq.VqGetJobName(job)), "Edited");
  // With 1 the deleted page is counted and with 0 it is left out: two pages plus the inserted one
  // make 3, less the deleted one 2.
  EXPECT_EQ(vq.VqGetNumPages(job, 1), 3);
  EXPECT_EQ(vq.VqGetNumPages(job, 0), 2);
  EXPECT_TRUE(vq.VqIsDeletedPage(job, 1));
  EXPECT_TRUE(vq.VqIsBlankPage(job, 2));
  const BYTE* data = nullptr;
  DWORD dataSize = 0;
  ASSERT_TRUE(vq.VqGetAppData(job, 7, &data, &dataSize));
  // The length comes from dataSize because three bytes were stored, without a terminating null.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), dataSize), "abc");
  EXPECT_FALSE(vq.VqGetAppData(job, 8, &data, &dataSize));
  // The pointer still held the data of key 7, so this shows that a failed lookup resets it.
  EXPECT_EQ(data, nullptr);
  vq.VqCloseFile(job);
  EXPECT_EQ(Reports(), "");
}

TEST_F(ReaderLibraryTest, PageOutOfRangeGivesNeutralValues) {
  HVQFILE job = vq.VqOpenFile(PutJob(Showcase()).c_str(), 0, 0);
  ASSERT_NE(job, nullptr);
  const int count = vq.VqGetNumPages(job, 1);
  // Tries both sides of the range: the page count itself is the first index past the end, and -1
  // lies before the first page.
  for (int page : {count, -1}) {
    EXPECT_EQ(vq.VqGetOrientation(job, page), 1) << page;
    RECT rect{1, 2, 3, 4};
    vq.VqGetPageRect(job, page, &rect);
    EXPECT_EQ(rect.right, 0) << page;
    // The file object's paper for a page it does not have is Letter; the
    // library keeps the product's default, as with no file.
    short id = 0;
    int size[2] = {7, 7};
    vq.VqGetPaperSize(job, page, &id, size);
    EXPECT_EQ(id, kDefaultPaperId) << page;
    EXPECT_EQ(size[0], 0);
  }
  vqxtest::Canvas canvas(10, 10);
  const RECT target{0, 0, 10, 10};
  EXPECT_EQ(vq.VqDrawPage(job, static_cast<UINT>(count), canvas.dc(), &target, 1, 0, nullptr), 0);
  EXPECT_EQ(vq.VqClearCallback(job, 0), 0) << "also when there was one to clear";
  // The value 1 is accepted and 2 is refused, whereas clearing returns 0 in either case, so its
  // result tells a caller nothing.
  EXPECT_EQ(vq.VqSetCallback(
                job, 1, [] {}, 3),
            1);
  EXPECT_EQ(vq.VqSetCallback(
                job, 2, [] {}, 3),
            0);
  EXPECT_EQ(vq.VqClearCallback(job, 1), 0);
  vq.VqCloseFile(job);
  EXPECT_EQ(Reports(), "");
}

// Shows that VqSetReadWrite changes the flag but not the way the file was opened. The first edit
// succeeds in memory; once the flag is set, the next edit tries to rewrite the file, returns 0 and
// reports the error.
TEST_F(ReaderLibraryTest, ReadWriteFlagOnAReadOnlyOpenMakesTheNextEditFail) {
  HVQFILE job = vq.VqOpenFile(PutJob(Showcase()).c_str(), 0, 0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(vq.VqDeletePage(job, 0), 1) << "read-only: the edit stays in memory";
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(vq.VqSetReadWrite(job, 1), job);
  EXPECT_EQ(vq.VqGetReadWrite(job), 1);
  EXPECT_EQ(vq.VqUndeletePage(job, 0), 0) << "the rewrite cannot write the file";
  EXPECT_NE(Reports().find("VqFile error 5"), std::string::npos) << Reports();
  vq.VqCloseFile(job);
}

TEST_F(ReaderLibraryTest, OpenFailuresGiveNoHandle) {
  EXPECT_EQ(vq.VqOpenFile("C:\\missing.spl", 0, 0), nullptr);
  EXPECT_NE(Reports(), "") << "the file object says why";
  EXPECT_EQ(vq.VqOpenFile(nullptr, 0, 0), nullptr);

  // A damaged file opened to be deleted is deleted by the failed open.
  const std::string damaged = PutJob(Bytes(64, 0x5A), "C:\\damaged.spl");
  EXPECT_EQ(vq.VqOpenFile(damaged.c_str(), 0, 1), nullptr);
  EXPECT_EQ(GetFileAttributesA(damaged.c_str()), INVALID_FILE_ATTRIBUTES);

  // A file of 0 bytes: a handle with no file open.
  HVQFILE empty = vq.VqOpenFile(PutJob({}, "C:\\empty.spl").c_str(), 0, 0);
  // The handle is not null although no file is open behind it, so it must still be closed.
  // VqGetFileHandle gives INVALID_HANDLE_VALUE here, but null for a null job handle.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(vq.VqGetFileHandle(empty), INVALID_HANDLE_VALUE);
  EXPECT_EQ(vq.VqGetNumPages(empty, 1), 0);
  vq.VqCloseFile(empty);
}

TEST_F(ReaderLibraryTest, CollectionOpensItsFirstMemberThroughTheLibrarysCodecs) {
  // Member 0 deflated (codec 2): only a codec of the library's registry
  // inflates it.
  const std::string path =
      PutJob(fixtures::BuildCollection(2, {{Showcase("First"), 2, {}}, {Showcase("Second"), 0, {}}}), "C:\\two.vqc");
  HVQFILE job = vq.VqOpenFile(path.c_str(), 0, 0);
  ASSERT_NE(job, nullptr) << Reports();
  // The members carry different job names so that this line can tell which of them was opened.
  EXPECT_EQ(std::string(vq.VqGetJobName(job)), "First");
  EXPECT_EQ(vq.VqGetNumPages(job, 1), 2);
  vq.VqCloseFile(job);
}

// The library's start loads the resource library beside it (or in the
// driver folder) and its end frees it; a copy of the library alone in a
// folder does not load.
TEST_F(ReaderLibraryTest, LibraryStartsAndEndsWithItsResourceLibrary) {
  EXPECT_NE(GetModuleHandleA("vqxr132.dll"), nullptr) << "loaded by the library's start";
  std::string built;
  // The path has to be asked for while the module is loaded, because the lookup needs its handle.
  ASSERT_TRUE(platform::ModuleHostPath(dll_.GetHandle(), &built));
  dll_.Free();
  EXPECT_EQ(GetModuleHandleA("vqxr132.dll"), nullptr) << "freed by its end";

  const std::string folder = vqxtest::MakeTempFolder();
  // The copy is a .so on the host but is loaded under its Windows name ending in .dll. Nothing
  // else is put in the folder, so the resource library is not beside it.
  std::filesystem::copy_file(built, folder + "/vqxdes1a.so");
  const std::u16string alone = platform::WindowsPathFromHost(folder + "/vqxdes1a.dll");
  // Clears the old error so that the code read below comes from this load. ERROR_DLL_INIT_FAILED
  // shows that the file was found and its start refused, which a missing file would not give.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(alone.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_NE(Reports().find("Cannot load resource DLL vqxr132.dll."), std::string::npos) << Reports();
  vqxtest::RemoveTree(folder);
}

}  // namespace
