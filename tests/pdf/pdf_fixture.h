// The machine, product and clock of a PDF writer test, and the independent
// tools that check the files it writes: qpdf, poppler and mupdf run as
// programs, zlib inflates content streams.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfOptions.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/kernel/files.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

struct ToolResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs a command line through the shell; for the test tools only.
ToolResult RunTool(const std::string& command);
std::string ReadHostText(const std::string& hostPath);
// Two hexadecimal digits per byte.
std::string HexBytes(const CStringA& bytes, bool upperCase);
// zlib's inflate of a whole zlib stream; empty with `ok` false on an error.
std::string Inflate(const std::string& data, bool* ok);

// A picture read from a PNM file (P4 bitmap, P5 grey map, P6 pixel map, as
// pdftoppm, mutool and pdfimages write them), as 0xRRGGBB per pixel; empty
// (width 0) when the file is not one of them.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;
  unsigned At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Raster ReadPnm(const std::string& hostPath);

class PdfTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "C:\out\<name>" and its host path.
  static std::string PdfPath(const std::string& name);
  // Makes C:\out, the folder of PdfPath; true when it is there.
  static bool PutOutputFolder();
  std::string HostPdfPath(const std::string& name) const { return HostPath(PdfPath(name)); }

  // Opens `name` with `options`, writes `pages` pages of letter paper at 600
  // dpi, calling `draw` inside each, and finishes. Returns the Finish result
  // (0 when any step failed).
  int WriteDocument(const std::string& name, const CPdfOptions& options, int pages,
                    const std::function<void(CPdfFile&)>& draw = {});
  int WriteDocument(CPdfFile& writer, const std::string& name, const CPdfOptions& options, int pages,
                    const std::function<void(CPdfFile&)>& draw = {});

  // qpdf --check: exit code 0 and no warning.
  void ExpectQpdfClean(const std::string& name, const std::string& password = "");
  // The text of indirect object `number` of a file the writer wrote
  // unencrypted, from "n 0 obj" to "endobj".
  std::string ObjectText(const std::string& name, int number) const;
  // Renders page `page` of a document at 72 dpi without anti-aliasing with
  // "poppler" (pdftoppm) or "mupdf" (mutool draw); the pixel at (x, y) is
  // the one x, y points from the top left.
  Raster Render(const std::string& name, const std::string& tool, int page = 1);
  // The inflated content stream of the first page (object 4).
  std::string PageContent(const std::string& name, int contentObject = 4) const;

  static const RECT kLetterPaper;
  static const RECT kLetterPage;
};

}  // namespace vqxtest
