#include "ua/api/log_impl/log_component/brix_c_sdk/brix_resumable.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/forked_child.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_transfer_checkpoint.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace brix_resumable_test {

using brix_testing::Options;
using brix_testing::Status;
using brix_testing::Text;
using Request = kiv_test::BrixStandinProcess::Request;

// Exactly five parts of kPartSize: 5 * 307200 = 1536000.
constexpr int64_t kFileSize = 1536000;
constexpr int64_t kPartSize = 307200;

// Progress reports of the running transfer and the threads they came on.
std::vector<std::pair<int64_t, int64_t>> g_progress;
std::set<std::thread::id> g_progress_threads;
// Appends without a lock, which holds only while reports come on one thread at a time. The tests
// check that through the set of thread ids.
void KeepProgress(int64_t done, int64_t total) {
  g_progress.emplace_back(done, total);
  g_progress_threads.insert(std::this_thread::get_id());
}

struct ParamsDeleter {
  void operator()(brix_resumable_params* p) const { brix_resumable_params_free(p); }
};

// Shared by the upload tests and, through a derived class, the download tests. gtest builds a new
// object per test, so no file, journal or fault carries over.
class BrixResumableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(brx_http_global_start(), BRX_OK); }
  void SetUp() override {
    ASSERT_GT(standin_.port(), 0);
    options_ = brix_testing::MakeOptions(standin_.endpoint());
    params_.reset(brix_resumable_params_create());
    params_->part_size = kPartSize;
    // One thread per part, so that all five parts of the default file can be under way together.
    params_->thread_num = 5;
    params_->enable_checkpoint = 1;
    file_ = dir_.File("archive.zip");
    data_ = brix_testing::Pattern(kFileSize);
    brix_testing::WriteFile(file_, data_);
    // These are globals and would otherwise still hold the reports of the test before.
    g_progress.clear();
    g_progress_threads.clear();
  }
  // Sends whatever file_ holds at the time, always to the same key, so a repeated call can resume
  // the one before.
  Status Upload() {
    return Status(brix_resumable_upload_file(options_.get(), "b", "log.zip",
                                             file_.c_str(), nullptr, nullptr,
                                             params_.get(), KeepProgress,
                                             nullptr, nullptr));
  }
  // Part numbers of the part PUTs in the journal (sorted), and whether it
  // holds an initiation and a completion.
  struct Sent {
    std::vector<int> parts;
    int initiations = 0;
    int completions = 0;
  };
  // Takes the requests logged since the last read. It also checks that each one carried the token
  // and was not answered 403, so even a call whose result is dropped tests something.
  Sent Journal() {
    Sent sent;
    for (const Request& r : standin_.Journal()) {
      EXPECT_NE(r.status, 403);
      EXPECT_EQ(r.Header("x-brix-security-token"),
                kiv_test::BrixStandinProcess::kToken);
      // A PUT with partNumber is a part, a POST with uploads starts an upload, and a POST with
      // uploadId completes one.
      if (r.method == "PUT" && r.HasParam("partNumber")) {
        sent.parts.push_back(std::stoi(r.Param("partNumber")));
      } else if (r.method == "POST" && r.HasParam("uploads")) {
        ++sent.initiations;
      } else if (r.method == "POST" && r.HasParam("uploadId")) {
        ++sent.completions;
      }
    }
    // Parts travel in parallel and arrive in no fixed order, so they are sorted before being
    // compared with a list.
    std::sort(sent.parts.begin(), sent.parts.end());
    return sent;
  }
  bool StoredEqualsFile(const std::string& resource) {
    return standin_.Dump(resource, dir_.File("stored")) &&
           kiv_test::FilesEqualByCmp(dir_.File("stored"), file_);
  }
  // Completed part indexes of a checkpoint file.
  std::vector<int> CompletedParts(const std::string& path) {
    std::unique_ptr<brix_checkpoint, void (*)(brix_checkpoint*)> cp(
        brix_checkpoint_create(), brix_checkpoint_free);
    std::vector<int> done;
    // A missing or unreadable checkpoint gives an empty list, so this can be polled before the
    // file exists.
    if (brix_checkpoint_load(path.c_str(), cp.get()) != BRX_OK) return done;
    for (int i = 0; i < cp->part_num; ++i) {
      if (cp->parts[i].completed) done.push_back(i);
    }
    return done;
  }
  std::string Ucp() const { return file_ + ".ucp"; }

  kiv_test::ScopedTempDir dir_;
  kiv_test::BrixStandinProcess standin_;
  Options options_;
  std::unique_ptr<brix_resumable_params, ParamsDeleter> params_;
  std::string file_;
  std::string data_;
};

