/*
 * Supplies the spool tests with test data, an independent inflate, and files that are opened
 * through the platform's Windows-style calls. The fixture collects each handle it opens and closes
 * them all in TearDown, so a test does not close them itself. Reported errors are looked up in the
 * message box log, which SetUp clears so that reports from an earlier test do not count.
 */
#include "tests/reader/spool_fixture.h"

#include <fstream>
#include <iterator>

#include <zlib.h>

#include <random>

#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"

namespace vqxtest {

std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, int windowBits, bool* ended) {
  *ended = false;
  z_stream z = {};
  if (inflateInit2(&z, windowBits) != Z_OK) return {};
  std::vector<uint8_t> out;
  uint8_t chunk[65536];
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  // Input that stops early makes inflate return Z_BUF_ERROR once it can do no more, so the loop
  // ends there too. Whatever was decoded up to then is returned.
  while (result == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  *ended = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

std::vector<uint8_t> CompressibleBytes(size_t size) {
  static const char kText[] = "The quick brown fox jumps over the lazy dog; page 12 of 340. ";
  std::vector<uint8_t> bytes(size);
  // The slow i / 61 term shifts the pattern, so the text does not simply repeat. The modulus
  // leaves out the terminating zero.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(kText[(i * 7 + i / 61) % (sizeof kText - 1)]);
  return bytes;
}

void SpoolTest::SetUp() {
  SupportTest::SetUp();
  UseTestStrings();
  platform::ClearMessageBoxLog();
}

void SpoolTest::TearDown() {
  for (HANDLE handle : handles_) CloseHandle(handle);
  SupportTest::TearDown();
}

HANDLE SpoolTest::OpenBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  HANDLE file = CreateEmpty(path);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  // Writing leaves the file pointer at the end, and readers expect to begin at 0.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  return file;
}

HANDLE SpoolTest::CreateEmpty(const std::string& path) {
  // The sharing flags let a test create the same path again while the earlier handle is still open
  // until TearDown.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  if (file != INVALID_HANDLE_VALUE) handles_.push_back(file);
  return file;
}

std::vector<uint8_t> SpoolTest::Contents(const std::string& path) const {
  std::ifstream in(HostPath(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SpoolTest::Reported(const std::string& text) const {
  for (const auto& record : platform::MessageBoxLog()) {
    if (record.text.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t SpoolTest::ReportCount() const { return platform::MessageBoxLog().size(); }

}  // namespace vqxtest
