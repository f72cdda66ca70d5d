// The link annotations the writer adds to a page: their array, borders,
// colours and URI actions, read back by qpdf and mupdf.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/pdf/pdf_images.h"

namespace vqxtest {
namespace {

class CPdfFileLinksTest : public PdfTest {
 protected:
  // Every link of the document as mupdf reads it: "page x0 y0 x1 y1 uri" a
  // line, the box in points from the page's top left.
  std::string MupdfLinks(const std::string& name, const std::string& password = "") {
    const std::string script = Root() + "/links.js";
    WriteHostText(script,
                  "var doc = new Document(scriptArgs[0]);\n"
                  "if (scriptArgs.length > 1 && !doc.authenticatePassword(scriptArgs[1])) throw 'password';\n"
                  "for (var p = 0; p < doc.countPages(); ++p) {\n"
                  "  var links = doc.loadPage(p).getLinks();\n"
                  "  for (var i = 0; i < links.length; ++i)\n"
                  "    print(p + ' ' + links[i].bounds.join(' ') + ' ' + links[i].uri);\n"
                  "}\n");
    const ToolResult run =
        RunTool("mutool run '" + script + "' '" + HostPdfPath(name) + "'" + (password.empty() ? "" : " " + password));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
  }
  static void WriteHostText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
};

// Each style gives its border, dash and colour; the array lists the
// annotations, each followed by its action, and the addresses become
// escaped ASCII URIs.
TEST_F(CPdfFileLinksTest, AnnotationsWithTheirBordersAndActions) {
  const struct {
    LinkStyle style;
    const char* address;
    const char* entries;  // between /A and /H
    const char* uri;      // as written
    const char* read;     // as mupdf reads it
  } cases[] = {
      {{2, 0, 0, 0, 0}, "http://example.com/", "/Border [0 0 1]\n", "(http://example.com/)", "http://example.com/"},
      {{2, 0, 1, 0, 0},
       "http://example.com/a(b)",
       "/Border [0 0 1 [3]]\n",
       "(http://example.com/a\\(b\\))",
       "http://example.com/a(b)"},
      {{2, 2, 0, 1, RGB(0, 0, 255)},
       "http://www.example.com/a b",
       "/Border [0 0 3]\n/C [0 0 1]\n",
       "(http://www.example.com/a%20b)",
       "http://www.example.com/a%20b"},
      {{1, 2, 1, 1, RGB(255, 0, 0)},
       "mailto:a@example.com",
       "/Border [0 0 0]\n",
       "(mailto:a@example.com)",
       "mailto:a@example.com"},
      {{0, 0, 0, 0, RGB(128, 128, 128)},
       "http://example.com/caf\xE9",
       "/Border [0 0 0]\n",
       "(http://example.com/caf%C3%A9)",
       "http://example.com/caf%C3%A9"},
  };
  const int count = static_cast<int>(std::size(cases));
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(
                writer, "links.pdf", CPdfOptions(), 2,
                [&](CPdfFile& w) {
                  if (w.GetPageIndex() != 0) return;
                  // An image: its objects, written aside while the
                  // page was open, come between the page and its links.
                  DibFixture dib;
                  MakeDib({2, 2, 24, false, BI_RGB, {}, {}, [](int x, int) -> DWORD { return x ? 0xFF : 0; }}, &dib);
                  EXPECT_EQ(w.DrawDib(0xCC, RECT{600, 600, 840, 840}, &dib.record), 1);
                  for (int n = 0; n < count; ++n) {
                    w.SetAutoLinks(1, &cases[n].style);
                    const double box[4] = {72.0 + n, 700.0 - 20 * n, 200.5 + n, 712.0 - 20 * n};
                    EXPECT_EQ(w.AddLink(box, cases[n].address, 0), 1);
                  }
                }),
            1);
  ExpectQpdfClean("links.pdf");

  // Page 1 is object 6 (content 4, its length 5); the array takes the next
  // number, the links the ones after it in pairs.
  const std::string pageText = ObjectText("links.pdf", 6);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(pageText, match, std::regex("/Annots (\\d+) 0 R\n>>\nendobj")));
  const int array = std::stoi(match[1]);
  std::string expected = std::to_string(array) + " 0 obj\n[";
  for (int n = 0; n < count; ++n) expected += (n ? " " : "") + std::to_string(array + 1 + 2 * n) + " 0 R";
  EXPECT_EQ(ObjectText("links.pdf", array), expected + "]\nendobj\n");

