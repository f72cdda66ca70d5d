// The font objects written at the finish: dictionaries, widths,
// descriptors, subset tags, ToUnicode maps and the embedded programs, read
// back with pdffonts, pdftotext, qpdf, FreeType and fontTools.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pdf/writer/AtmClient.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/pdf/pdf_text_fixture.h"

namespace vqxtest {
namespace {

using fixtures::TextFontSpec;

// SetFont gets kHeight and Run gets kSize, so the two must change together: 100 * 72 / 600 = 12.
// If they differed, the advances passed to ShowGlyphs would belong to another size than the
// selected one.
constexpr int kHeight = 100;  // 12 points at 600 dpi
constexpr double kSize = 12;

// The text of the object whose dictionary names `resource` ("/F1", "/F1+2").
std::string FontDictionary(const std::string& file, const std::string& resource) {
  // The newline in the search ends the resource name, so asking for "/F1" does not stop at
  // "/F1+1". An unknown resource gives an empty string.
  const size_t name = file.find("/Name " + resource + "\n");
  if (name == std::string::npos) return {};
  // The search runs back from the name to the object's header and then to the start of that line,
  // so the result begins with the object number. The 7 added at the end is the length of
  // "endobj\n".
  const size_t start = file.rfind(" 0 obj\n", name);
  const size_t lineStart = file.rfind('\n', start) + 1;
  return file.substr(lineStart, file.find("endobj\n", name) + 7 - lineStart);
}

// Reads the integer after the first `key` that is followed by a space. For a reference such as
// "/FontDescriptor 12 0 R" stoi stops after 12, which makes the result the object number. An
// absent key gives -99999, a value none of the expectations use, so the comparison fails visibly.
int Entry(const std::string& object, const std::string& key) {
  const size_t at = object.find(key + " ");
  return at == std::string::npos ? -99999 : std::stoi(object.substr(at + key.size() + 1));
}

// Expects the dictionary to hold its widths inline, as "/Widths [...]". Line breaks between the
// numbers are plain whitespace to the stream, so the grouping into lines does not affect the
// result.
std::vector<int> Widths(const std::string& dictionary) {
  std::vector<int> widths;
  const size_t start = dictionary.find("/Widths [") + 9;
  std::istringstream numbers(dictionary.substr(start, dictionary.find(']', start) - start));
  for (int w; numbers >> w;) widths.push_back(w);
  return widths;
}

// What font_program.py reads of a font program.
struct ProgramFacts {
  // Both flags start false, so a line that is absent from the script's output fails the
  // expectation instead of passing unnoticed.
  bool tablesOk = false, fileOk = false;
  std::string tables, cmaps;
  int units = 0, glyphs = 0;
  struct Code {
    int glyph, advance, points;
  };
  // Keyed by character code, one entry for each "mac" line of the script. The advances are in font
  // units and have to be scaled by `units` before they can be compared with /Widths.
  std::map<int, Code> mac;
};

// The tests write a document through CPdfFile, usually with WriteLines, and then read the finished
// file back with outside tools and text searches. FontDictionary, Entry and ObjectText lead from a
// resource name to its descriptor, widths and streams.
class PdfFontObjectsTest : public PdfTextTest {
 protected:
  // The base class sets up first, and then the "Text Test" face that most of the tests ask for is
  // added.
  void SetUp() override {
    PdfTextTest::SetUp();
    AddTextTestFont();
  }

  // The font must already be selected in the writer at kHeight, because only the glyphs and
  // advances are passed here. A failed ASSERT leaves this helper but not its caller, which goes on
  // with the next line.
  void Show(CPdfFile& w, int index, const std::u16string& text, double x, double y) {
    const GlyphRun run = Run(w, index, text, kSize);
    ASSERT_EQ(w.ShowGlyphs(x, y, run.glyphs.data(), run.Count(), run.advances.data()), 1);
  }

  // A document of one page with each text in its font (face, embedding).
  struct Line {
    LOGFONTA font;
    int embed;
    std::u16string text;
  };
  // Each line goes through AddFont, SetFont and Show in that order, and the tests look for the
  // first line's font under "/F1".
  void WriteLines(const std::string& name, const std::vector<Line>& lines, const CPdfOptions& options = CPdfOptions()) {
    ASSERT_EQ(WriteDocument(name, options, 1,
                            [&](CPdfFile& w) {
                              // Each text stands 20 below the one before, so the fifth is at 700 -
                              // 4 * 20 = 620. The tests that read the text back expect it in the
                              // order of `lines`.
                              double y = 700;
                              for (const Line& line : lines) {
                                const int index = w.AddFont(line.font, line.embed, nullptr);
                                w.SetFont(index, kHeight, 0, nullptr, nullptr);
                                Show(w, index, line.text, 72, y);
                                y -= 20;
                              }
                            }),
              1);
  }

