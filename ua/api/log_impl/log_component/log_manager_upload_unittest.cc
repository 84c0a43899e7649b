// Log and crash file uploads from a directory into the object-storage
// stand-in, with their events at the log-service stand-in.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/brix_standin_process.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/component_log_testing.h"
#include "ua/api/log_impl/log_component/log_file_compressor.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_upload_names.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {


using brix_testing::Pattern;
using brix_testing::ReadFile;
using kiv_test::BrixStandinProcess;

constexpr char kBucket[] = "logs";
constexpr char kLogName[] = "VideoConf_2024-05-07-10-11-12345_x.log";

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "line " + std::to_string(i) + " of the session log\n";
  }
  return text;
}

// "unzip -p" of the archive's one entry.
std::string Unzipped(const std::string& zip) {
  const std::string out = zip + ".out";
  const std::string command = "unzip -p '" + zip + "' > '" + out + "'";
  if (system(command.c_str()) != 0) return "<unzip failed>";
  return ReadFile(out);
}

class LogUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWebTrackingEndpointHost(events_.endpoint());
    manager_ = Make(brix_.endpoint());
  }
  void TearDown() override {
    for (LogManagerImp* m : managers_) m->release();
    // No component line ever carries a credential.
    for (const std::string& line : lines_.Snapshot()) {
      EXPECT_EQ(line.find(BrixStandinProcess::kSecret), std::string::npos)
          << line;
      EXPECT_EQ(line.find(BrixStandinProcess::kToken), std::string::npos)
          << line;
    }
  }
  LogManagerImp* Make(const std::string& endpoint) {
    LogManagerImp* m =
        createLogManager(BrixStandinProcess::kKeyId, BrixStandinProcess::kSecret,
                         BrixStandinProcess::kToken, endpoint.c_str());
    m->setBucket(kBucket);
    managers_.push_back(m);
    return m;
  }
  // The stored object, written beside the test's files.
  std::string Stored(const std::string& key) {
    const std::string path = dir_.File("stored-" + std::to_string(dumps_++));
    return brix_.Dump(std::string("/") + kBucket + "/" + key, path) ? path : "";
  }
  size_t TracksWith(const std::string& text) {
    size_t count = 0;
    for (const auto& track : events_.Tracks()) {
      if (track["path"].asString().find(text) != std::string::npos) ++count;
    }
    return count;
  }

  BrixStandinProcess brix_;
  kiv_test::LogServiceStandin events_{"id", "secret"};
  kiv_test::ScopedTempDir dir_;
  LogManagerImp* manager_ = nullptr;
  std::vector<LogManagerImp*> managers_;
  int dumps_ = 0;
  component_log_testing::Recorder lines_;
};

