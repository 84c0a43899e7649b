#include "ua/api/log_impl/log_serialize/log_uploader.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/brix_standin_process.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/files_below.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"
#include "ua/api/log_impl/log_serialize/kiv_log_impl.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "webrtc/rtc_base/logging.h"

namespace {

using kiv_test::BrixStandinProcess;
using kiv_test::ScopedTempDir;

constexpr char kBucket[] = "logs";

// A server time known from the start, with an offset the test sets.
class FixedServerTime : public ServerNtpTimeImpl {
 public:
  // The offset is atomic so that a test can change it while another thread reads it.
  explicit FixedServerTime(int offset) : ServerNtpTimeImpl(ServerTimeSettings()), offset_(offset) {}
  int32_t IsServerTimeValid() override { return 1; }
  int32_t GetOffsetSeconds() override { return offset_; }
  std::atomic<int> offset_;
};

// Gives an empty string when no name matches and a marker text when several do, so a caller that
// expects one file fails with a readable value.
std::string OnlyNameEndingWith(const std::string& dir, const std::string& suffix) {
  std::string found;
  for (const std::string& name : kiv_test::NamesIn(dir)) {
    if (EndsWith(name, suffix)) {
      if (!found.empty()) return "<more than one>";
      found = name;
    }
  }
  return found;
}

// Ends the scenario with status 1 and the reason when `condition` is false.
#define SCENARIO_CHECK(condition)                                               \
  do {                                                                          \
    if (!(condition)) {                                                         \
      fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
      return 1;                                                                 \
    }                                                                           \
  } while (0)

// The uploader made by Instance() lives for the process, and other tests of
// this program make it too: this one is told in a process of its own, which
// ends with its status once `base` is removed.
int RootPathsAndOneWriterPerSession(const ScopedTempDir& base) {
  SCENARIO_CHECK(LogUpLoader::SetInitialRootPath("") == LogUpLoader::kRootNotUsable);
  SCENARIO_CHECK(LogUpLoader::SetInitialRootPath("/proc/no_such_dir/logs") ==
                 LogUpLoader::kRootNotUsable);
  // Two levels are missing here, and SetInitialRootPath makes just one.
  SCENARIO_CHECK(LogUpLoader::SetInitialRootPath(base.File("missing/deeper")) ==
                 LogUpLoader::kRootNotUsable);
  const std::string root = base.File("Kiv_RTC_Log_Client/");
  // kOk is returned only while no uploader exists, so this has to come before the first Instance()
  // call of the process.
  SCENARIO_CHECK(LogUpLoader::SetInitialRootPath(root) == LogUpLoader::kOk);
  struct stat info;
  SCENARIO_CHECK(stat(root.c_str(), &info) == 0);

  LogUpLoader* uploader = LogUpLoader::Instance();
  SCENARIO_CHECK(uploader == LogUpLoader::Instance());
  // A value the call has to overwrite: TakeLogFileError leaves its arguments untouched when there
  // is no writer.
  int code = -9;
  std::string path;
  // With code 0 the text is the path of the open file, which is read back through it further down.
  uploader->TakeLogFileError(&code, &path);
  SCENARIO_CHECK(code == 0);
  SCENARIO_CHECK(path.find(root) == 0);
  SCENARIO_CHECK(uploader->IsLogFileHealthy());
  SCENARIO_CHECK(uploader->GetLogRootPath() == root);
  uploader->WriteLog("dir/source.cc", 12, 3, "LinuxServer", "Log Initialize path: x");
  // WriteLog and the runtime's own log macro must end up in the same file.
  RTC_LOG(LS_WARNING) << "a runtime line";

  const std::string next_root = base.File("next");
  // The new root is stored for the next writer; the file already open stays where it is.
  SCENARIO_CHECK(LogUpLoader::SetInitialRootPath(next_root) == LogUpLoader::kUploaderExists);
  uploader->FinishSessionLog();
  // The finished session took its writer along, so there is nothing to move and this status says
  // so.
  SCENARIO_CHECK(uploader->ChangeLogDirPath(base.File("moved")) == LogUpLoader::kUploaderExists);
  RTC_LOG(LS_WARNING) << "no file takes this line";
  const std::string text = ScopedTempDir::ReadFile(path);
  SCENARIO_CHECK(text.find("LinuxServer: Log Initialize path: x\n") != std::string::npos);
  SCENARIO_CHECK(text.find("a runtime line") != std::string::npos);
  SCENARIO_CHECK(text.find("no file takes this line") == std::string::npos);
  // The file starts directly with the bracketed header of a log line.
  SCENARIO_CHECK(text[0] == '[');

  // Without a session the file keeps its open name; the next writer uses
  // the new root.
  SCENARIO_CHECK(IsRegularFile(path));
  // The uploader object is kept, and this call gives it a new writer.
  SCENARIO_CHECK(LogUpLoader::Instance() == uploader);
  uploader->TakeLogFileError(&code, &path);
  SCENARIO_CHECK(path.find(next_root + "/") == 0);
  // An empty path is refused.
  SCENARIO_CHECK(uploader->ChangeLogDirPath("") == LogUpLoader::kRootNotUsable);
  SCENARIO_CHECK(uploader->ChangeLogDirPath(base.File("moved")) == 0);
  SCENARIO_CHECK(uploader->GetLogRootPath() == base.File("moved"));
  uploader->FinishSessionLog();
  return 0;
}

// A function of its own lets `base` be destroyed on return. _exit runs no destructors, so a folder
// owned by the EXPECT_EXIT statement itself would stay on disk.
int RootPathsAndOneWriterPerSessionCase() {
  ScopedTempDir base("kiv_uploader_root_");
  return RootPathsAndOneWriterPerSession(base);
}

TEST(LogUpLoaderInstanceTest, RootPathsAndOneWriterPerSession) {
  // In this style the child runs the test program anew up to this test, instead of going on from a
  // fork of the current process. It so starts without an uploader made by another test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(RootPathsAndOneWriterPerSessionCase()), ::testing::ExitedWithCode(0), "");
}

// Returns once the wall clock's millisecond has moved on.
void AwaitNextMillisecond() {
  // Whole milliseconds since the epoch: 2 s and 345678 us give 2345.
  const auto now_ms = [] {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
  };
  const int64_t start = now_ms();
  while (now_ms() == start) std::this_thread::yield();
}

// Lines of many threads, the log file manager's look-ups and session ends
// meet: every line is written whole into some session's file.
TEST(LogUpLoaderInstanceTest, SessionEndsRaceLoggingAndLookUps) {
  ScopedTempDir base("kiv_uploader_race_");
  // The result is not checked because it depends on whether an earlier test has already made the
  // uploader.
  LogUpLoader::SetInitialRootPath(base.path());
  // Closes a writer that may still be open under an older root, so that the next Instance() opens
  // its file in `base`.
  LogUpLoader::Instance()->FinishSessionLog();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&stop, t] {
      // The closing " end" marks a complete line; a line cut short or mixed with another would not
      // finish with it.
      for (int i = 0; !stop; ++i) RTC_LOG(LS_INFO) << "racing line " << t << " " << i << " end";
    });
  }
  // Instance() makes a writer whenever the last one was finished, so this thread competes with the
  // loop below to open the next session.
  threads.emplace_back([&stop] {
    while (!stop) LogUpLoader::Instance()->GetUploadFileSizeLimit();
  });
  for (int i = 0; i < 20; ++i) {
    // A writer's file is named by the millisecond it was made in: the session
    // ends in a later one, so the next writer (made at once by a racing
    // thread) has a file of its own however the threads are scheduled.
    LogUpLoader* uploader = LogUpLoader::Instance();
    AwaitNextMillisecond();
    uploader->FinishSessionLog();
    // Gives the racing threads time to write between two session ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  // The look-up thread may have opened one more writer after the last round. It is closed here,
  // after the joins, so the files are complete when they are read.
  LogUpLoader::Instance()->FinishSessionLog();
  int files = 0;
  for (const std::string& name : kiv_test::NamesIn(base.path())) {
    const std::string text = ScopedTempDir::ReadFile(base.File(name));
    size_t start = 0;
    // Walks the text newline by newline; `start` is the first character after the previous one.
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
      const std::string line = text.substr(start, end - start);
      if (line.find("racing line") != std::string::npos) {
        EXPECT_EQ(line.compare(line.size() - 4, 4, " end"), 0) << line;
      }
    }
    ++files;
  }
  // A lower bound: the 20 rounds each have a file of their own, and the sessions opened before and
  // after them can add more.
  EXPECT_GE(files, 20);
}

class KivLogImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWebTrackingEndpointHost(events_.endpoint());
    ASSERT_EQ(mkdir(log_dir_.c_str(), 0755), 0);
  }

  // The archive the store keeps under `key`, unzipped; empty when none.
  std::string StoredLog(const std::string& key) {
    // Each dump gets a new file name, so a caller that polls does not read an archive left by an
    // earlier attempt.
    const std::string path = dir_.File("stored-" + std::to_string(dumps_++));
    return brix_.Dump(std::string("/") + kBucket + "/" + key, path) ? kiv_test::UnzippedText(path) : "";
  }
  void ExpectNoSecretIn(const std::string& text, const std::string& where) {
    for (const char* secret : {BrixStandinProcess::kSecret, BrixStandinProcess::kToken}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << where;
    }
  }

  BrixStandinProcess brix_;
  kiv_test::LogServiceStandin events_{"id", "secret"};
  ScopedTempDir dir_{"kiv_uploader_"};
  // Built from dir_, so it has to be declared after it.
  const std::string log_dir_ = dir_.File("logs");
  // Captures from the lowest severity up, which the lines of levels 0 and 1 need to be seen.
  kiv_test::CapturingLogSink log_{rtc::LS_SENSITIVE};
  int dumps_ = 0;
};

TEST_F(KivLogImplTest, LevelsAndSizeLimits) {
  FixedServerTime time(0);
  Kiv_Log_Impl uploader(&time);
  struct Case {
    int level;
    const char* severity;
  } cases[] = {{0, "[SENSITIVE]"}, {1, "[SENSITIVE]"}, {2, "[VERBOSE]"}, {3, "[INFO]"},
               {4, "[WARNING]"},   {5, "[ERROR]"},     {6, "[ERROR]"},   {7, "[NONE]"},
               {-1, "[NONE]"}};
  // Levels outside 0 to 6, here 7 and -1, are logged as "[NONE]". The folder is cut from the file
  // name, so "dir/a.cc" shows as "a.cc".
  for (const Case& c : cases) {
    const std::string text = "level line " + std::to_string(c.level) + ".";
    EXPECT_EQ(uploader.WriteLog("dir/a.cc", 7, c.level, "Tag", text), 0);
    EXPECT_EQ(log_.Count(std::string(c.severity) + " (a.cc:7): Tag: " + text), 1) << c.level;
  }
  struct Limit {
    int given;
    // 50000000 is cut to the ceiling of 41943040, while -1 is kept as given.
    int stored;
  } limits[] = {{50000000, 41943040}, {41943040, 41943040}, {12582912, 12582912}, {-1, -1}};
  for (const Limit& l : limits) {
    uploader.SetUploadFileSizeLimit(l.given);
    EXPECT_EQ(uploader.GetUploadFileSizeLimit(), l.stored);
    EXPECT_TRUE(log_.Contains("set upload log size limit " + std::to_string(l.stored)));
  }
  EXPECT_EQ(uploader.SetLogLevel(4), 0);
  EXPECT_EQ(uploader.GetLogLevel(), 4);
}