  for (int n = 0; n < count; ++n) {
    const int annotation = array + 1 + 2 * n;
    char rect[96];
    std::snprintf(rect, sizeof rect, "/Rect [%d %d %d.5 %d]\n", 72 + n, 700 - 20 * n, 200 + n, 712 - 20 * n);
    EXPECT_EQ(ObjectText("links.pdf", annotation),
              std::to_string(annotation) + " 0 obj\n<<\n/Type /Annot\n/Subtype /Link\n" + rect + "/A " +
                  std::to_string(annotation + 1) + " 0 R\n" + cases[n].entries + "/H /I\n>>\nendobj\n")
        << n;
    EXPECT_EQ(ObjectText("links.pdf", annotation + 1),
              std::to_string(annotation + 1) + " 0 obj\n<<\n/S /URI\n/URI " + cases[n].uri + "\n>>\nendobj\n")
        << n;
  }
  // The links ended with their page: the second has none.
  const std::string file = ReadHostText(HostPdfPath("links.pdf"));
  EXPECT_LT(file.find("/Subtype /Image"), file.find("\n" + std::to_string(array) + " 0 obj\n"));
  EXPECT_EQ(file.find("/Annots", file.find("/Annots") + 1), std::string::npos);

  // mupdf finds each link where it was put, with its URI.
  std::string lines;
  for (int n = 0; n < count; ++n) {
    char line[160];
    std::snprintf(line, sizeof line, "0 %d %d %d.5 %d %s\n", 72 + n, 792 - (712 - 20 * n), 200 + n,
                  792 - (700 - 20 * n), cases[n].read);
    lines += line;
  }
  EXPECT_EQ(MupdfLinks("links.pdf"), lines);
}

// The colour of a visible border counts in the page's colour class, which
// the page keeps after its end.
TEST_F(CPdfFileLinksTest, VisibleBorderColoursCountInThePagesColourClass) {
  const struct {
    LinkStyle style;
    int colourClass;
  } cases[] = {
      {{2, 0, 0, 0, RGB(0, 0, 255)}, 2},
      {{2, 0, 0, 0, RGB(128, 128, 128)}, 1},
      {{1, 0, 0, 1, RGB(0, 0, 255)}, 0},
      {{2, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, "class.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              w.SetAutoLinks(1, &c.style);
                              const double box[4] = {10, 10, 20, 20};
                              EXPECT_EQ(w.AddLink(box, "http://example.com", 0), 1);
                              EXPECT_EQ(w.GetColorClass(), 0) << "counted when written";
                            }),
              1);
    EXPECT_EQ(writer.GetColorClass(), c.colourClass) << c.style.LinkColor;
  }
}

// In an encrypted document a URI is encrypted with its action object's key
// and two readers get the address back.
TEST_F(CPdfFileLinksTest, EncryptedUrisDecryptWithTheirActionsKey) {
  for (int keyLength : {40, 128}) {
    CPdfOptions options;
    options.Secure = 1;
    options.KeyLength = static_cast<WORD>(keyLength);
    options.UserPassword = "user";
    options.OwnerPassword = "owner";
    const std::string name = "secure" + std::to_string(keyLength) + ".pdf";
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, name, options, 1,
                            [&](CPdfFile& w) {
                              w.SetAutoLinks(1, nullptr);
                              const double box[4] = {72, 700, 144, 712};
                              EXPECT_EQ(w.AddLink(box, "http://example.com/a(b)\\c", 0), 1);
                              EXPECT_EQ(w.AddLink(box, "http://example.com/\xE9t\xE9", 0), 1);
                            }),
              1);
    ExpectQpdfClean(name, "user");
    const std::string file = ReadHostText(HostPdfPath(name));
    EXPECT_EQ(file.find("example.com"), std::string::npos) << "encrypted";
    EXPECT_EQ(MupdfLinks(name, "user"),
              "0 72 80 144 92 http://example.com/a(b)%5Cc\n0 72 80 144 92 http://example.com/%C3%A9t%C3%A9\n")
        << keyLength;
    // qpdf, decrypting with its own key, shows the same address.
    const ToolResult shown = RunTool("qpdf --password=user --show-object=9 '" + HostPdfPath(name) + "'");
    EXPECT_NE(shown.output.find("/URI (http://example.com/a\\(b\\)%5Cc)"), std::string::npos) << shown.output;
  }
}

}  // namespace
}  // namespace vqxtest
