// The fixture of the PDF text and font tests: fonts of the tests' own
// (built with TtfBuilder and added as private fonts), glyph runs of a text
// in a font, and what the independent tools read back from a file: the
// text (pdftotext), each character's origin and font (mutool's structured
// text), the font list (pdffonts), the objects and font programs (qpdf).
#pragma once

#include <string>
#include <vector>

#include "pdf/writer/CPdfFile.h"
#include "platform/gdi/charset.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {

// A font description at `height` device units (600 dpi: 100 is 12 points).
LOGFONTA Describe(const char* face, LONG weight = FW_NORMAL, BYTE italic = 0, LONG height = -40,
                  BYTE charSet = ANSI_CHARSET);

// Glyph ids and their advances in points.
struct GlyphRun {
  std::vector<WORD> glyphs;
  std::vector<double> advances;
  int Count() const { return static_cast<int>(glyphs.size()); }
  double Width() const;
};

// One character of mutool's structured text: its origin (y from the top
// of the page), the font's name and the direction of its line.
struct StextChar {
  char32_t c = 0;
  double x = 0;
  double y = 0;
  std::string font;
  std::string dir;
};

// One row of pdffonts.
struct FontRow {
  std::string name;
  std::string type;
  std::string encoding;
  bool embedded = false;
  bool subset = false;
  bool unicode = false;
  int object = 0;
};

class PdfTextTest : public PdfTest {
 protected:
  void TearDown() override;

  // Writes the font into C:\Fonts and adds it for this process.
  void AddFont(const fixtures::Bytes& bytes, const std::string& name);
  // Adds "Text Test" (texttest.ttf): Latin letters, a Greek letter and two
  // ideographs, the font most text tests write in.
  void AddTextTestFont();
  // The glyphs of `text` in font `index` of the writer (selected on its
  // measuring DC) with the font's advances at `size` points; with
  // `deviceUnits` each advance is rounded to whole units of 600 dpi, as a
  // recorded job has them.
  GlyphRun Run(CPdfFile& writer, int index, const std::u16string& text, double size, bool deviceUnits = false);

  // The tools' readings of a file the writer wrote (unencrypted unless a
  // password is given).
  std::string PdfToText(const std::string& name, const std::string& password = "");
  std::vector<StextChar> Stext(const std::string& name);
  std::vector<FontRow> PdfFonts(const std::string& name);
  // The whole file with its streams decoded (qpdf's QDF form).
  std::string Decoded(const std::string& name);
  // The decoded data of object `number`.
  std::string StreamData(const std::string& name, int number);
  // The object numbers of every /FontFile2 of the file.
  std::vector<int> FontFileObjects(const std::string& name);
  // Renders page 1 at 72 dpi into <build>/pdf_text_<name>.png, for a
  // person to look at; true when it was written.
  bool WritePng(const std::string& name);
  // The pixels darker than mid grey of page 1 rendered by poppler at 72
  // dpi, within the box (points from the top left; left, top inclusive);
  // -1 when it cannot be rendered.
  int InkPixels(const std::string& name, int left, int top, int right, int bottom);

 private:
  std::vector<std::string> added_;
};

// The words of a text, single blanks between them (pdftotext's layout of
// lines and pages left out).
std::string Words(const std::string& text);

// The text of a UTF-8 string as UTF-32.
std::u32string Utf32(const std::string& utf8);

}  // namespace vqxtest