TEST_F(KivLogImplTest, FinishWithoutSessionOrCredentialsOnlyLogs) {
  FixedServerTime time(0);
  Kiv_Log_Impl uploader(&time);
  uploader.SetUploadEnabled(false);  // the destructor uploads nothing either
  uploader.SetUploadEnabled(true);
  uploader.OpenWriter(log_dir_);
  RTC_LOG(LS_INFO) << "a session line";
  const std::string open_name = OnlyNameEndingWith(log_dir_, ".log");
  // Cleared so that the count below covers just the lines FinishSessionLog writes itself.
  log_.Clear();
  uploader.FinishSessionLog();
  EXPECT_EQ(log_.lines().size(), 1u);
  // A manager of 0 means no credentials were given. The writer's address differs from run to run,
  // so the text is matched only as far as "0x".
  EXPECT_TRUE(log_.Contains("Kiv_Log_Impl::UpLoadLogFile- mLogUploader = 0 mLocalSerializer = 0x"));
  EXPECT_TRUE(log_.Contains(" sessionID =  is_destroy = 0"));
  // With no session id the closed file keeps its open name.
  EXPECT_EQ(kiv_test::NamesIn(log_dir_), std::vector<std::string>{open_name});
  uploader.SetUploadSessionID("");
  EXPECT_TRUE(log_.Contains("Kiv_Log_Impl::SetUploadSessionID sessionID = (null). Return"));
  uploader.SetUploadEnabled(false);
}

