// Writes the seed files of the pipe client's fuzz target into a folder:
// the replies of a dispatcher that answers well (a hive, a start accepted,
// a job file of the temporary folder, the end), of one that names a file
// where no job file may be, refuses the start, answers with texts that do
// not end, too long or empty, and of one that has nothing to say.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void AddReply(Bytes& seed, const Bytes& reply) {
  seed.push_back(static_cast<uint8_t>(reply.size() & 0xFF));
  seed.push_back(static_cast<uint8_t>(reply.size() >> 8));
  seed.insert(seed.end(), reply.begin(), reply.end());
}

Bytes Dword(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// UTF-16 text, with its NUL unless told otherwise.
Bytes Text(const std::u16string& text, bool withNul = true) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  if (withNul) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

void Write(const std::string& folder, const std::string& name, const std::vector<Bytes>& replies) {
  Bytes seed;
  for (const Bytes& reply : replies) AddReply(seed, reply);
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string folder = argv[1];
  const Bytes hive = Text(u"S-1-5-21-100-200-300-1004");
  Write(folder, "good.pipe", {hive, Dword(1), Text(u"C:\\WINDOWS\\Temp\\~VQ1A2B.tmp"), Dword(1)});
  Write(folder, "elsewhere.pipe",
        {hive, Dword(1), Text(u"C:\\Documents and Settings\\tester\\My Documents\\notes.doc"), Dword(1)});
  Write(folder, "linked.pipe", {hive, Dword(1), Text(u"C:\\WINDOWS\\Temp\\sub\\..\\~VQ1.tmp"), Dword(1)});
  Write(folder, "refused.pipe", {hive, Dword(0)});
  Write(folder, "unended.pipe", {Text(u"S-1-5-21", false), Dword(1), Text(std::u16string(300, u'x'), false)});
  Write(folder, "odd.pipe", {Bytes{1, 2, 3}, Bytes(4000, 0x41), Bytes{}, Bytes{0, 0}});
  Write(folder, "silent.pipe", {});
  return 0;
}
