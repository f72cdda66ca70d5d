// The trailer in both forms: found through the last four bytes, its records
// handed over in order, and every broken trailer ending in a failure (never
// a loop, never a read past the file).
#include "reader/spool/SpoolTrailer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"
#include "tests/reader/spool_fixture.h"

using namespace fixtures;

namespace {

// Notes the opcodes in the order the reader hands the records over. The opcode is stored before
// the answer is given, so a refused record still appears as the last one in the list.
class RecordingVisitor : public CTrailerVisitor {
 public:
  explicit RecordingVisitor(int refuse = -1) : refuse_(refuse) {}
  bool OnTrailerRecord(const SpoolRecord& record) override {
    opcodes.push_back(record.header.opcode);
    return record.header.opcode != refuse_;
  }
  std::vector<int> opcodes;

 private:
  int refuse_;
};

// The one-page job with a TOC, a job name and a module name. With the Auto layout the trailer
// follows the version: back-linked at 8, closed by OpTrailerEnd at 9 and 12.
Bytes Job(uint32_t version, TrailerLayout layout = TrailerLayout::Auto) {
  JobOptions options;
  options.formatVersion = version;
  TrailerContents trailer = OnePageTrailer();
  trailer.layout = layout;
  return OnePageJob(options, trailer);
}

// The opcodes are checked for failing cases too. They show how far the reader got before it
// stopped, as records met before the fault have already been handed over.
struct TrailerCase {
  const char* name;
  uint32_t version;
  std::function<Bytes()> make;
  TrailerStatus expected;
  std::vector<int> opcodes;  // handed to the visitor, in order
};

class SpoolTrailerTest : public vqxtest::SpoolTest, public ::testing::WithParamInterface<TrailerCase> {
 protected:
  // Each call replaces the stream, so a reference from an earlier call must not be used any more.
  CRecordStream& Stream(const Bytes& bytes, uint32_t version) {
    stream_ = std::make_unique<CRecordStream>(OpenBytes(bytes), version);
    EXPECT_EQ(stream_->Init(), RecordStatus::Ok);
    return *stream_;
  }
  std::unique_ptr<CRecordStream> stream_;
};

TEST_P(SpoolTrailerTest, ReadsOrRejects) {
  const TrailerCase& c = GetParam();
  RecordingVisitor visitor;
  EXPECT_EQ(ReadTrailer(Stream(c.make(), c.version), visitor), c.expected);
  EXPECT_EQ(visitor.opcodes, c.opcodes);
}

// File order, as the forms read forwards give it. A back-linked trailer is walked from its last
// record to its first, so the same records arrive reversed.
const std::vector<int> kNames = {OpToc, OpJobName, OpModuleName};
const std::vector<int> kNamesAndEnd = {OpToc, OpJobName, OpModuleName, OpTrailerEnd};

// A trailer without OpTrailerEnd is accepted at versions 9 and 10. At version 11 the same layout
// ends in MissingEnd, but only after all three records were handed over. In the version 8 job the
// last four bytes lead to OpModuleName at 342, the link at 338 to OpJobName at 326, the link at
// 322 to the TOC at 240, and the 0 at 236 ends the chain.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpoolTrailerTest,
    ::testing::Values(
        TrailerCase{"v12_trailer_end", 12, [] { return Job(12); }, TrailerStatus::Ok, kNamesAndEnd},
        TrailerCase{"v9_trailer_end", 9, [] { return Job(9); }, TrailerStatus::Ok, kNamesAndEnd},
        TrailerCase{"v9_bare_offset", 9, [] { return Job(9, TrailerLayout::BareOffset); }, TrailerStatus::Ok, kNames},
        TrailerCase{"v10_bare_offset", 10, [] { return Job(10, TrailerLayout::BareOffset); }, TrailerStatus::Ok,
                    kNames},
        TrailerCase{"v11_bare_offset", 11, [] { return Job(11, TrailerLayout::BareOffset); }, TrailerStatus::MissingEnd,
                    kNames},
        TrailerCase{"v8_back_linked", 8, [] { return Job(8); }, TrailerStatus::Ok, {OpModuleName, OpJobName, OpToc}},
        TrailerCase{"back_linked_empty",
                    8,
                    [] {
                      TrailerContents none;
                      // A trailer with no records at all is still valid: the result is Ok and the
                      // visitor is never called.
                      none.toc = false;
                      JobOptions options;
                      options.formatVersion = 8;
                      return OnePageJob(options, none);
                    },
                    TrailerStatus::Ok,
                    {}},
        TrailerCase{"failed_writing_v12",
                    12,
                    [] {
                      TrailerContents failed = OnePageTrailer();
                      failed.failedMarker = true;
                      return OnePageJob({}, failed);
                    },
                    TrailerStatus::FailedWriting,
                    {}},
        TrailerCase{"failed_writing_v8",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // In the back-linked form the failure mark takes the place of the last link,
                      // so the reader has to test for it before using the value as an offset.
                      PatchDword(job, job.size() - 4, 0xFFFFFFFF);
                      return job;
                    },
                    TrailerStatus::FailedWriting,
                    {}},
        TrailerCase{"failed_writing_in_the_chain",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // The mark counts in any link, not just the last one. Two records have been
                      // handed over by the time it is met.
                      PatchDword(job, 322, 0xFFFFFFFF);  // the link in front of OpJobName
                      return job;
                    },
                    TrailerStatus::FailedWriting,
                    {OpModuleName, OpJobName}},
        TrailerCase{"trailer_offset_0",
                    12,
                    [] {
                      Bytes job = Job(12);
                      // Zero is an error here, while in the back-linked form a zero link is the
                      // regular end of the chain.
                      PatchDword(job, job.size() - 4, 0);
                      return job;
                    },
                    TrailerStatus::BadOffset,
                    {}},
        TrailerCase{"trailer_offset_past_the_end",
                    12,
                    [] {
                      Bytes job = Job(12);
                      // The smallest offset that is too large: it names the position just behind
                      // the last byte.
                      PatchDword(job, job.size() - 4, static_cast<uint32_t>(job.size()));
                      return job;
                    },
                    TrailerStatus::BadOffset,
                    {}},
        TrailerCase{"trailer_record_past_the_end",
                    12,
                    [] {
                      Bytes job = Job(12);
                      // The offset is good, but the record it leads to claims more bytes than the
                      // file has. It cannot be read whole, so the visitor never sees it.
                      job[237] = 0xF0;  // the TOC's size code
                      return job;
                    },
                    TrailerStatus::ReadFailed,
                    {}},
        TrailerCase{"back_link_pointing_up",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // 326 lies above the TOC at 240. Following it would lead back to OpJobName,
                      // then to the TOC again, without end. Links therefore have to lead down the
                      // file.
                      PatchDword(job, 236, 326);  // in front of the first record, instead of 0
                      return job;
                    },
                    TrailerStatus::BadChain,
                    {OpModuleName, OpJobName, OpToc}},
        TrailerCase{"back_link_to_itself",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // The record at 342 names itself. Being equal is refused as well: a link
                      // must be strictly lower than the record it stands in front of.
                      PatchDword(job, 338, 342);
                      return job;
                    },
                    TrailerStatus::BadChain,
                    {OpModuleName}},
        TrailerCase{"back_link_into_the_signature",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // This link does lead down, so the direction check alone would let it
                      // through. An offset inside the file's signature cannot be a record.
                      PatchDword(job, 236, 4);
                      return job;
                    },
                    TrailerStatus::BadChain,
                    {OpModuleName, OpJobName, OpToc}},
        TrailerCase{"back_linked_record_into_the_next",
                    8,
                    [] {
                      Bytes job = Job(8);
                      // The overlap is found before the record is handed over, which is why the
                      // list is empty although the last link itself is good.
                      job[343] = 12;  // OpModuleName runs over its own back-link
                      return job;
                    },
                    TrailerStatus::BadChain,
                    {}}),
    [](const ::testing::TestParamInfo<TrailerCase>& test) { return std::string(test.param.name); });