// The archive's size picks a plain put or a resumable upload and its parts.
TEST_F(LogUploadTest, ArchiveSizeChoosesPutOrParts) {
  struct Case {
    int64_t size;
    std::vector<long long> parts;  // empty: one plain PUT
  } cases[] = {
      {307199, {}},
      {307200, {307200}},
      {1535999, {307200, 307200, 307200, 307200, 307199}},
      {1536000, {307200, 307200, 307200, 307200, 307200}},
      {1536003, {307200, 307200, 307200, 307200, 307200, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string sid = "s" + std::to_string(c.size);
    const std::string name = "VideoConf_" + sid + ".log";
    dir_.Write(name, "log\n");
    // An archive not older than its log is sent as it is.
    const std::string bytes = Pattern(c.size, c.size);
    const std::string copy = dir_.Write(sid + ".copy", bytes);
    dir_.Write(sid + ".zip", bytes);
    brix_.Journal();
    ASSERT_EQ(manager_->uploadLogFileWithSessionId(dir_.path().c_str(),
                                                   name.c_str(), sid.c_str(),
                                                   1, 0, 1),
              0);
    ASSERT_TRUE(kiv_test::PollUntil(
        [&] { return brix_testing::Exists(dir_.File("VideoConf_" + sid + ".upload")); },
        30000));
    // Parts go on three threads: ordered by their numbers.
    std::map<int, long long> numbered;
    int plain_puts = 0;
    for (const auto& r : brix_.Journal()) {
      if (r.method != "PUT") continue;
      if (r.HasParam("partNumber")) {
        numbered[std::stoi(r.Param("partNumber"))] = r.body_length;
      } else {
        ++plain_puts;
      }
    }
    std::vector<long long> parts;
    for (const auto& part : numbered) parts.push_back(part.second);
    EXPECT_EQ(parts, c.parts);
    EXPECT_EQ(plain_puts, c.parts.empty() ? 1 : 0);
    const std::string key = SessionLogKey("", MakeUploadDate(0), sid + ".zip");
    EXPECT_TRUE(kiv_test::FilesEqualByCmp(Stored(key), copy));
    EXPECT_FALSE(brix_testing::Exists(dir_.File(sid + ".zip")));
  }
}

TEST(LogUploadNamesTest, KeysAndNamesFollowTheSessionLog) {
  EXPECT_EQ(SessionLogKey("", "20240507", "abc.zip"),
            "client/unknown-app/20240507/abc.zip");
  EXPECT_EQ(SessionLogKey("app", "20240507", "abc.zip"),
            "client/20240507/app/abc.zip");
  EXPECT_EQ(CrashLogKey("app", "20240507", "sid.zip"),
            "crash/20240507/app/sid.zip");
  EXPECT_EQ(CrashLogKey("", "20240507", "sid.zip"),
            "crash/unknown-app/20240507/sid.zip");
  struct Case {
    const char* path;
    bool parsed;
    const char* session;
    const char* date;
  } cases[] = {
      {"/logs/VideoConf_2024-05-07-10-11-12345_abc.log", true, "abc",
       "20240507"},
      {"/logs/VideoConf_abc.log", true, "abc", ""},
      {"/logs/VideoConf.log", false, "", ""},
      {"/logs/VideoConf_.log", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string session, date;
    EXPECT_EQ(ParseLogFileName(c.path, &session, &date), c.parsed) << c.path;
    EXPECT_EQ(session, c.session) << c.path;
    EXPECT_EQ(date, c.date) << c.path;
  }
  EXPECT_EQ(UploadedName("/l/x.log"), "/l/x.upload");
}

TEST_F(LogUploadTest, ADirectoryUploadSendsTheSessionLogsAndTidiesUp) {
  const std::string log = Lines(2000);
  dir_.Write(kLogName, log);
  dir_.Write("VideoConf_x.upload", "old");
  dir_.Write("Other_x.log", "other");
  dir_.Write("abc.tmp", "stale");
  manager_->setAppId("app");
  ASSERT_EQ(manager_->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  EXPECT_FALSE(brix_testing::Exists(dir_.File("abc.tmp")));
  EXPECT_FALSE(brix_testing::Exists(dir_.File(kLogName)));
  EXPECT_TRUE(brix_testing::Exists(dir_.File("VideoConf_2024-05-07-10-11-12345_x.upload")));
  EXPECT_TRUE(brix_testing::Exists(dir_.File("Other_x.log")));
  EXPECT_FALSE(brix_testing::Exists(dir_.File("x.zip")));
  const std::string stored = Stored("client/20240507/app/x.zip");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(Unzipped(stored), log);
  ASSERT_TRUE(events_.WaitForTracks(1));
  EXPECT_EQ(TracksWith("evetid=70018&reqtm=0&sesid=x"), 1u);
}

TEST_F(LogUploadTest, AStoreDownForEveryAttemptLosesNoLine) {
  // Nothing listens on the down manager's port.
  LogManagerImp* down = Make("localhost:1");
  const std::string log = Lines(5000);
  dir_.Write(kLogName, log);
  ASSERT_EQ(down->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  EXPECT_TRUE(lines_.Has("upload zip file " + dir_.File("x.zip") + " finish, ret is 8, retry 6"));
  ASSERT_TRUE(events_.WaitForTracks(12));
  EXPECT_EQ(TracksWith("evetid=70018"), 6u);
  EXPECT_EQ(TracksWith("evetid=70017"), 6u);
  for (int attempt = 0; attempt < 6; ++attempt) {
    EXPECT_EQ(TracksWith("reqtm=" + std::to_string(attempt) + "&"), 1u);
  }
  EXPECT_EQ(TracksWith("uppaht=client%2Funknown-app%2F20240507%2Fx.zip"), 6u);
  for (const auto& track : events_.Tracks()) {
    const std::string path = track["path"].asString();
    EXPECT_EQ(path.find("secret"), std::string::npos) << path;
    EXPECT_EQ(path.find(BrixStandinProcess::kToken), std::string::npos) << path;
  }
  EXPECT_FALSE(brix_testing::Exists(dir_.File("x.zip")));
  EXPECT_TRUE(brix_testing::Exists(dir_.File(kLogName)));
  // With the store up the next upload sends every line.
  ASSERT_EQ(manager_->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  EXPECT_EQ(Unzipped(Stored("client/unknown-app/20240507/x.zip")), log);
}

TEST_F(LogUploadTest, CrashFilesGoUnderCrashAndOversizedOnesAreRemoved) {
  const std::string crash = Lines(300);
  dir_.Write("core.dmp", crash);
  ASSERT_EQ(manager_->uploadCrashLogFile(dir_.path().c_str(), "core.dmp", "app",
                                         "sid", "20240508", 1, 1 << 30),
            0);
  ASSERT_TRUE(kiv_test::PollUntil([&] { return !brix_testing::Exists(dir_.File("core.dmp")); },
                                  30000));
  EXPECT_EQ(Unzipped(Stored("crash/20240508/app/sid.zip")), crash);

  dir_.Write("big.dmp", Pattern(100000));
  ASSERT_EQ(manager_->uploadCrashLogFile(dir_.path().c_str(), "big.dmp", "app",
                                         "big", "20240508", 1, 1000),
            0);
  ASSERT_TRUE(kiv_test::PollUntil([&] { return !brix_testing::Exists(dir_.File("big.dmp")); },
                                  30000));
  ASSERT_TRUE(events_.WaitForTracks(2));
  EXPECT_EQ(TracksWith("errtype=14"), 1u);
  EXPECT_TRUE(Stored("crash/20240508/app/big.zip").empty());
}

TEST_F(LogUploadTest, MissingInputsAnswerTheirCodes) {
  EXPECT_EQ(manager_->uploadLogFileWithSessionId(nullptr, "f", "s", 1, 0, 1), 1);
  EXPECT_EQ(manager_->uploadCrashLogFile("d", "f", nullptr, "s", "d", 0, 1), 1);
  LogManagerImp* no_bucket =
      createLogManager("id", "secret", "", brix_.endpoint().c_str());
  managers_.push_back(no_bucket);
  EXPECT_EQ(no_bucket->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 10);
  // A missing file is reported with type 1.
  ASSERT_EQ(manager_->uploadLogFileWithSessionId(dir_.path().c_str(),
                                                 "VideoConf_gone.log", "gone",
                                                 1, 0, 1),
            0);
  ASSERT_TRUE(events_.WaitForTracks(1));
  EXPECT_EQ(TracksWith("errtype=1&"), 1u);
  // A manager being destroyed refuses new uploads.
  dir_.Write(kLogName, "log\n");
  manager_->setUploadState(LogManagerImp::kUploadAbortRequested);
  EXPECT_EQ(manager_->uploadLogFileWithSessionId(dir_.path().c_str(), kLogName,
                                                 "x", 1, 0, 1),
            13);
  EXPECT_EQ(manager_->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  EXPECT_TRUE(brix_testing::Exists(dir_.File(kLogName)));
}

TEST_F(LogUploadTest, CompressByNameTakesTheSessionFromTheName) {
  dir_.Write(kLogName, Lines(10));
  EXPECT_EQ(compressLogFileByName(dir_.path().c_str(), kLogName, nullptr, 0), 0);
  EXPECT_TRUE(brix_testing::Exists(dir_.File("x.zip")));
  EXPECT_EQ(compressLogFileByName(dir_.path().c_str(), "VideoConf.log", nullptr,
                                  0),
            11);
  EXPECT_EQ(compressLogFileByName(dir_.path().c_str(), "missing_s.log", "s", 0),
            11);
  EXPECT_FALSE(brix_testing::Exists(dir_.File("s.zip")));
  EXPECT_EQ(compressLogFileByName(nullptr, kLogName, nullptr, 0), 1);
}

}  // namespace

namespace {

// A listening loopback socket on a free port; `window` > 0 sets its
// receive buffer.
int LoopbackListener(int window, int* port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (window > 0) {
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(listener, 16);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

// Accepts one connection and reads it slowly, never answering: a put into
// it lasts until it is aborted.
class SlowStore {
 public:
  SlowStore() {
    // A small window, so the body cannot vanish into socket buffers.
    listener_ = LoopbackListener(4096, &port_);
    reader_ = std::thread([this] {
      const int connection = accept(listener_, nullptr, nullptr);
      char buffer[2048];
      while (!done_.load() && connection >= 0 &&
             recv(connection, buffer, sizeof(buffer), 0) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (connection >= 0) close(connection);
    });
  }
  ~SlowStore() {
    done_.store(true);
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    reader_.join();
  }
  std::string endpoint() const { return "localhost:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

TEST_F(LogUploadTest, CancelDuringAPutEndsTheUploadWithoutRetry) {
  SlowStore store;
  LogManagerImp* slow = Make(store.endpoint());
  // Incompressible, so the archive goes by one plain put of some 300 kB.
  dir_.Write(kLogName, Pattern(300000));
  std::thread upload([&] {
    EXPECT_EQ(slow->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  });
  ASSERT_TRUE(events_.WaitForTracks(1));  // the first attempt has begun
  slow->cancelUpload();
  upload.join();
  ASSERT_TRUE(events_.WaitForTracks(2));
  EXPECT_EQ(TracksWith("evetid=70018"), 1u);
  EXPECT_EQ(TracksWith("errtype=-976"), 1u);
  EXPECT_TRUE(brix_testing::Exists(dir_.File(kLogName)));
  EXPECT_FALSE(brix_testing::Exists(dir_.File("x.zip")));
}

// Accepts every connection and never answers nor reads.
class SilentStore {
 public:
  SilentStore() {
    listener_ = LoopbackListener(0, &port_);
    acceptor_ = std::thread([this] {
      for (int c; (c = accept(listener_, nullptr, nullptr)) >= 0;) {
        connections_.push_back(c);
      }
    });
  }
  ~SilentStore() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    for (int c : connections_) close(c);
  }
  std::string endpoint() const { return "localhost:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> connections_;  // the acceptor's until it ends
  std::thread acceptor_;
};

// A store that accepts and never answers holds `uploadLogFile`'s caller one
// whole-transfer time-out in all (90 s by default), not one per attempt and
// file (6 x 90 s each). Measured with a 1 s time-out and two logs.
TEST_F(LogUploadTest, ASilentStoreHoldsTheCallerOneTimeOutInAll) {
  SilentStore store;
  brx_http_set_default_request_timeout(1);
  LogManagerImp* silent = Make(store.endpoint());
  const std::string second = "VideoConf_2024-05-07-10-11-13345_y.log";
  dir_.Write(kLogName, Lines(100));
  dir_.Write(second, Lines(100));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(silent->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  const double held = std::chrono::duration<double>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  brx_http_set_default_request_timeout(90);
  printf("a silent store held the caller %.2f s with a 1 s time-out\n", held);
  EXPECT_GE(held, 1.0);
  // One rounding second may start a last attempt.
  EXPECT_LT(held, 3.5);
  ASSERT_TRUE(events_.WaitForTracks(2));
  EXPECT_GE(TracksWith("evetid=70018"), 1u);
  EXPECT_LE(TracksWith("evetid=70018"), 2u);
  EXPECT_TRUE(brix_testing::Exists(dir_.File(kLogName)));
  EXPECT_TRUE(brix_testing::Exists(dir_.File(second)));
  EXPECT_FALSE(brix_testing::Exists(dir_.File("x.zip")));
  EXPECT_FALSE(brix_testing::Exists(dir_.File("y.zip")));
}

// With the synchronous flag clear the caller's thread makes the archive,
// the posted task sends it once.
TEST_F(LogUploadTest, AClearSynchronousFlagPreparesTheArchiveOnTheCaller) {
  // The worker is held in the parts of a first, resumable upload.
  ASSERT_TRUE(brix_.Command("fault hold_parts 0"));
  const std::string first = "VideoConf_h1.log";
  dir_.Write(first, Pattern(400000));
  ASSERT_EQ(manager_->uploadLogFileWithSessionId(dir_.path().c_str(),
                                                 first.c_str(), "h1", 1, 0, 1),
            0);
  ASSERT_TRUE(events_.WaitForTracks(1));
  const std::string log = Lines(2000);
  const std::string name = "VideoConf_s2.log";
  dir_.Write(name, log);
  ASSERT_EQ(manager_->uploadLogFileWithSessionId(dir_.path().c_str(),
                                                 name.c_str(), "s2", 1, 0, 0),
            0);
  EXPECT_TRUE(brix_testing::Exists(dir_.File("s2.zip")));
  EXPECT_EQ(Unzipped(dir_.File("s2.zip")), log);
  ASSERT_TRUE(brix_.Command("clear"));
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return brix_testing::Exists(dir_.File("VideoConf_s2.upload")); },
      30000));
  int puts = 0;
  for (const auto& request : brix_.Journal()) {
    if (request.method == "PUT" &&
        request.resource.find("/s2.zip") != std::string::npos) {
      ++puts;
    }
  }
  EXPECT_EQ(puts, 1);
  const std::string date = MakeUploadDate(0);
  EXPECT_EQ(Unzipped(Stored("client/unknown-app/" + date + "/s2.zip")), log);
  EXPECT_EQ(TracksWith("errtype=13&"), 0u);
}

TEST_F(LogUploadTest, ComponentLogsGoUnderTheVersionAndAreDeleted) {
  // The system's data directory is empty: nothing to send.
  EXPECT_EQ(manager_->uploadComponentLogs(), LogManagerImp::kPutFailed);
  SetLogComponentDataBaseForTesting(dir_.path() + "/");
  const std::string data = GetDataDir();
  const std::string name = "LogComponent_2024-05-07-10-11-12345.log";
  const std::string text = Lines(50);
  dir_.Write("Kiv_RTC_Data/" + name, text);
  dir_.Write("Kiv_RTC_Data/LogComponent_old.txt", "kept");
  manager_->setAppId("app");
  const int result = manager_->uploadComponentLogs();
  SetLogComponentDataBaseForTesting("");
  EXPECT_EQ(result, 0);
  const std::string key = "LogComponent/v1.5/" + MakeUploadDate(0) + "/app/" + name;
  EXPECT_EQ(ReadFile(Stored(key)), text);
  EXPECT_FALSE(brix_testing::Exists(data + name));
  EXPECT_TRUE(brix_testing::Exists(data + "LogComponent_old.txt"));
}

TEST_F(LogUploadTest, ReleaseRunsTheQueuedUploadsFirst) {
  for (const char* sid : {"q1", "q2"}) {
    const std::string name = std::string("VideoConf_") + sid + ".log";
    dir_.Write(name, Lines(100));
    ASSERT_EQ(manager_->uploadLogFileWithSessionId(
                  dir_.path().c_str(), name.c_str(), sid, 1, 0, 1),
              0);
  }
  const size_t live = LogUtilImp::instance().managerCount();
  managers_.clear();
  manager_->release();
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return LogUtilImp::instance().managerCount() == live - 1; }, 30000));
  EXPECT_TRUE(brix_testing::Exists(dir_.File("VideoConf_q1.upload")));
  EXPECT_TRUE(brix_testing::Exists(dir_.File("VideoConf_q2.upload")));
}

}  // namespace

namespace {

// Closes the first connection after some of its body and relays every
// later one to the object-storage stand-in.
class CuttingRelay {
 public:
  explicit CuttingRelay(int target_port) : target_port_(target_port) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 8);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~CuttingRelay() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    for (auto& pump : pumps_) pump.join();
  }
  std::string endpoint() const { return "localhost:" + std::to_string(port_); }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }
  static void Pump(int from, int to) {
    char buffer[16384];
    ssize_t n;
    while ((n = recv(from, buffer, sizeof(buffer), 0)) > 0) {
      if (send(to, buffer, n, MSG_NOSIGNAL) != n) break;
    }
    shutdown(to, SHUT_WR);
  }
  void Accept() {
    for (bool first = true;; first = false) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      if (first) {
        char buffer[65536];
        ssize_t got = 0;
        // The headers and part of the body, then the connection is gone.
        while (got < 100000) {
          const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
          if (n <= 0) break;
          got += n;
        }
        close(client);
        continue;
      }
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in target = Loopback(target_port_);
      connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target));
      pumps_.emplace_back([client, server] {
        std::thread back(Pump, server, client);
        Pump(client, server);
        back.join();
        close(client);
        close(server);
      });
    }
  }

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

TEST_F(LogUploadTest, APutCutMidBodyIsSentAgainWhole) {
  CuttingRelay relay(brix_.port());
  LogManagerImp* cut = Make(relay.endpoint());
  dir_.Write(kLogName, Pattern(250000));
  ASSERT_EQ(cut->uploadLogFile(dir_.path().c_str(), "VideoConf_"), 0);
  EXPECT_TRUE(brix_testing::Exists(
      dir_.File("VideoConf_2024-05-07-10-11-12345_x.upload")));
  // The object holds the whole log, once.
  EXPECT_EQ(Unzipped(Stored("client/unknown-app/20240507/x.zip")),
            Pattern(250000));
  ASSERT_TRUE(events_.WaitForTracks(3));
  EXPECT_EQ(TracksWith("evetid=70018"), 2u);
  EXPECT_EQ(TracksWith("evetid=70017"), 1u);
}

}  // namespace
