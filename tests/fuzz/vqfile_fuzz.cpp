// libFuzzer target of the spool-file object: the bytes as a file opened
// read-write (version, trailer, TOC, the deferred repair), every record
// read as the player reads it (with the RLE expansion of DIB bits), every
// page and the whole document played into a player that does nothing (with
// objects loaded on demand, then by the pre-pass), the pages placed on a
// target by every fit mode, a page edit with its trailer rewrite, and the
// bytes as a collection whose first members are extracted and opened.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/spool/ImageRecords.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "reader/file/CVqFile.h"
#include "reader/file/CVqPlayer.h"
#include "support/base/ProductInfo.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_fonts.h"
#include "tests/fuzz/fuzz_jobs.h"

namespace {

constexpr const char* kPath = "C:\\fuzz.spl";
constexpr int kMaxRecords = 4096;
constexpr int kMaxPages = 64;
constexpr DWORD kMaxMembers = 3;

void ReadEveryRecord(CVqFile& file) {
  if (!file.Seek(4, FILE_BEGIN)) return;
  RecordDescriptor record{};
  for (int i = 0; i < kMaxRecords && file.ReadRecordHeader(&record, ReadForPlaying); ++i) {
    // The expansion is under test, also of headers the player would refuse:
    // its result does not matter here.
    if (record.opcode == OpDib && record.remaining > 0 && record.consumed >= kDibHeadSize)
      (void)file.ExpandRleDib(record.data + kDibAt);
    if (!file.SkipRecordRest(&record)) break;
  }
}

// Damaged files stop playing where they break: what is under test is that
// they stop safely, so the results of playing and editing are dropped.
void UseFile(CVqFile& file) {
  ReadEveryRecord(file);
  const int pages = file.GetNumPages(1);
  const RECT target{0, 0, 850, 1100};
  for (int page = 0; page < pages && page < kMaxPages; ++page) {
    (void)file.PlayRecords(PlayModePage, page);
    for (int fitMode = 1; fitMode <= 4; ++fitMode) {
      RECT placement, device;
      file.ScalePage(page, &target, fitMode, &placement, &device);
    }
  }
  (void)file.PlayRecords(PlayModeTrailer, 0);
  (void)file.PlayRecords(PlayModeAll, 0);
  if (file.ParseObjects() && pages > 0) (void)file.PlayRecords(PlayModePage, 0);
  // Edits only in memory but one, whose rewrite (with its flushes) is slow.
  file.SetReadWrite(0);
  (void)file.DeletePage(0);
  (void)file.UndeletePage(0);
  file.SetReadWrite(1);
  (void)file.InsertPage(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder; boxes answer by
  // themselves.
  static const std::string root = MakeFuzzFolder("vqfile");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  // The player measures text with fonts found through fontconfig.
  LoadFontConfigurationOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteFuzzInput(kPath, data, size)) return 0;

  CVqPlayer file(FALSE);
  UseEachJob(file, kPath, 1, kMaxMembers, [](auto& job) { UseFile(job); });
  platform::ClearMessageBoxLog();
  return 0;
}
