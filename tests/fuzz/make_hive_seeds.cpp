// Writes the seeds of the hive-file fuzz target into a folder: hive files
// written by the hive writer (first byte 0: the file as it stands), and the
// same trees as rows (first byte 1: the rows the target writes into a
// database of its own).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/base/error.h"
#include "platform/registry/internal/hive_file.h"

using platform::registry::HiveFile;
using platform::registry::KeyTree;

namespace {

void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// The hive file of `tree`, behind the byte that marks a whole file.
std::string HiveBytes(const std::string& folder, const KeyTree& tree) {
  const std::string path = folder + "/.hive.tmp";
  unlink(path.c_str());
  if (HiveFile::Write(path, tree, true) != ERROR_SUCCESS) {
    std::fprintf(stderr, "make_hive_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(1, '\0');
  bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  return bytes;
}

std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// The rows' encoding: a kind byte (0 key, 1 value), then for a key its id,
// parent, name, class and time, for a value its key, order, name, type and
// data; numbers below 0xF0 are one byte, texts a length byte and the bytes.
std::string Text(const std::string& bytes) { return std::string(1, static_cast<char>(bytes.size())) + bytes; }
std::string KeyRow(char id, char parent, const std::string& name, const std::string& cls) {
  return std::string{0, id, parent} + Text(Utf16(name)) + Text(Utf16(cls)) + std::string(1, 7);
}
std::string ValueRow(char key, char order, const std::string& name, char type, const std::string& data) {
  return std::string{1, key, order} + Text(Utf16(name)) + std::string(1, type) + Text(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hive_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  KeyTree empty;
  Write(folder, "empty.hive", HiveBytes(folder, empty));

  KeyTree tree;
  tree.keyClass = u"Root class";
  tree.lastWrite = 133000000000000000;
  tree.values.push_back({u"Count", 4, std::string("\x03\0\0\0", 4)});
  tree.values.push_back({u"", 1, Utf16("default")});
  KeyTree printers;
  printers.name = u"Printers";
  KeyTree printer;
  printer.name = u"Vellum PDF";
  printer.keyClass = u"Class";
  printer.values.push_back({u"Name", 1, Utf16("Vellum PDF") + std::string(2, '\0')});
  printer.values.push_back({u"Ports", 7, Utf16("LPT1:") + std::string(4, '\0')});
  printers.subKeys.push_back(printer);
  tree.subKeys.push_back(printers);
  Write(folder, "printers.hive", HiveBytes(folder, tree));

  Write(folder, "printers.rows",
        std::string(1, 1) + KeyRow(1, 0, "", "Root class") + KeyRow(2, 1, "Printers", "") +
            KeyRow(3, 2, "Vellum PDF", "Class") + ValueRow(1, 1, "Count", 4, std::string("\x03\0\0\0", 4)) +
            ValueRow(3, 1, "Name", 1, Utf16("Vellum PDF")) + ValueRow(3, 2, "Ports", 7, Utf16("LPT1:")));
  return 0;
}