  // Runs the script on the program and parses its output, one key with its values on each line.
  // Unknown keys are ignored, and each call overwrites the same program.ttf.
  ProgramFacts ReadProgram(const std::string& bytes) {
    const std::string path = Root() + "/program.ttf";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the script opens it. A named stream would still be open at that point.
    std::ofstream(path, std::ios::binary) << bytes;
    const ToolResult run = RunTool("/usr/bin/python3 " + std::string(VQX_TEST_SOURCE_DIR) + "/font_program.py " + path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ProgramFacts facts;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      std::string rest;
      std::getline(words, rest);
      // getline leaves the blank that followed the key. Without this step "1" would arrive as " 1"
      // and the two flag comparisons would fail.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (key == "tables_ok") facts.tablesOk = rest == "1";
      if (key == "file_ok") facts.fileOk = rest == "1";
      if (key == "tables") facts.tables = rest;
      if (key == "cmaps") facts.cmaps = rest;
      if (key == "units") facts.units = std::stoi(rest);
      if (key == "glyphs") facts.glyphs = std::stoi(rest);
      // A line such as "mac 65 3 600 12" means code 65, glyph 3, advance 600 and 12 points. A
      // value that is not there stays zero through `entry{}`.
      if (key == "mac") {
        int code = 0;
        ProgramFacts::Code entry{};
        std::istringstream(rest) >> code >> entry.glyph >> entry.advance >> entry.points;
        facts.mac[code] = entry;
      }
    }
    return facts;
  }
};

// The counter is written in base 26 with the highest letter first: 26 = 1 * 26 + 0 gives "AAAABA".
// Tags run out at 26^6 = 308915776. From there on the count starts again rather than being taken
// modulo 26^6, which is why 0xFFFFFFFF also gives "AAAAAA" and leaves 1.
TEST(NextSubsetTag, CountsInBase26AndWraps) {
  const struct {
    DWORD counter;
    const char* tag;
    DWORD next;
  } cases[] = {
      {0, "AAAAAA", 1},
      {1, "AAAAAB", 2},
      {25, "AAAAAZ", 26},
      {26, "AAAABA", 27},
      {26 * 26 * 26 * 26 * 26, "BAAAAA", 26 * 26 * 26 * 26 * 26 + 1},
      {308915775, "ZZZZZZ", 308915776},
      {308915776, "AAAAAA", 1},
      {0xFFFFFFFF, "AAAAAA", 1},
  };
  for (const auto& c : cases) {
    // The function advances the counter through the pointer, so it works on a copy and the row
    // keeps its value for the messages.
    DWORD counter = c.counter;
    EXPECT_EQ(std::string(CPdfFile::NextSubsetTag(&counter)), c.tag) << c.counter;
    EXPECT_EQ(counter, c.next) << c.counter;
  }
}

// pdffonts sees every font embedded: the sub-fonts subset (a tag of their
// own) with a ToUnicode map, the font's own program subset without a tag.
TEST_F(PdfFontObjectsTest, EveryFontIsEmbeddedAndSubset) {
  // The third font asks not to be embedded, yet its Greek text goes through a sub-font, which is
  // embedded all the same. The last line has the same setting and stays in the font's own codes,
  // so there no program is written.
  WriteLines("fonts.pdf", {{Describe("Arial"), 1, u"Latin text"},
                           {Describe("Times New Roman", 700), 1, u"Bold serif"},
                           {Describe("DejaVu Sans"), 0, u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"},
                           {Describe("Text Test"), 1, u"ABC \u6F22"},
                           {Describe("Text Test", 400, 1), 0, u"ABC"}});
  ExpectQpdfClean("fonts.pdf");
  const std::vector<FontRow> rows = PdfFonts("fonts.pdf");
  // Five lines give six fonts, because U+6F22 takes "Text Test" into a sub-font beside the font
  // itself.
  ASSERT_EQ(rows.size(), 6u);
  std::map<std::string, int> tags;
  for (const FontRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.type, "TrueType");
    if (row.name == "TextTest") {
      EXPECT_TRUE(row.embedded);
      EXPECT_FALSE(row.subset) << "the font's own program carries no tag";
      EXPECT_EQ(row.encoding, "WinAnsi");
    } else if (row.name == "TextTest,Italic") {
      EXPECT_FALSE(row.embedded) << "not embedded";
      EXPECT_EQ(row.encoding, "WinAnsi");
    } else {
      EXPECT_TRUE(row.embedded);
      EXPECT_TRUE(row.subset);
      EXPECT_TRUE(row.unicode);
      // The tag is the six letters before the '+'. Four rows reach this branch, so four keys in
      // the map mean that no two of them share a tag.
      ++tags[row.name.substr(0, 6)];
    }
  }
  EXPECT_EQ(tags.size(), 4u) << "every sub-font has a tag of its own";
  const std::string names = [&] {
    std::string all;
    // For a name without a tag, find gives npos and npos + 1 is 0, which keeps the whole name. The
    // blank after each name makes "LiberationSans " miss a styled name such as
    // "LiberationSans,Bold".
    for (const FontRow& row : rows) all += row.name.substr(row.name.find('+') + 1) + " ";
    return all;
  }();
  EXPECT_NE(names.find("LiberationSans "), std::string::npos) << names;
  EXPECT_NE(names.find("LiberationSerif,Bold "), std::string::npos) << names;
  EXPECT_NE(names.find("DejaVuSans "), std::string::npos) << names;
  EXPECT_EQ(Words(PdfToText("fonts.pdf")),
            "Latin text Bold serif \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC ABC \u6F22 ABC");
  EXPECT_TRUE(WritePng("fonts.pdf"));
}

// Widths in lines of 16 codes; each width is the glyph's advance at em 1000.
TEST_F(PdfFontObjectsTest, WidthsComeInLinesOfSixteen) {
  TextFontSpec spec;
  // Forty consecutive characters from 'A' (65) to 'h' (104), all ASCII, so the last check can
  // narrow them to char. As sub-font codes start at 32, they take 32 to 71.
  for (char16_t c = u'A'; c < u'A' + 40; ++c) spec.characters += c;
  spec.family = "Text Shared";
  spec.sharedRecord = true;
  spec.unitsPerEm = 2048;
  AddFont(fixtures::TextFont(spec), "textshared.ttf");
  WriteLines("widths.pdf", {{Describe("Text Shared"), 1, spec.characters}});
  const std::string sub = FontDictionary(ReadHostText(HostPdfPath("widths.pdf")), "/F1+1");
  std::string expected = "/FirstChar 32\n/LastChar 71\n/Widths [";
  for (int g = 1; g <= 40; ++g) {
    // Adding half of the em rounds to the nearest unit. Glyph 1 has the advance 400 + 50 * 1 =
    // 450, and (450000 + 1024) / 2048 gives 220.
    const int advance = 400 + 50 * (g % 7);
    expected += std::to_string((advance * 1000 + 1024) / 2048);
    // Breaks come after glyphs 16 and 32. The third line holds the remaining eight widths and ends
    // with the bracket instead of a blank.
    expected += g == 40 ? "]\n" : g % 16 == 0 ? "\n" : " ";
  }
  EXPECT_NE(sub.find(expected), std::string::npos) << sub << "\nwanted\n" << expected;
  EXPECT_EQ(Words(PdfToText("widths.pdf")), std::string(spec.characters.begin(), spec.characters.end()));
}

TEST_F(PdfFontObjectsTest, DescriptorFlagsFollowPitchFamilyCharacterSetAndStyle) {
  const struct {
    const char* name;
    BYTE pitchAndFamily;
    BYTE charSet;
    BYTE italic;
    // The sum of the descriptor bits of the PDF standard: 2 serif, 4 symbolic, 8 script, 32
    // nonsymbolic, 64 italic. Roman is 32 + 2 = 34, script 32 + 8 = 40 and italic 32 + 64 = 96.
    // The symbol character set has 4 in place of 32, and its dictionary names no encoding.
    int flags;
    bool encoding;
    int italicAngle;
  } cases[] = {
      {"proportional sans serif", 0x20, ANSI_CHARSET, 0, 32, true, 0},
      {"roman", 0x10, ANSI_CHARSET, 0, 34, true, 0},
      {"modern is no serif", 0x30, ANSI_CHARSET, 0, 32, true, 0},
      {"script", 0x40, ANSI_CHARSET, 0, 40, true, 0},
      {"decorative is neither", 0x50, ANSI_CHARSET, 0, 32, true, 0},
      {"symbol", 0x20, SYMBOL_CHARSET, 0, 4, false, 0},
      {"italic without an angle", 0x20, ANSI_CHARSET, 1, 96, true, -12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONTA font = Describe("Text Test", 400, c.italic, -40, c.charSet);
    // The family has to be set before WriteLines, which hands the record to AddFont. The rows fill
    // only the upper four bits, so no row asks for a fixed pitch.
    font.lfPitchAndFamily = c.pitchAndFamily;
    WriteLines("flags.pdf", {{font, 1, u"AB"}});
    ExpectQpdfClean("flags.pdf");
    const std::string file = ReadHostText(HostPdfPath("flags.pdf"));
    const std::string dictionary = FontDictionary(file, "/F1");
    const std::string descriptor = ObjectText("flags.pdf", Entry(dictionary, "/FontDescriptor"));
    EXPECT_EQ(Entry(descriptor, "/Flags"), c.flags) << descriptor;
    EXPECT_EQ(Entry(descriptor, "/ItalicAngle"), c.italicAngle);
    EXPECT_EQ(dictionary.find("/Encoding /WinAnsiEncoding\n") != std::string::npos, c.encoding) << dictionary;
    // The OS/2 of the test font: ascent 900, descent 300 of 1000.
    EXPECT_EQ(Entry(descriptor, "/Ascent"), 900);
    EXPECT_EQ(Entry(descriptor, "/CapHeight"), 900);
    EXPECT_EQ(Entry(descriptor, "/Descent"), -300);
    EXPECT_NE(descriptor.find("/FontBBox [0 0 1000 1000]"), std::string::npos) << descriptor;
  }
}

// A sub-font made for a glyph that was never shown (no page refers to it)
// writes no object.
TEST_F(PdfFontObjectsTest, UnreferencedSubFontsWriteNothing) {
  ASSERT_EQ(WriteDocument("unused.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            Show(w, index, u"AB", 72, 700);
                            CPdfFont* font = w.GetFont(index);
                            int subFont = -1;
                            BYTE code = 0;
                            WORD character = 0;
                            // Asks for a code for a glyph that is not part of "AB". This creates
                            // the sub-font without showing anything from it, so its object number
                            // is still 0.
                            ASSERT_EQ(font->GetSynthCode(26, 26, &subFont, &code, &character), 1);
                            EXPECT_EQ(font->GetSynthFont(subFont)->ObjectNumber, 0);
                          }),
            1);
  ExpectQpdfClean("unused.pdf");
  // An object written for the unused sub-font would carry that number 0 in its header, which this
  // search would find.
  EXPECT_EQ(ReadHostText(HostPdfPath("unused.pdf")).find("\n0 0 obj"), std::string::npos);
  EXPECT_EQ(PdfFonts("unused.pdf").size(), 1u);
}

// Face names come from the job: every byte that is not a regular character
// of a name is escaped in /BaseFont, /FontName and the CMap.
TEST_F(PdfFontObjectsTest, NamesFromTheJobAreEscaped) {
  ASSERT_EQ(WriteDocument("names.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            w.MapEmbeddedFaceName("Text Test", "Odd#/%>\\(Name)[x]<y>{z}");
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            Show(w, index, u"AB \u6F22", 72, 700);
                          }),
            1);
  ExpectQpdfClean("names.pdf");
  const std::string file = ReadHostText(HostPdfPath("names.pdf"));
  // '#' itself becomes "#23", otherwise a reader would take it as the start of an escape. Letters
  // stay as they are, and each delimiter becomes '#' with two hex digits, such as '(' to "#28".
  const std::string escaped = "Odd#23#2F#25#3E#5C#28Name#29#5Bx#5D#3Cy#3E#7Bz#7D";
  const std::string decoded = Decoded("names.pdf");
  const size_t registry = decoded.find("/Registry (/");
  ASSERT_NE(registry, std::string::npos);
  // "/Registry (/" is 12 characters long and the tag takes 6 more, so offset 18 is the '+'. The
  // two extra characters of the length are that '+' and the closing parenthesis.
  EXPECT_EQ(decoded.substr(registry + 18, escaped.size() + 2), "+" + escaped + ")");
  EXPECT_NE(FontDictionary(file, "/F1").find("/BaseFont /" + escaped + "\n"), std::string::npos);
  EXPECT_NE(FontDictionary(file, "/F1+1").find("+" + escaped + "\n"), std::string::npos);
  const std::vector<FontRow> rows = PdfFonts("names.pdf");
  ASSERT_EQ(rows.size(), 2u);
  // The order of the rows is not relied on. A '+' at index 6, right after a six-letter tag, marks
  // the sub-font.
  const bool subFirst = rows[0].name.find('+') == 6;
  EXPECT_EQ(rows[subFirst ? 1 : 0].name, "Odd#/%>\\(Name)[x]<y>{z}");
  EXPECT_EQ(rows[subFirst ? 0 : 1].name.substr(6), "+Odd#/%>\\(Name)[x]<y>{z}");
  EXPECT_EQ(Words(PdfToText("names.pdf")), "AB \u6F22") << "the CMap reads";
}

// Every embedded program loads in FreeType and fontTools, has the right
// checksums, only the tables a PDF font keeps, the cmap of its kind, and
// the advances and outlines of the source glyphs it shows.
TEST_F(PdfFontObjectsTest, EmbeddedProgramsAreCompleteSubsets) {
  VQX_REQUIRE_FONT(kLiberationSans, "fonts-liberation");
  WriteLines("programs.pdf", {{Describe("Arial"), 1, u"Quick brown fox, \u00C5ngstr\u00F6m \u00E9t\u00E9"},
                              {Describe("Text Test"), 1, u"ABC \u6F22\u5B57 ace"}});
  const std::string file = ReadHostText(HostPdfPath("programs.pdf"));
  FreeTypeFace liberation(ReadHostFile(kLiberationSans));
  const std::vector<int> programs = FontFileObjects("programs.pdf");
  ASSERT_EQ(programs.size(), 3u) << "the Liberation sub-font, the test font and its sub-font";
  const std::string kept = "cmap cvt fpgm glyf head hhea hmtx loca maxp name post prep";
  for (int number : programs) {
    SCOPED_TRACE(number);
    // The font dictionary whose descriptor names this program.
    const size_t descriptorAt = file.rfind(" 0 obj\n", file.find("/FontFile2 " + std::to_string(number) + " "));
    const int descriptor = std::stoi(file.substr(file.rfind('\n', descriptorAt) + 1));
    const size_t dictionaryAt = file.find("/FontDescriptor " + std::to_string(descriptor) + " 0 R");
    // The text ends where /FontDescriptor starts, so it holds only the entries written before it.
    // /FirstChar, /Widths and /ToUnicode must therefore precede /FontDescriptor in the writer's
    // output, or the checks below do not find them.
    const std::string dictionary =
        file.substr(file.rfind("<<\n", dictionaryAt), dictionaryAt - file.rfind("<<\n", dictionaryAt));
    const bool sub = dictionary.find("/ToUnicode") != std::string::npos;

    const std::string bytes = StreamData("programs.pdf", number);
    FreeTypeFace face(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(face.Ok()) << "FreeType loads it";
    const ProgramFacts facts = ReadProgram(bytes);
    EXPECT_TRUE(facts.tablesOk);
    EXPECT_TRUE(facts.fileOk) << "checkSumAdjustment";
    EXPECT_EQ(facts.glyphs, face.NumGlyphs());
    for (const char* absent : {"OS/2", "GSUB", "GPOS", "kern"})
      EXPECT_EQ(facts.tables.find(absent), std::string::npos) << facts.tables;
    std::istringstream tables(facts.tables);
    for (std::string tag; tables >> tag;) EXPECT_NE(kept.find(tag), std::string::npos) << tag;
    // A sub-font carries only the Macintosh cmap (1,0), which maps its own codes to glyphs. The
    // font's own program has the Windows Unicode cmap (3,1) as well.
    EXPECT_EQ(facts.cmaps, sub ? "1,0" : "1,0 3,1");

    // /Widths against the program's advances.
    const int first = Entry(dictionary, "/FirstChar");
    const std::vector<int> widths = Widths(dictionary);
    int checked = 0;
    for (const auto& [code, glyph] : facts.mac) {
      // Skips codes outside the /Widths range and codes that lead to glyph 0, the missing glyph.
      // The count of checked codes below makes sure that not too many were skipped.
      if (code < first || code - first >= static_cast<int>(widths.size()) || glyph.glyph == 0) continue;
      // /Widths holds rounded integers at em 1000, hence the tolerance of one unit.
      EXPECT_NEAR(widths[code - first], glyph.advance * 1000.0 / facts.units, 1.0) << code;
      ++checked;
    }
    // Every code of a sub-font; the seven used codes of "ABC ace".
    if (sub)
      EXPECT_EQ(checked, static_cast<int>(widths.size())) << dictionary;
    else
      EXPECT_EQ(checked, 7) << dictionary;

    // Outlines: each code of a Liberation sub-font against the source glyph
    // of its character.
    if (dictionary.find("LiberationSans") == std::string::npos) continue;
    const std::string cmap = StreamData("programs.pdf", Entry(dictionary, "/ToUnicode"));
    std::istringstream lines(cmap);
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
      unsigned code = 0, character = 0;
      // Picks the mapping lines out of the CMap. "<21> <0041>" gives code 33 and the character
      // 'A', and lines of another form are passed over.
      if (std::sscanf(line.c_str(), "<%2X> <%4X>", &code, &character) != 2) continue;
      // FT_Get_Char_Index looks in the selected charmap, so the Macintosh one has to be chosen
      // before codes can be looked up. The source face is asked by Unicode character instead,
      // since glyph numbers need not agree between the two.
      ASSERT_EQ(FT_Select_Charmap(face.Face(), FT_ENCODING_APPLE_ROMAN), 0);
      const unsigned glyph = FT_Get_Char_Index(face.Face(), code);
      EXPECT_NE(glyph, 0u) << code;
      EXPECT_EQ(face.Outline(glyph), liberation.Outline(liberation.CharIndex(character))) << std::hex << character;
      EXPECT_EQ(face.Advance(glyph), liberation.Advance(liberation.CharIndex(character))) << std::hex << character;
      ++compared;
    }
    // The line's 21 distinct characters, and the components of its
    // accented letters that have characters of their own.
    EXPECT_GE(compared, 21);
  }
}

// A glyph that no character maps to (DejaVu Sans has accents for capitals
// that only its layout tables reach) gets a code of a sub-font, which the
// ToUnicode map gives as the space, with the glyph's own width.
TEST_F(PdfFontObjectsTest, AGlyphWithoutACharacterReadsAsASpace) {
  VQX_REQUIRE_FONT(kDejaVuSans, "fonts-dejavu-core");
  FreeTypeFace dejavu(ReadHostFile(kDejaVuSans));
  // FreeType gives 0 for a name it does not find, so the next check stops the test if the
  // installed font has no such glyph.
  const WORD accent = static_cast<WORD>(FT_Get_Name_Index(dejavu.Face(), const_cast<char*>("Dieresis")));
  ASSERT_NE(accent, 0);
  ASSERT_FALSE(dejavu.Outline(accent).empty());
  ASSERT_EQ(WriteDocument("nochar.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index = w.AddFont(Describe("DejaVu Sans"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            GlyphRun run = Run(w, index, u"AB", kSize);
                            // The accent goes between 'A' and 'B', with an advance of 0 at the
                            // same index. Both vectors must stay the same length, as ShowGlyphs
                            // takes them with one count.
                            run.glyphs.insert(run.glyphs.begin() + 1, accent);
                            run.advances.insert(run.advances.begin() + 1, 0);
                            ASSERT_EQ(w.ShowGlyphs(72, 700, run.glyphs.data(), run.Count(), run.advances.data()), 1);
                          }),
            1);
  ExpectQpdfClean("nochar.pdf");
  const std::string sub = FontDictionary(ReadHostText(HostPdfPath("nochar.pdf")), "/F1+1");
  ASSERT_FALSE(sub.empty());
  const std::string cmap = StreamData("nochar.pdf", Entry(sub, "/ToUnicode"));
  // The codes the map gives as the space: the accent's alone.
  std::vector<unsigned> spaces;
  std::istringstream lines(cmap);
  for (std::string line; std::getline(lines, line);) {
    unsigned code = 0, character = 0;
    if (std::sscanf(line.c_str(), "<%2X> <%4X>", &code, &character) == 2 && character == 0x20) spaces.push_back(code);
  }
  ASSERT_EQ(spaces.size(), 1u) << cmap;
  const std::vector<int> widths = Widths(sub);
  // Turns the code into an index of /Widths, which starts at code 32. A code below 32 would wrap
  // to a huge unsigned value and be caught by the bounds check.
  const unsigned slot = spaces[0] - 32;
  ASSERT_LT(slot, widths.size());
  // The expected width is the font's own advance, rounded at em 1000, although the run gave the
  // accent an advance of 0.
  EXPECT_EQ(widths[slot], (dejavu.Advance(accent) * 1000 + dejavu.UnitsPerEm() / 2) / dejavu.UnitsPerEm());
  EXPECT_EQ(Words(PdfToText("nochar.pdf")), "AB") << "the accent has no advance of its own";
}

