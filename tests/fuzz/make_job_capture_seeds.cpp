// Writes the seed files of the job capture's fuzz target into a folder:
// captured streams with no fix-up list, one, two, one with a WORD length
// and a remainder, and damaged ones (a pair outside the stream, a list
// longer than the file, no end record).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTrailer = 24;

void Dword(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Record(Bytes& out, uint8_t opcode, const Bytes& body) {
  out.push_back(opcode);
  if (body.size() < 254) {
    out.push_back(static_cast<uint8_t>(body.size()));
  } else {
    out.push_back(254);
    out.push_back(static_cast<uint8_t>(body.size()));
    out.push_back(static_cast<uint8_t>(body.size() >> 8));
  }
  out.insert(out.end(), body.begin(), body.end());
}

Bytes Pairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  Bytes body;
  for (auto [offset, value] : pairs) {
    Dword(body, offset);
    Dword(body, value);
  }
  return body;
}

// Magic, version record, a page start, a record with two deferred DWORDs
// (offsets 16 and 20), the trailer at 24, the lists and the end record.
Bytes Stream(const std::vector<Bytes>& lists, bool withEnd = true) {
  Bytes out = {'Q', 'U', 'I', 'L'};
  Record(out, 1, {0x0C, 0x00, 0x00, 0x80, 0x40, 0x01});
  Record(out, 5, {});
  Record(out, 0x30, Bytes(8, 0));
  Record(out, 0x25, {1, 2, 3, 4});
  for (const Bytes& list : lists) Record(out, 0x20, list);
  if (withEnd) {
    Bytes end;
    Dword(end, kTrailer);
    Record(out, 0x26, end);
  } else {
    Dword(out, kTrailer);
  }
  return out;
}

void Write(const std::string& folder, const std::string& name, const Bytes& seed) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  Bytes wordList;
  for (int i = 0; i < 40; ++i) Dword(wordList, i % 2 == 0 ? 16 : 20);
  wordList.insert(wordList.end(), {1, 2, 3, 4});
  Bytes longList = Stream({Pairs({{16, 1}})});
  longList[30 + 1] = 200;
  Write(folder, "none", Stream({}));
  Write(folder, "one", Stream({Pairs({{16, 0x11111111}, {20, 0x22222222}})}));
  Write(folder, "two", Stream({Pairs({{16, 1}}), Pairs({{20, 2}})}));
  Write(folder, "word_length", Stream({wordList}));
  Write(folder, "outside", Stream({Pairs({{0xFFFFFFF0, 1}})}));
  Write(folder, "long_list", longList);
  Write(folder, "no_end", Stream({Pairs({{16, 1}})}, false));
  return 0;
}