// Two tokens make one manager: the second refreshes key, secret, token, app
// id and bucket and keeps the first endpoint; the session's log then lands
// zipped in the store under its session's key, named ".upload" here.
TEST_F(KivLogImplTest, FinishedSessionLogLandsInTheStore) {
  FixedServerTime time(0);
  auto uploader = std::make_unique<Kiv_Log_Impl>(&time);
  uploader->OpenWriter(log_dir_);
  uploader->SetUploadAppID("app");
  uploader->SetUploadSessionID("sid-1");
  // The empty id must leave "sid-1" in place, as the file name and the store key below show.
  uploader->SetUploadSessionID("");
  // The count belongs to the whole process, so it is compared with its value before and not with
  // 0.
  const size_t managers = LogUtilImp::instance().managerCount();
  uploader->SetSecurityToken("wrong-id", "wrong-secret", "wrong-token", brix_.endpoint(), "other");
  // No store is expected at this second endpoint, so the upload below can succeed only through the
  // first one. The first key, secret and bucket are wrong, so it also needs the second call's
  // values.
  uploader->SetSecurityToken(BrixStandinProcess::kKeyId, BrixStandinProcess::kSecret,
                             BrixStandinProcess::kToken, "127.0.0.1:1", kBucket);
  EXPECT_EQ(LogUtilImp::instance().managerCount(), managers + 1);
  std::string key_id, key_secret, token;
  uploader->manager()->getAccessInfo(&key_id, &key_secret, &token);
  EXPECT_EQ(key_id, BrixStandinProcess::kKeyId);
  EXPECT_EQ(key_secret, BrixStandinProcess::kSecret);
  EXPECT_EQ(token, BrixStandinProcess::kToken);
  EXPECT_EQ(log_.Count("Kiv_Log_Impl::SetSecurityToken Get STS"), 2);
  for (int i = 0; i < 200; ++i) RTC_LOG(LS_INFO) << "session line " << i;

  // Returns after the upload has ended, so the folder and the store can be checked without
  // polling.
  uploader->FinishSessionLog();
  const std::string uploaded = OnlyNameEndingWith(log_dir_, ".upload");
  ASSERT_EQ(uploaded.find("VideoConf_"), 0u) << uploaded;
  EXPECT_NE(uploaded.find("_sid-1."), std::string::npos) << uploaded;
  const std::string text = ScopedTempDir::ReadFile(log_dir_ + "/" + uploaded);
  EXPECT_NE(text.find("session line 199\n"), std::string::npos);
  EXPECT_NE(text.find("Kiv_Log_Impl::SetUploadSessionID sessionID = sid-1\n"), std::string::npos);
  // The key's date is the one the closed file is named with.
  const std::string time_text = TimeTextOfLogName("/" + uploaded);
  // Takes year, month and day out of the dashed text: "2021-03-04-10-20-30" gives "20210304".
  const std::string date = time_text.substr(0, 4) + time_text.substr(5, 2) + time_text.substr(8, 2);
  // The archive must equal the local file in full, so nothing may be added to the file after it
  // was zipped.
  EXPECT_EQ(StoredLog("client/" + date + "/app/sid-1.zip"), text);
  // Destroyed before the captured lines are searched, so whatever its destructor logs is searched
  // for secrets too.
  uploader.reset();
  std::string logged;
  for (const std::string& line : log_.lines()) logged += line;
  ExpectNoSecretIn(logged, "the log lines");
  ExpectNoSecretIn(text, "the session log");
}