TEST_F(BrixResumableTest, UploadsFivePartsAndDeletesItsCheckpoint) {
  Status s = Upload();
  EXPECT_EQ(s->code, 200) << Text(s->error_code);
  Sent sent = Journal();
  EXPECT_EQ(sent.initiations, 1);
  EXPECT_EQ(sent.parts, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sent.completions, 1);
  EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
  EXPECT_FALSE(brix_testing::Exists(Ucp()));
  // Progress rises to the file size, on the calling thread only.
  ASSERT_FALSE(g_progress.empty());
  EXPECT_EQ(g_progress.back(), std::make_pair(kFileSize, kFileSize));
  // Pairs compare by bytes done first and the total is constant, so sorted means that progress
  // never went back.
  EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
  EXPECT_EQ(g_progress_threads,
            std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(BrixResumableTest, EverySizeClassLandsByteIdentical) {
  // Fewer threads than the six parts of the largest case, so at least one thread has to send
  // several parts.
  params_->thread_num = 3;
  struct Case {
    int64_t size;
    size_t parts;
  };
  // Sizes on either side of a part boundary: 307199 and 307200 bytes fit in one part, while 307201
  // needs a second part of a single byte. The last case has 6 * 307200 - 7 = 1843193 bytes, which
  // is five full parts and one of 307193.
  for (const Case& c : {Case{1, 1}, Case{kPartSize - 1, 1}, Case{kPartSize, 1},
                        Case{kPartSize + 1, 2}, Case{6 * kPartSize - 7, 6}}) {
    brix_testing::WriteFile(file_, brix_testing::Pattern(c.size, c.size));
    Status s = Upload();
    EXPECT_EQ(s->code, 200) << c.size;
    // Each round reads the journal once, so the count covers this upload alone.
    EXPECT_EQ(Journal().parts.size(), c.parts) << c.size;
    EXPECT_TRUE(StoredEqualsFile("/b/log.zip")) << c.size;
    EXPECT_FALSE(brix_testing::Exists(Ucp()));
  }
  // An empty file has no part to send.
  brix_testing::WriteFile(file_, "");
  EXPECT_EQ(Upload()->code, -1);
  // A missing file is refused before anything is sent, and not created.
  remove(file_.c_str());
  Status missing = Upload();
  EXPECT_EQ(missing->code, BRX_ERR_FILE_OPEN);
  EXPECT_EQ(Text(missing->error_code), "OpenFileFail");
  EXPECT_FALSE(brix_testing::Exists(file_));
  // Called for its checks on the requests still in the journal.
  Journal();
}

// Two threads share five parts, and no checkpoint file may be left behind when checkpoints are
// off.
TEST_F(BrixResumableTest, PlainParallelUploadWithoutCheckpoint) {
  params_->enable_checkpoint = 0;
  params_->thread_num = 2;
  Status s = Upload();
  EXPECT_EQ(s->code, 200);
  EXPECT_EQ(Journal().parts.size(), 5u);
  EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
  EXPECT_FALSE(brix_testing::Exists(Ucp()));
}

TEST_F(BrixResumableTest, FailedPartResumesWithOnlyTheMissingOnes) {
  ASSERT_TRUE(standin_.Command("fault part500 4"));
  ASSERT_TRUE(standin_.Command("fault fail_after 4"));
  Status failed = Upload();
  EXPECT_EQ(failed->code, 500);
  EXPECT_EQ(Text(failed->error_code), "InternalError");
  // All five ran at once: every other part succeeded and is recorded.
  EXPECT_EQ(CompletedParts(Ucp()), (std::vector<int>{0, 1, 2, 4}));
  // Reading here also empties the journal, so that the second reading shows the resumed run alone.
  Sent first = Journal();
  EXPECT_EQ(first.completions, 0);
  ASSERT_TRUE(standin_.Command("clear"));
  Status resumed = Upload();
  EXPECT_EQ(resumed->code, 200);
  Sent second = Journal();
  // No new initiation: the resumed run goes on with the upload id from the checkpoint.
  EXPECT_EQ(second.initiations, 0);
  EXPECT_EQ(second.parts, (std::vector<int>{4}));
  EXPECT_EQ(second.completions, 1);
  EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
  EXPECT_FALSE(brix_testing::Exists(Ucp()));
}

TEST_F(BrixResumableTest, ChangedFileOrForgottenUploadStartsAfresh) {
  ASSERT_TRUE(standin_.Command("fault part500 4"));
  // One failing part is enough to leave a checkpoint on disk for the next step to reject.
  EXPECT_EQ(Upload()->code, 500);
  ASSERT_TRUE(standin_.Command("clear"));
  // A new modification time discards the checkpoint.
  struct timeval times[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
  // The content and size stay the same, so the modification time alone makes the checkpoint
  // unusable. Moving it by 100 seconds keeps it different even when compared in whole seconds.
  ASSERT_EQ(utimes(file_.c_str(), times), 0);
  Journal();
  EXPECT_EQ(Upload()->code, 200);
  Sent fresh = Journal();
  EXPECT_EQ(fresh.initiations, 1);
  EXPECT_EQ(fresh.parts.size(), 5u);

  // An upload id the service forgot deletes the checkpoint at the first
  // resume, so the next attempt initiates again.
  ASSERT_TRUE(standin_.Command("fault part500 2"));
  EXPECT_EQ(Upload()->code, 500);
  ASSERT_TRUE(standin_.Command("clear"));
  ASSERT_TRUE(standin_.Command("forget"));
  Status forgotten = Upload();
  // The resumed run reports the service's 404 and does not start over by itself. It does delete
  // the checkpoint, and the next call can then begin a new upload.
  EXPECT_EQ(forgotten->code, 404);
  EXPECT_EQ(Text(forgotten->error_code), "NoSuchUpload");
  EXPECT_FALSE(brix_testing::Exists(Ucp()));
  Journal();
  EXPECT_EQ(Upload()->code, 200);
  EXPECT_EQ(Journal().initiations, 1);
  EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
}

// Writes a checkpoint for the test file as it is now, after `edit`.
template <typename Edit>
void WriteCheckpoint(const std::string& file, const std::string& path,
                     int64_t size, Edit edit) {
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  std::unique_ptr<brix_checkpoint, void (*)(brix_checkpoint*)> cp(
      brix_checkpoint_create(), brix_checkpoint_free);
  // The file's real size and modification time go in, so that the checkpoint is not rejected for
  // those before the edit is looked at. The time is in microseconds with whole seconds only, hence
  // the factor of 1000000.
  brix_checkpoint_init_upload(cp.get(), file.c_str(), size,
                              static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000,
                              "upload-77", kPartSize);
  // Runs on a complete, well-formed checkpoint, so each case differs from a usable one only by its
  // own change.
  edit(cp.get());
  FILE* f = fopen(path.c_str(), "w+");
  ASSERT_EQ(brix_checkpoint_dump(f, cp.get()), BRX_OK);
  fclose(f);
}

TEST_F(BrixResumableTest, CheckpointsThatCannotBeUsed) {
  // Every part completed: the call fails and deletes it; the next uploads all.
  WriteCheckpoint(file_, Ucp(), kFileSize, [](brix_checkpoint* cp) {
    for (int i = 0; i < cp->part_num; ++i) {
      brix_checkpoint_mark_completed(cp, i, "\"x\"", 0);
    }
  });
  Status all_done = Upload();
  EXPECT_EQ(all_done->code, -1);
  EXPECT_EQ(Text(all_done->error_code), "UnknownError");
  EXPECT_FALSE(brix_testing::Exists(Ucp()));
  // A checkpoint with nothing left to send must not lead to a single part request.
  EXPECT_TRUE(Journal().parts.empty());
  EXPECT_EQ(Upload()->code, 200);
  EXPECT_EQ(Journal().parts.size(), 5u);

  // Parts that do not tile the file are never sent: the checkpoint is
  // discarded and a new upload made.
  const auto kForgeries = {
      +[](brix_checkpoint* cp) { cp->parts[2].offset = 4 * kFileSize; },
      +[](brix_checkpoint* cp) { cp->parts[4].size = kPartSize * 10; },
      +[](brix_checkpoint* cp) { cp->part_num = 3; },
      +[](brix_checkpoint* cp) { cp->parts[1].size = -5; },
  };
  // The plus before each lambda turns it into a plain function pointer, which gives the list a
  // single element type. The four edits put part 2 past the end of the file, make the last part
  // 3072000 bytes long, cover only 3 * 307200 = 921600 bytes, and give a part a negative size.
  for (auto forge : kForgeries) {
    WriteCheckpoint(file_, Ucp(), kFileSize, forge);
    EXPECT_EQ(Upload()->code, 200);
    Sent sent = Journal();
    // One initiation shows that the id written into the forged checkpoint was not reused.
    EXPECT_EQ(sent.initiations, 1);
    EXPECT_EQ(sent.parts, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
  }
}

// The upload runs in a forked child that is killed halfway, so the parent can resume only from
// what the checkpoint file holds.
TEST_F(BrixResumableTest, KilledUploadResumesInTheNextProcess) {
  ASSERT_TRUE(standin_.Command("fault hold_parts 2"));
  auto child = std::make_unique<kiv_test::ForkedChild>([this] {
    Status s = Upload();
    return s->code == 200 ? 0 : 1;
  });
  ASSERT_TRUE(child->Go());
  // The child rewrites the file while it is polled here. A read that finds it incomplete does not
  // give two parts, and the poll tries again.
  ASSERT_TRUE(kiv_test::PollUntil(
      [this] { return CompletedParts(Ucp()).size() == 2; }, 30000));
  child.reset();  // SIGKILL
  ASSERT_TRUE(standin_.Command("clear"));
  // Read again after the kill, when the file can no longer change. Which two parts finished first
  // varies, so the expected list is worked out from this.
  const std::vector<int> recorded = CompletedParts(Ucp());
  ASSERT_EQ(recorded.size(), 2u);
  // Drops the child's requests from the journal, leaving it empty for the resumed run.
  Journal();
  Status s = Upload();
  EXPECT_EQ(s->code, 200);
  Sent resumed = Journal();
  EXPECT_EQ(resumed.initiations, 0);
  std::vector<int> missing;
  for (int number = 1; number <= 5; ++number) {
    // Part number n is index n - 1 in the checkpoint: with indexes 0 and 2 recorded, parts 2, 4
    // and 5 are missing.
    if (std::find(recorded.begin(), recorded.end(), number - 1) ==
        recorded.end()) {
      missing.push_back(number);
    }
  }
  EXPECT_EQ(resumed.parts, missing);
  EXPECT_TRUE(StoredEqualsFile("/b/log.zip"));
}

// Stores the test file as object "obj" and fetches it back in parts of 100000 bytes. The 1536000
// bytes make 16 parts, fifteen full ones and a last one of 36000.
class BrixResumableDownloadTest : public BrixResumableTest {
 protected:
  void SetUp() override {
    BrixResumableTest::SetUp();
    // Set after the base SetUp, which creates the parameters with the upload values.
    params_->thread_num = 4;
    params_->part_size = 100000;
    Status put(brix_put_object_from_file(options_.get(), "b", "obj",
                                         file_.c_str(), nullptr, nullptr));
    ASSERT_EQ(put->code, 200);
    target_ = dir_.File("download.bin");
    // Drops the requests of the PUT above, so that a test's first reading shows its own requests.
    standin_.Journal();
  }
  Status Download() {
    return Status(brix_resumable_download_file(options_.get(), "b", "obj",
                                               target_.c_str(), nullptr,
                                               params_.get(), KeepProgress,
                                               nullptr));
  }
  // Start offsets of the ranged GETs in the journal, sorted.
  std::vector<int64_t> RangeStarts() {
    std::vector<int64_t> starts;
    for (const Request& r : standin_.Journal()) {
      if (r.method == "GET") {
        // substr(6) cuts off "bytes=" and stoll stops at the dash, so "bytes=300000-399999" gives
        // 300000. The HEAD request is left out by the method test.
        starts.push_back(std::stoll(r.Header("range").substr(6)));
      }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
  }
  std::string target_;
};

TEST_F(BrixResumableDownloadTest, DroppedPartsAreFetchedOnTheNextRun) {
  // The two offsets are the starts of parts 3 and 12 at 100000 bytes per part.
  ASSERT_TRUE(standin_.Command("fault drop_range 300000"));
  ASSERT_TRUE(standin_.Command("fault drop_range 1200000"));
  Status failed = Download();
  EXPECT_EQ(failed->code, BRX_ERR_CONNECTION) << Text(failed->error_code);
  EXPECT_EQ(Text(failed->error_code), "HttpIoError");
  EXPECT_FALSE(brix_testing::Exists(target_));
  const std::vector<int> recorded = CompletedParts(target_ + ".dcp");
  // The exact number varies: after the first failure, parts not yet started are skipped, so
  // between none and 14 may be recorded.
  EXPECT_LT(recorded.size(), 16u);
  ASSERT_TRUE(standin_.Command("clear"));
  RangeStarts();
  Status s = Download();
  EXPECT_EQ(s->code, 200);
  std::vector<int64_t> expected;
  for (int i = 0; i < 16; ++i) {
    if (std::find(recorded.begin(), recorded.end(), i) == recorded.end()) {
      expected.push_back(i * 100000);
    }
  }
  // Fetches exactly the parts that were not recorded, each once. A recorded part fetched again
  // would add an extra offset.
  EXPECT_EQ(RangeStarts(), expected);
  EXPECT_TRUE(kiv_test::FilesEqualByCmp(target_, file_));
  EXPECT_FALSE(brix_testing::Exists(target_ + ".dcp"));
  EXPECT_FALSE(brix_testing::Exists(target_ + ".tmp"));
  // The list spans both runs. The last report reaches the full size because the resumed run starts
  // from the bytes already recorded.
  EXPECT_EQ(g_progress.back(), std::make_pair(kFileSize, kFileSize));
  EXPECT_EQ(g_progress_threads,
            std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(BrixResumableDownloadTest, WrongCombinedCrcOrMissingLengthLeavesNothing) {
  ASSERT_TRUE(standin_.Command("fault bad_crc 1"));
  Status bad = Download();
  EXPECT_EQ(bad->code, BRX_ERR_CRC_MISMATCH);
  EXPECT_EQ(Text(bad->error_code), "InconsistentError");
  // Checks the target, the temporary file and the checkpoint in turn. The target was never renamed
  // into place, and a mismatch removes the other two.
  for (const char* suffix : {"", ".tmp", ".dcp"}) {
    EXPECT_FALSE(brix_testing::Exists(target_ + suffix)) << suffix;
  }
  ASSERT_TRUE(standin_.Command("clear"));
  ASSERT_TRUE(standin_.Command("fault no_length 1"));
  RangeStarts();
  Status no_length = Download();
  EXPECT_EQ(no_length->code, BRX_ERR_INTERNAL);
  EXPECT_EQ(Text(no_length->error_code), "ServerError");
  EXPECT_EQ(Text(no_length->error_msg), "Unexpected response header");
  // Without a length the parts cannot be laid out, so the call ends after the HEAD and sends no
  // GET.
  EXPECT_TRUE(RangeStarts().empty());
}

TEST_F(BrixResumableDownloadTest, LongerPartAnswerLeavesTheRecordedNextPart) {
  constexpr int64_t kPart = 100000;
  // An earlier run recorded part 1 complete: its bytes are in the temporary
  // file, its CRC-64 in the checkpoint.
  brx_table* head_headers = brx_table_create(8);
  // The checkpoint below must carry the service's own ETag and modification time, or the download
  // would discard it and fetch part 1 again.
  Status head(brix_head_object(options_.get(), "b", "obj", nullptr, head_headers));
  ASSERT_EQ(head->code, 200);
  const std::string etag = brx_table_get(head_headers, "ETag");
  const std::string modified = brx_table_get(head_headers, "Last-Modified");
  brx_table_free(head_headers);
  std::unique_ptr<brix_checkpoint, void (*)(brix_checkpoint*)> cp(
      brix_checkpoint_create(), brix_checkpoint_free);
  brix_checkpoint_init_download(cp.get(), target_.c_str(), "obj", kFileSize,
                                modified.c_str(), etag.c_str(), kPart);
  const std::string part1 = data_.substr(kPart, kPart);
  // The CRC-64 must be that of the real bytes, as the final check combines it with those of the
  // fetched parts.
  brix_checkpoint_mark_completed(cp.get(), 1, etag.c_str(),
                                 brx_crc64(0, part1.data(), part1.size()));
  FILE* cp_file = fopen((target_ + ".dcp").c_str(), "w+");
  ASSERT_NE(cp_file, nullptr);
  ASSERT_EQ(brix_checkpoint_dump(cp_file, cp.get()), BRX_OK);
  fclose(cp_file);
  // The temporary file needs the object's full length to be accepted with the checkpoint. It holds
  // zeros except for part 1, at bytes 100000 to 199999.
  std::string temp(kFileSize, '\0');
  temp.replace(kPart, kPart, part1);
  brix_testing::WriteFile(target_ + ".tmp", temp);
  RangeStarts();

  // Part 0 is answered with twice its range.
  ASSERT_TRUE(standin_.Command("fault long_range 0"));
  Status refused = Download();
  EXPECT_EQ(refused->code, BRX_ERR_INTERNAL);
  EXPECT_EQ(Text(refused->error_code), "ServerError");
  EXPECT_EQ(Text(refused->error_msg), "Unexpected part length");
  std::vector<int64_t> starts = RangeStarts();
  // No GET starts at 100000, which shows that the prepared checkpoint was accepted. The other
  // offsets depend on how many parts began before the failure and are not checked.
  EXPECT_EQ(std::count(starts.begin(), starts.end(), kPart), 0);
  // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 100000 bytes.
  EXPECT_TRUE(brix_testing::ReadFile(target_ + ".tmp").substr(kPart, kPart) == part1)
      << "part 1 was overwritten";

  ASSERT_TRUE(standin_.Command("clear"));
  Status s = Download();
  EXPECT_EQ(s->code, 200);
  starts = RangeStarts();
  // Part 1 is not fetched in this run either, so the file comparison below also covers the bytes
  // that were there from the start.
  EXPECT_EQ(std::count(starts.begin(), starts.end(), kPart), 0);
  EXPECT_TRUE(kiv_test::FilesEqualByCmp(target_, file_));
}

}  // namespace brix_resumable_test
