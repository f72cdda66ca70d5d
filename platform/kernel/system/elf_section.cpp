// Finding a section in an ELF file.
#include "platform/kernel/system/elf_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Looks a section up by name and copies its bytes out. ReadElfSection opens the file and takes its
// size; Find then checks the ELF header, loads the section table, loads the name table that the
// header points to, and walks the sections until a name matches. Each offset and size read from
// the file passes Inside before ReadAt uses it, and sizes are capped before memory is allocated
// for them.
constexpr size_t kHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr size_t kMaxSections = 4096;

// Built byte by byte, so the result does not depend on the host's byte order or on alignment:
// bytes 34 12 give 0x1234.
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const unsigned char* p) { return static_cast<uint32_t>(Read16(p) | (Read16(p + 2) << 16)); }
uint64_t Read64(const unsigned char* p) { return Read32(p) | (static_cast<uint64_t>(Read32(p + 4)) << 32); }

// Reads `size` bytes at `offset`, which the caller checked against the file.
bool ReadAt(int fd, uint64_t offset, size_t size, void* into) {
  size_t done = 0;
  while (done < size) {
    // pread may return fewer bytes than asked, so the loop goes on from `done`. End of file before
    // `size` bytes counts as failure, as when the file shrank after its size was taken.
    const ssize_t got = pread(fd, static_cast<char*>(into) + done, size - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  // Compares with the room left, because offset + size could wrap around. In a file of 100 bytes,
  // offset 90 with size 20 fails, as only 10 are left; the first test keeps the subtraction from
  // wrapping.
  return offset <= fileSize && size <= fileSize - offset;
}

struct Section {
  uint32_t name;
  uint64_t offset, size;
  uint32_t type;
};

ElfRead Find(int fd, uint64_t fileSize, const char* wanted, std::string* bytes) {
  unsigned char header[kHeaderSize];
  if (fileSize < kHeaderSize || !ReadAt(fd, 0, kHeaderSize, header)) return ElfRead::NotElf;
  // Byte 4 is 2 for 64-bit and byte 5 is 1 for little-endian; the fixed field offsets below hold
  // for that layout alone.
  if (std::memcmp(header,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 || header[5] != 1)
    return ElfRead::NotElf;
  const uint64_t tableOffset = Read64(header + 0x28);
  const uint16_t entrySize = Read16(header + 0x3A), count = Read16(header + 0x3C), namesIndex = Read16(header + 0x3E);
  // With at most 4096 entries of 64 bytes, the table allocated below stays within 256 KB.
  if (count == 0 || count > kMaxSections || entrySize != kSectionHeaderSize || namesIndex >= count ||
      !Inside(tableOffset, uint64_t{count} * kSectionHeaderSize, fileSize)) {
    return ElfRead::NotElf;
  }
  std::vector<unsigned char> table(size_t{count} * kSectionHeaderSize);
  if (!ReadAt(fd, tableOffset, table.size(), table.data())) return ElfRead::CannotRead;
  auto at = [&](size_t i) {
    const unsigned char* p = table.data() + i * kSectionHeaderSize;
    return Section{Read32(p), Read64(p + 0x18), Read64(p + 0x20), Read32(p + 4)};
  };
  const Section names = at(namesIndex);
  if (!Inside(names.offset, names.size, fileSize) || names.size > kMaxElfSection) return ElfRead::NotElf;
  std::string nameTable(names.size, '\0');
  if (!ReadAt(fd, names.offset, nameTable.size(), nameTable.data())) return ElfRead::CannotRead;
  const size_t wantedLength = std::strlen(wanted);
  for (size_t i = 0; i < count; ++i) {
    const Section section = at(i);
    // The name must end inside the table.
    if (section.name >= nameTable.size() || nameTable.size() - section.name <= wantedLength) continue;
    // The terminator is compared too, so a longer name that merely starts with the wanted one does
    // not match.
    if (nameTable.compare(section.name, wantedLength + 1, std::string(wanted, wantedLength + 1)) != 0) continue;
    constexpr uint32_t kNoBits = 8;  // SHT_NOBITS: no bytes in the file
    // The first section with the name decides: when it is unusable, later ones are not tried.
    if (section.type == kNoBits || section.size > kMaxElfSection || !Inside(section.offset, section.size, fileSize)) {
      return ElfRead::NotElf;
    }
    bytes->assign(section.size, '\0');
    return ReadAt(fd, section.offset, bytes->size(), bytes->data()) ? ElfRead::Found : ElfRead::CannotRead;
  }
  return ElfRead::NoSection;
}

}  // namespace

ElfRead ReadElfSection(const std::string& hostPath, const char* name, std::string* bytes) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ElfRead::CannotRead;
  struct stat status;
  // Stands when fstat fails; every path from here on reaches the close.
  ElfRead result = ElfRead::CannotRead;
  if (fstat(fd, &status) == 0) {
    result = S_ISREG(status.st_mode) ? Find(fd, static_cast<uint64_t>(status.st_size), name, bytes) : ElfRead::NotElf;
  }
  close(fd);
  return result;
}

}  // namespace platform