// A font whose Windows cmap is in Shift-JIS keeps its characters in that
// code page; the ToUnicode map gives them as Unicode.
TEST_F(PdfFontObjectsTest, ANonUnicodeCmapMapsThroughItsCodePage) {
  TextFontSpec spec;
  // The last two values are Shift-JIS codes, not Unicode: 0x8ABF stands for U+6F22 and 0x8E9A for
  // U+5B57, the characters expected back at the end.
  spec.characters = {u'A', static_cast<char16_t>(0x8ABF), static_cast<char16_t>(0x8E9A)};  // A, kan, ji
  spec.family = "Text Sjis";
  spec.windowsEncoding = 2;
  AddFont(fixtures::TextFont(spec), "textsjis.ttf");
  ASSERT_EQ(WriteDocument("sjis.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index =
                                w.AddFont(Describe("Text Sjis", 400, 0, -40, SHIFTJIS_CHARSET), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            ASSERT_EQ(w.SelectMeasuringFont(index, nullptr), 1);
                            EXPECT_EQ(w.GetFont(index)->Ttf->GetCmapCodePage(), 932u);
                            // Glyph numbers follow the order of spec.characters from 1, so 2 and 3
                            // are the two kanji. They are passed directly, without laying out a
                            // text through Run.
                            const WORD glyphs[2] = {2, 3};
                            const double advances[2] = {5.4, 6};
                            ASSERT_EQ(w.ShowGlyphs(72, 700, glyphs, 2, advances), 1);
                          }),
            1);
  ExpectQpdfClean("sjis.pdf");
  EXPECT_EQ(Words(PdfToText("sjis.pdf")), "\u6F22\u5B57");
}

