// Writes the seed fonts of the TrueType fuzz target into a folder: small
// synthetic fonts and collections that reach every table parser.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fixtures/TtfBuilder.h"

using namespace fixtures;

namespace {

void Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ttf_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  FontSpec plain;
  Write(folder, "plain.ttf", MinimalFont(plain));
  FontSpec rich;
  rich.glyphs = 6;
  rich.longMetrics = 3;
  rich.longLoca = true;
  rich.cmapRecords = {{1, 0, 0}, {3, 0, 1}, {3, 1, 2}, {0, 3, 2}, {1, 0, 3}};
  rich.cmapSubtables = {CmapFormat0({{'A', 1}}), CmapFormat4({{0xF041, 2}}),
                        CmapFormat4({{'A', 1}, {'B', 2}, {'Z', 1}}), CmapFormat6(32, {0, 1, 2})};
  rich.extraTables = {{"GSUB", GsubVertTable({{1, 2}, {3, 4}}, 2, 1)}};
  rich.names = {{1, 0, 0, 1, "Seed"},
                {3, 1, 0x409, 1, "Seed Family"},
                {3, 1, 0x411, 1, "Seed Family", 1},
                {3, 1, 0x409, 4, "Seed", -1, 1}};
  std::vector<Table> tables = MinimalTables(rich);
  for (Table& t : tables) {
    if (t.tag == "post") t.data = PostTable(0x00020000, {0, 68, 258, 259, 3, 300, 1}, {"one", "two"});
  }
  Write(folder, "rich.ttf", BuildFont(tables));
  Write(folder, "collection.ttc", BuildCollection({MinimalTables(plain), MinimalTables(rich)}, {"glyf", "cmap"}));
  // Text fonts with composites, a byte cmap and CJK glyphs, for the PDF
  // writer's font work.
  TextFontSpec text;
  text.characters = u" ABCDEFGHabc\u03B1\u6F22";
  text.composites = {{u'Y', {2, 3}}, {u'Z', {15, 4}}};
  Write(folder, "text.ttf", TextFont(text));
  text.sharedRecord = true;
  text.macCmap = false;
  Write(folder, "text-shared.ttf", TextFont(text));
  return 0;
}