// Gives the plain tests the Stream helper. They run without a parameter, so they must not call
// GetParam.
class TrailerStartTest : public SpoolTrailerTest {};

// At version 12 the start is the TOC record itself. At version 8 it is four bytes further on,
// behind the zero link at 236, which belongs to the part that is kept. A back-linked trailer
// without records follows the same rule, so its start is the end of the file.
TEST_F(TrailerStartTest, WhereARewriteStarts) {
  DWORD offset = 0;
  EXPECT_EQ(FindTrailerStart(Stream(Job(12), 12), &offset), TrailerStatus::Ok);
  EXPECT_EQ(offset, 236u);
  EXPECT_EQ(FindTrailerStart(Stream(Job(8), 8), &offset), TrailerStatus::Ok);
  EXPECT_EQ(offset, 240u);
  TrailerContents none;
  none.toc = false;
  JobOptions options;
  options.formatVersion = 8;
  const Bytes empty = OnePageJob(options, none);
  EXPECT_EQ(FindTrailerStart(Stream(empty, 8), &offset), TrailerStatus::Ok);
  EXPECT_EQ(offset, empty.size());
}

// A refusal stops the walk at once: OpModuleName, which comes after the job name, is not handed
// over.
TEST_F(TrailerStartTest, VisitorRefusalRejects) {
  RecordingVisitor visitor(OpJobName);
  EXPECT_EQ(ReadTrailer(Stream(Job(12), 12), visitor), TrailerStatus::Refused);
  EXPECT_EQ(visitor.opcodes, std::vector<int>({OpToc, OpJobName}));
}

}  // namespace