TEST_F(PdfFontObjectsTest, EncryptedFontsStillRead) {
  // Both key lengths must leave the fonts readable: their widths and programs, and the ToUnicode
  // maps that the text comes from, all lie in the encrypted document.
  for (int bits : {40, 128}) {
    SCOPED_TRACE(bits);
    CPdfOptions options;
    options.Secure = 1;
    options.KeyLength = bits;
    options.UserPassword = "user";
    options.OwnerPassword = "owner";
    options.Permissions = 0xFFFFFFFF;
    WriteLines("secret.pdf", {{Describe("Arial"), 1, u"Secret text"}, {Describe("Text Test"), 1, u"ABC"}}, options);
    ExpectQpdfClean("secret.pdf", "user");
    EXPECT_EQ(Words(PdfToText("secret.pdf", "user")), "Secret text ABC");
    const ToolResult fonts = RunTool("pdffonts -upw user '" + HostPdfPath("secret.pdf") + "'");
    EXPECT_EQ(fonts.exitCode, 0) << fonts.output;
    // These are the embedded, subset and Unicode columns of pdffonts, so at least one font must
    // have all three. The Arial text goes through a sub-font, which has them.
    EXPECT_NE(fonts.output.find("yes yes yes"), std::string::npos) << fonts.output;
  }
}

