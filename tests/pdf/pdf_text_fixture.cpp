/*
 * Adds test fonts to the process, measures text in them and reads finished PDF files back through
 * command-line tools. AddFont records each path it adds, and TearDown removes those same paths.
 * PdfToText, Stext, PdfFonts, Decoded and StreamData run a tool, expect exit code 0 and then take
 * the result from its output or from a file under Root(). Those files have fixed names, so a later
 * call of the same method within one root replaces the earlier file. WritePng and InkPixels render
 * instead and report failure through their return value.
 */
#include "tests/pdf/pdf_text_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pdf/writer/CPdfFont.h"
#include "platform/gdi/font_resources.h"
#include "support/base/ArrayUtilities.h"

namespace vqxtest {

namespace {

// The value of attribute `name` in an XML element's text, unescaped.
std::string Attribute(const std::string& element, const std::string& name) {
  // The leading blank and the `="` make the whole name match, so looking for `c` does not stop at
  // a longer attribute name that ends in c.
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  const std::string raw = element.substr(start, element.find('"', start) - start);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const size_t end = raw.find(';', i);
    const std::string entity = raw.substr(i + 1, end - i - 1);
    if (entity == "amp") out += '&';
    if (entity == "lt") out += '<';
    if (entity == "gt") out += '>';
    if (entity == "quot") out += '"';
    if (entity == "apos") out += '\'';
    if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      // A character reference becomes UTF-8 of one to three bytes: `#x3B1` is read as hex 0x3B1
      // and gives 0xCE 0xB1.
      const unsigned long c = std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    // Goes on from the semicolon, which the loop's own increment then steps over.
    i = end;
  }
  return out;
}

// Keeps a path with blanks as one shell argument; the path itself must hold no single quote.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

LOGFONTA Describe(const char* face, LONG weight, BYTE italic, LONG height, BYTE charSet) {
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfCharSet = charSet;
  // Copies at most LF_FACESIZE - 1 characters, so the last byte keeps the zero from the
  // initialiser and a long name stays terminated.
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

double GlyphRun::Width() const { return SumDoubles(advances.data(), Count()); }

std::string Words(const std::string& text) {
  std::istringstream words(text);
  std::string out;
  // Extraction skips any run of white space, form feeds between pages included, so "a \n\f b"
  // becomes "a b".
  for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::u32string Utf32(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The lead byte gives up its length bits and each following byte adds six: 0xCE 0xB1 has one
    // extra byte, 0xCE & 0x1F is 0x0E, and (0x0E << 6) | 0x31 is 0x3B1. A sequence cut off by the
    // end of the string yields what was read so far.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out += c;
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void PdfTextTest::TearDown() {
  for (const std::string& path : added_) RemoveFontResourceA(path.c_str());
  PdfTest::TearDown();
}

void PdfTextTest::AddFont(const fixtures::Bytes& bytes, const std::string& name) {
  (void)CreateDirectoryA("C:\\Fonts", nullptr);  // there from an earlier font, or made now
  const std::string path = "C:\\Fonts\\" + name;
  std::ofstream out(HostPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so the whole font is on disk before it is loaded from there.
  out.close();
  // A failed assertion leaves this method at once, so `added_` holds only fonts that were really
  // added; the caller still runs on.
  ASSERT_GT(AddFontResourceA(path.c_str()), 0) << name;
  added_.push_back(path);
}

void PdfTextTest::AddTextTestFont() {
  fixtures::TextFontSpec spec;
  spec.characters = u" ABCDEFGHIJacelmnopswx.\u03B1\u6F22\u5B57";
  AddFont(fixtures::TextFont(spec), "texttest.ttf");
}

GlyphRun PdfTextTest::Run(CPdfFile& writer, int index, const std::u16string& text, double size, bool deviceUnits) {
  GlyphRun run;
  EXPECT_EQ(writer.SelectMeasuringFont(index, nullptr), 1);
  CPdfFont* font = writer.GetFont(index);
  // Without a font or its TrueType data the run comes back empty, with a width of 0.
  if (!font || !font->Ttf) return run;
  // Each UTF-16 unit gives one glyph and one advance, which keeps both vectors the same length, as
  // Width() needs.
  for (char16_t c : text) {
    const WORD glyph = font->Ttf->CharToGlyph(c);
    double advance = font->Ttf->GetScaledAdvance(glyph, 1000) * size / 1000;
    // One device unit is 72 / 600 = 0.12 points: an advance of 6.67 points is 55.58 units, rounds
    // to 56 and becomes 6.72 points.
    if (deviceUnits) advance = std::round(advance * 600 / 72) * 72 / 600;
    run.glyphs.push_back(glyph);
    run.advances.push_back(advance);
  }
  return run;
}

std::string PdfTextTest::PdfToText(const std::string& name, const std::string& password) {
  std::string command = "pdftotext -enc UTF-8 ";
  if (!password.empty()) command += "-upw '" + password + "' ";
  const ToolResult run = RunTool(command + Quoted(HostPdfPath(name)) + " -");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run.output;
}

std::vector<StextChar> PdfTextTest::Stext(const std::string& name) {
  const std::string out = Root() + "/stext.xml";
  const ToolResult run = RunTool("mutool draw -q -F stext -o " + Quoted(out) + " " + Quoted(HostPdfPath(name)));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<StextChar> chars;
  std::istringstream xml(ReadHostText(out));
  std::string line, font, dir;
  while (std::getline(xml, line)) {
    // Line and font elements come before the characters they enclose, so the last direction and
    // font name seen hold for each character that follows.
    if (line.find("<line ") != std::string::npos) dir = Attribute(line, "dir");
    if (line.find("<font ") != std::string::npos) font = Attribute(line, "name");
    if (line.find("<char ") == std::string::npos) continue;
    StextChar c;
    const std::u32string text = Utf32(Attribute(line, "c"));
    c.c = text.empty() ? 0 : text[0];
    c.x = std::stod(Attribute(line, "x"));
    c.y = std::stod(Attribute(line, "y"));
    c.font = font;
    c.dir = dir;
    chars.push_back(c);
  }
  return chars;
}

std::vector<FontRow> PdfTextTest::PdfFonts(const std::string& name) {
  const ToolResult run = RunTool("pdffonts " + Quoted(HostPdfPath(name)));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<FontRow> rows;
  std::istringstream text(run.output);
  std::string line;
  // pdffonts prints a heading and a rule of dashes before the first font.
  int skip = 2;
  while (std::getline(text, line)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    // name, type (one or two words), encoding, emb, sub, uni, object, generation
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 8) continue;
    FontRow row;
    // Columns are counted from the end because the type may be two words. In "F CID TrueType
    // Identity-H yes yes no 8 0" n is 9, so the object is w[7], the encoding w[3], and the type
    // joins w[1] and w[2].
    const size_t n = w.size();
    row.name = w[0];
    row.object = std::stoi(w[n - 2]);
    row.unicode = w[n - 3] == "yes";
    row.subset = w[n - 4] == "yes";
    row.embedded = w[n - 5] == "yes";
    row.encoding = w[n - 6];
    for (size_t i = 1; i < n - 6; ++i) row.type += (i > 1 ? " " : "") + w[i];
    rows.push_back(row);
  }
  return rows;
}

std::string PdfTextTest::Decoded(const std::string& name) {
  const std::string out = Root() + "/decoded.pdf";
  // With object streams disabled every object is written out as plain text, so tests can search
  // for dictionary entries directly.
  const ToolResult run =
      RunTool("qpdf --qdf --object-streams=disable " + Quoted(HostPdfPath(name)) + " " + Quoted(out));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ReadHostText(out);
}

std::string PdfTextTest::StreamData(const std::string& name, int number) {
  const std::string out = Root() + "/stream.bin";
  // The shell sends the stream's data to a file, which is then read back instead of the tool's
  // captured output.
  const ToolResult run = RunTool("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data " +
                                 Quoted(HostPdfPath(name)) + " > " + Quoted(out));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ReadHostText(out);
}

std::vector<int> PdfTextTest::FontFileObjects(const std::string& name) {
  const std::string file = ReadHostText(HostPdfPath(name));
  std::vector<int> numbers;
  // Searches the file's raw bytes, so it finds references that stand in uncompressed objects. The
  // key is 11 characters long, and stoi stops at the blank after the number: "/FontFile2 12 0 R"
  // gives 12. A font program referred to twice is listed twice.
  for (size_t at = file.find("/FontFile2 "); at != std::string::npos; at = file.find("/FontFile2 ", at + 1))
    numbers.push_back(std::stoi(file.substr(at + 11)));
  return numbers;
}

bool PdfTextTest::WritePng(const std::string& name) {
  // Drops the extension, since pdftoppm appends .png to the base name itself.
  const std::string base = std::string(VQX_TEST_OUTPUT_DIR) + "/pdf_text_" + name.substr(0, name.rfind('.'));
  const ToolResult run = RunTool("pdftoppm -r 72 -png -singlefile " + Quoted(HostPdfPath(name)) + " " + Quoted(base));
  return run.exitCode == 0;
}

}  // namespace vqxtest

namespace vqxtest {

int PdfTextTest::InkPixels(const std::string& name, int left, int top, int right, int bottom) {
  // At 72 dpi a pixel is one point, so the box can be used directly as pixel positions.
  const std::string base = Root() + "/ink";
  if (RunTool("pdftoppm -r 72 -gray -singlefile " + Quoted(HostPdfPath(name)) + " " + Quoted(base)).exitCode != 0)
    return -1;
  // "P5\n<width> <height>\n255\n" and a byte a pixel.
  const std::string pgm = ReadHostText(base + ".pgm");
  std::istringstream header(pgm);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  // Reading stops right behind the maximum, and one white-space byte separates it from the pixels:
  // in "P5\n612 792\n255\n" the position is 14 and the data starts at 15.
  const size_t data = static_cast<size_t>(header.tellg()) + 1;
  if (magic != "P5" || pgm.size() < data + static_cast<size_t>(width) * height) return -1;
  int ink = 0;
  // The box is clipped to the picture, so one that lies wholly outside counts 0 rather than
  // failing.
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x)
      if (static_cast<unsigned char>(pgm[data + static_cast<size_t>(y) * width + x]) < 128) ++ink;
  }
  return ink;
}

}  // namespace vqxtest
