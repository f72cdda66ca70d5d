// The fixture of the spool-file tests: a machine and product record of
// their own, the test strings (so reported errors are logged with their
// detail), files written into the machine and opened, and helpers to find
// what was reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

// zlib's own inflate of a whole stream (the independent oracle of the
// codecs): the output, and in *ended whether the stream ended exactly at
// the end of the data.
std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, int windowBits, bool* ended);
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
// Text-like bytes that deflate well.
std::vector<uint8_t> CompressibleBytes(size_t size);

class SpoolTest : public SupportTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the bytes to a file of the machine (a Windows path) and opens it
  // for reading and writing; the fixture closes it.
  HANDLE OpenBytes(const std::vector<uint8_t>& bytes, const std::string& path = "C:\\job.spl");
  // Creates an empty file (or truncates it) for writing and reading.
  HANDLE CreateEmpty(const std::string& path);
  // The whole content of a file of the machine.
  std::vector<uint8_t> Contents(const std::string& path) const;

  bool Reported(const std::string& text) const;
  size_t ReportCount() const;

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace vqxtest