// A font with CFF outlines cannot be embedded as TrueType: its WinAnsi text
// stays text through its own codes, and its other characters go through a
// sub-font that carries the font's CFF program, as a CIDFont.
TEST_F(PdfFontObjectsTest, AFontThatCannotBeEmbeddedKeepsItsText) {
  // U+0103 is not in the WinAnsi set, so this one character brings in the sub-font while the rest
  // stays in the font's own codes.
  WriteLines("cff.pdf", {{Describe("Cantarell"), 1, u"Plain text \u0103"}});
  ExpectQpdfClean("cff.pdf");
  std::map<std::string, FontRow> rows;
  // Rows with the same kind of name fall on one key, so the size check below means that both kinds
  // are present, not that there are just two rows.
  for (const FontRow& row : PdfFonts("cff.pdf")) rows[row.name.find('+') == std::string::npos ? "own" : "sub"] = row;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["own"].type, "TrueType");
  EXPECT_FALSE(rows["own"].embedded) << rows["own"].name;
  EXPECT_EQ(rows["sub"].type, "CID Type 0C");
  EXPECT_TRUE(rows["sub"].embedded) << rows["sub"].name;
  EXPECT_TRUE(rows["sub"].unicode) << rows["sub"].name;
  const std::string file = ReadHostText(HostPdfPath("cff.pdf"));
  EXPECT_NE(file.find("/Name /F1\n"), std::string::npos) << "its WinAnsi text through the font itself";
  EXPECT_NE(file.find("/Subtype /CIDFontType0C"), std::string::npos);
  EXPECT_EQ(Words(PdfToText("cff.pdf")), "Plain text \u0103");
}