TEST_F(KivLogImplTest, CurrentSessionLogIsQueuedAndTheOffsetGoesOnceUntilReset) {
  FixedServerTime time(3600);
  auto uploader = std::make_unique<Kiv_Log_Impl>(&time);
  uploader->OpenWriter(log_dir_);
  uploader->UploadCurrentSessionLog();  // no manager: nothing happens
  EXPECT_FALSE(log_.Contains("upload current session log"));
  uploader->SetUploadAppID("app");
  uploader->SetUploadSessionID("sid-2");
  uploader->SetSecurityToken(BrixStandinProcess::kKeyId, BrixStandinProcess::kSecret,
                             BrixStandinProcess::kToken, brix_.endpoint(), kBucket);
  // The pointer comes from the uploader and is used here only while the uploader is alive.
  LogManagerImp* manager = uploader->manager();
  ASSERT_NE(manager, nullptr);
  // The offset already reached the manager with the credentials, before any upload.
  EXPECT_EQ(manager->ntpOffset(), 3600);
  time.offset_ = 7200;
  const std::string open_name = OnlyNameEndingWith(log_dir_, ".log");
  uploader->UploadCurrentSessionLog();
  // The server time now says 7200, but the manager keeps 3600: the offset is not sent again until
  // the flag is reset.
  EXPECT_EQ(manager->ntpOffset(), 3600);
  EXPECT_TRUE(log_.Contains("upload current session log sid-2 , file: " + log_dir_ + "//" +
                            open_name + " ,ret: 0"));
  // The date in the key uses 3600, the offset the manager holds, and not the 7200 set above.
  const std::string key = "client/" + MakeUploadDate(3600) + "/app/sid-2.zip";
  std::string stored;
  // The upload runs on the manager's worker. An object that is not there yet reads as empty, so
  // the poll goes on for up to 15 seconds.
  ASSERT_TRUE(kiv_test::PollUntil([&] { return !(stored = StoredLog(key)).empty(); }, 15000));
  // Still open: the file has grown since, the archive holds its beginning.
  const std::string text = ScopedTempDir::ReadFile(log_dir_ + "/" + open_name);
  // Only the first stored.size() characters are compared, because lines logged since the upload
  // are in the file but not in the archive.
  EXPECT_EQ(text.compare(0, stored.size(), stored), 0);

  uploader->ResetNtpTimeOffsetFlag();
  uploader->UploadCurrentSessionLog();
  // After the reset, the next upload passes on the current offset.
  EXPECT_EQ(manager->ntpOffset(), 7200);
  // Keeps the destructor from uploading the session again as the test ends.
  uploader->SetUploadEnabled(false);
}

}  // namespace