int ManagerLoaded() { return 1; }
// Answers 1 for whatever device context it gets, so every font selected while this table is
// installed counts as one of the manager's.
int EveryFontIsItsOwn(HDC) { return 1; }
int ManagerFinished() { return 1; }
const AtmEntryPoints kManagerOfEveryFont = {ManagerLoaded, EveryFontIsItsOwn, ManagerFinished};

// Where the program of a Type 1 font is embedded it is the TrueType data the
// font was read as, and the dictionary says so; without a program the font
// is named a Type 1 font.
TEST_F(PdfFontObjectsTest, AType1FontIsTrueTypeWhereItsProgramGoesWithIt) {
  // The table has to be in place before InitATMClient, which is meant to find these functions and
  // not an installed library.
  SetATMLibraryForTesting(&kManagerOfEveryFont);
  CPdfFile::AtmAvailable = InitATMClient();
  ASSERT_EQ(CPdfFile::AtmAvailable, 1);
  CPdfFile::Unattended = 1;
  WriteLines("type1.pdf", {{Describe("Text Test"), 0, u"AB\u6F22"}, {Describe("Text Test", 700), 1, u"AB"}});
  // These members are static and would carry over into later tests, so they are reset before the
  // results are examined. A failed ASSERT inside WriteLines returns only from WriteLines, so the
  // reset still happens then.
  CPdfFile::AtmAvailable = 0;
  CPdfFile::Type1Accepted = 0;
  SetATMLibraryForTesting(nullptr);
  (void)FreeATMClient();
  ExpectQpdfClean("type1.pdf");
  std::map<std::string, FontRow> rows;
  for (const FontRow& row : PdfFonts("type1.pdf"))
    rows[row.name.find('+') == std::string::npos ? row.name : "sub"] = row;
  // The regular font without a program, its sub-font for U+6F22, and the embedded bold font.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows["sub"].type, "TrueType");
  EXPECT_TRUE(rows["sub"].embedded);
  EXPECT_EQ(rows["TextTest"].type, "Type 1");
  EXPECT_FALSE(rows["TextTest"].embedded);
  EXPECT_EQ(rows["TextTest,Bold"].type, "TrueType");
  EXPECT_TRUE(rows["TextTest,Bold"].embedded);
  const std::string file = ReadHostText(HostPdfPath("type1.pdf"));
  EXPECT_NE(FontDictionary(file, "/F1+1").find("/Subtype /TrueType\n"), std::string::npos);
  EXPECT_EQ(Words(PdfToText("type1.pdf")), "AB\u6F22 AB");
}

// One progress step per font between the first and the last; a 0 from the
// progress function fails the finish.
TEST_F(PdfFontObjectsTest, FinishStepsOncePerFont) {
  struct Progress {
    std::vector<std::pair<DWORD, DWORD>> calls;
    // Counts calls from 1, as the call is recorded before the comparison. 99 lies beyond the four
    // calls expected here, so that round is never cancelled.
    size_t failAt = 99;
  };
  // Captures nothing: the record of calls arrives through `context`, the pointer given to Finish.
  auto record = [](DWORD step, DWORD steps, void* context) {
    Progress* progress = static_cast<Progress*>(context);
    progress->calls.push_back({step, steps});
    return progress->calls.size() == progress->failAt ? 0 : 1;
  };
  for (size_t failAt : {size_t{99}, size_t{2}}) {
    Progress progress;
    progress.failAt = failAt;
    CPdfFile writer;
    ASSERT_TRUE(PutOutputFolder());
    ASSERT_EQ(writer.Open(PdfPath("steps.pdf").c_str(), CPdfOptions()), 1);
    ASSERT_EQ(writer.StartPage(kLetterPaper, kLetterPage, 600), 1);
    for (const char* face : {"Text Test", "Arial"}) {
      const int index = writer.AddFont(Describe(face), 1, nullptr);
      writer.SetFont(index, kHeight, 0, nullptr, nullptr);
      Show(writer, index, u"AB", 72, 700);
    }
    ASSERT_EQ(writer.EndPage(), 1);
    const int finished = writer.Finish(record, &progress);
    if (failAt == 99) {
      EXPECT_EQ(finished, 1);
      // Two fonts make three steps: 0 at the start, 1 and 2 after the fonts, and 3 at the end. The
      // Arial text goes through a sub-font, which adds no step of its own.
      EXPECT_EQ(progress.calls, (std::vector<std::pair<DWORD, DWORD>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    } else {
      EXPECT_EQ(finished, 0) << "cancelled after the first font";
      // The second call, step 1, returned 0, and Finish must not report again after that.
      EXPECT_EQ(progress.calls.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace vqxtest
