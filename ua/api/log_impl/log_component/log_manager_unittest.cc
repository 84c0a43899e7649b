// Log managers as the registry makes and releases them, and their event
// records as the log-service stand-in decodes them.

#include "ua/api/log_impl/log_component/log_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/log_service_standin.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/component_log_testing.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

// The test service is built with the same three values as the managers, so both sides agree on the
// credentials.
constexpr char kKeyId[] = "LTAI-manager";
constexpr char kSecret[] = "manager/secret==";
constexpr char kToken[] = "sts-manager-token";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order in which the pairs arrived, so the tests can compare key order as well as
// content.
Pairs PairsOf(const Json::Value& log) {
  Pairs pairs;
  for (const auto& pair : log["contents"]) {
    pairs.emplace_back(pair[0].asString(), pair[1].asString());
  }
  return pairs;
}

// The registry is shared by the whole process while the test service, the recorder and the manager
// list are new for each test. SetUp therefore puts back the shared settings and TearDown releases
// the managers.
class LogManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LogUtilImp::instance().initLogService(), 0);
  }
  // Tests change the upload level and mode and raise send errors, and all of that outlives them.
  // Without the reset, a level of 2 left by one test would drop the level 1 records of the next,
  // and an event already reported could be held back.
  void SetUp() override {
    SetWebTrackingEndpointHost(standin_.endpoint());
    ForgetReportedSendErrorsForTesting();
    LogUtilImp::instance().setUploadLevel(0);
    LogUtilImp::instance().enableAll(2);
  }
  // Releases what is still listed. A test that releases a manager itself must first take it out of
  // managers_, or it would be released a second time through a dangling pointer.
  void TearDown() override {
    for (LogManagerImp* m : managers_) m->release();
  }
  // The returned pointer is not owned by the test; it stays usable until release. An empty key id
  // or secret can be passed to try the failure paths.
  LogManagerImp* Make(const char* key_id = kKeyId,
                      const char* secret = kSecret) {
    LogManagerImp* m = createLogManager(key_id, secret, kToken,
                                        ("http://" + standin_.endpoint()).c_str());
    m->setProjectAndLogstore("proj", "events");
    managers_.push_back(m);
    return m;
  }
  // The n-th log of the accepted groups, in arrival order.
  Pairs Log(size_t n) {
    // Counts across group borders, since records may be sealed together or apart. With fewer than
    // n + 1 logs the answer is an empty list, which fails a comparison instead of crashing.
    size_t seen = 0;
    for (const auto& group : standin_.Groups()) {
      for (const auto& log : group["logs"]) {
        if (seen++ == n) return PairsOf(log);
      }
    }
    return {};
  }
  size_t LogCount() {
    size_t count = 0;
    for (const auto& group : standin_.Groups()) count += group["logs"].size();
    return count;
  }

  kiv_test::LogServiceStandin standin_{kKeyId, kSecret, kToken};
  std::vector<LogManagerImp*> managers_;
  component_log_testing::Recorder lines_;
};

TEST_F(LogManagerTest, IdsCountUpAndReleaseDestroysAnIdleManagerAtOnce) {
  LogManagerImp* first = Make();
  LogManagerImp* second = Make();
  const int id = first->getId();
  EXPECT_EQ(second->getId(), id + 1);
  const size_t live = LogUtilImp::instance().managerCount();
  // Taken off the list before its release so that TearDown leaves it alone.
  managers_.erase(managers_.begin());
  first->release();
  EXPECT_EQ(LogUtilImp::instance().managerCount(), live - 1);
  EXPECT_TRUE(lines_.Has("*******release manager " + std::to_string(id) + " **********"));
  EXPECT_TRUE(lines_.Has("LogManagerImp destruct, id " + std::to_string(id)));
  EXPECT_EQ(second->getId(), id + 1);
  // With one of the ids free again the next manager still gets id + 2: ids are not reused.
  EXPECT_EQ(Make()->getId(), id + 2);
}

// No manager has this id, so the release must change nothing but the log lines.
TEST_F(LogManagerTest, ReleasingAnUnknownIdOnlySaysSo) {
  const size_t live = LogUtilImp::instance().managerCount();
  LogUtilImp::instance().releaseLogManager(424242);
  EXPECT_TRUE(lines_.Has("*******can't find log manager 424242 **********"));
  EXPECT_EQ(LogUtilImp::instance().managerCount(), live);
}

TEST_F(LogManagerTest, NewManagersTakeTheRegistrySettings) {
  LogManagerImp* m = Make();
  // Mode 2 comes from enableAll in SetUp, which ran before the manager was made.
  EXPECT_EQ(m->mode(), 2);
  EXPECT_EQ(m->maxUploadFileSize(), 5169950);
  EXPECT_EQ(m->uploadRetryCount(), 6);
  // The registry's constructor silenced both clients' consoles.
  EXPECT_EQ(brx_log_get_level(), 1);
  EXPECT_EQ(log_client_console_level.load(), 1);
}

// A null token must refuse the whole reset: the new id and secret given beside it may not be taken
// either, or the manager would hold a mixed set of credentials.
TEST_F(LogManagerTest, ANullTokenKeepsTheCredentials) {
  LogManagerImp* m = Make();
  m->resetAccessToken("other", "other-secret", nullptr);
  std::string id, secret, token;
  m->getAccessInfo(&id, &secret, &token);
  EXPECT_EQ(id, kKeyId);
  EXPECT_EQ(secret, kSecret);
  EXPECT_EQ(token, kToken);
  EXPECT_TRUE(lines_.Has("reset access token failed, param invaild"));
}

TEST_F(LogManagerTest, APairArrivesWithSessionAndUuidInKeyOrder) {
  LogManagerImp* m = Make();
  m->setSessionId("S");
  m->setUuid("U");
  EXPECT_EQ(m->addLevel1Pair("a", "b"), 0);
  // The caller's sessionId value x is overwritten by the manager's S, so the second record arrives
  // with only the session and the uuid.
  EXPECT_EQ(m->addLevel2Pair("sessionId", "x"), 0);
  ASSERT_TRUE(standin_.WaitForGroups(1));
  EXPECT_EQ(Log(0), (Pairs{{"a", "b"}, {"sessionId", "S"}, {"uuid", "U"}}));
  EXPECT_EQ(Log(1), (Pairs{{"sessionId", "S"}, {"uuid", "U"}}));
  EXPECT_EQ(standin_.Groups()[0]["topic"].asString(), "Event Track");
}

TEST_F(LogManagerTest, OnlyTheCreatingArraysCallCarriesTheVersion) {
  LogManagerImp* m = Make();
  const char* keys[] = {"k1", "k2", "k3"};
  const char* values[] = {"v1", nullptr, "v3"};
  // The first call also makes the producer and so adds the version pair. Both calls ask for a
  // flush, which puts the records into two groups; the null second value drops k2 from both.
  EXPECT_EQ(m->addLogArrays(keys, values, 3, 1), 0);
  EXPECT_EQ(m->addLogArrays(keys, values, 3, 1), 0);
  EXPECT_EQ(m->addLogArrays(keys, values, 0, 1), 1);
  ASSERT_TRUE(standin_.WaitForGroups(2));
  EXPECT_EQ(Log(0), (Pairs{{"k1", "v1"}, {"k3", "v3"},
                           {"log_component_version", "v1.5"}}));
  EXPECT_EQ(Log(1), (Pairs{{"k1", "v1"}, {"k3", "v3"}}));
}

// A level set on the registry must reach a manager made before it as well as one made after it.
// With level 2, the level 1 records are dropped and the level 3 records sent, yet both answer 0.
TEST_F(LogManagerTest, ModeAndUploadLevelFilterRecords) {
  LogManagerImp* old_manager = Make();
  LogUtilImp::instance().setUploadLevel(2);
  LogManagerImp* new_manager = Make();
  for (LogManagerImp* m : {old_manager, new_manager}) {
    EXPECT_EQ(m->addLevel1Log("level one"), 0);
    EXPECT_EQ(m->addLevel3Log("level three"), 0);
  }
  // Mode 1 drops even level 3, and the call still answers 0, so only the count of arrived logs can
  // show the difference.
  LogUtilImp::instance().enableAll(1);
  EXPECT_EQ(old_manager->addLevel3Log("mode one"), 0);
  ASSERT_TRUE(standin_.WaitForGroups(2));
  // Only the two level-3 records; a flush of the mode-1 one would be a third.
  EXPECT_EQ(LogCount(), 2u);
  EXPECT_EQ(Log(0), (Pairs{{"log", "level three"}}));
}

// The refusal comes from making the producer, so the message, pair and array calls all answer 2,
// though their arguments are good.
TEST_F(LogManagerTest, AnEmptyKeyIdMakesNoProducer) {
  LogManagerImp* m = Make("", kSecret);
  EXPECT_EQ(m->addLevel1Log("x"), 2);
  EXPECT_EQ(m->addLevel0Pair("k", "v"), 2);
  const char* keys[] = {"k"};
  const char* values[] = {"v"};
  EXPECT_EQ(m->addLogArrays(keys, values, 1, 0), 2);
}

// Bad arguments answer 1 and not 2, which tells a caller's mistake from a producer that can't be
// made.
TEST_F(LogManagerTest, RefusedArgumentsAnswerOne) {
  LogManagerImp* m = Make();
  EXPECT_EQ(m->addLevel1Log(nullptr), 1);
  EXPECT_EQ(m->addLevel3Pair("k", nullptr), 1);
  EXPECT_EQ(m->addLogArrays(nullptr, nullptr, 1, 0), 1);
  EXPECT_EQ(m->addRawLogBuffer(0, 1, reinterpret_cast<const unsigned char*>("x")),
            1);
}

TEST(LogManagerRequestIdTest, HeaderLinesGiveTheirValue) {
  EXPECT_EQ(LogManagerImp::RequestIdOfHeaderLines("x-log-requestid: 5F3A\r\n"),
            "5F3A");
  // Text without a colon and a null pointer both give an empty id, as a failed send may come
  // without usable headers.
  EXPECT_EQ(LogManagerImp::RequestIdOfHeaderLines("abc"), "");
  EXPECT_EQ(LogManagerImp::RequestIdOfHeaderLines(nullptr), "");
}

TEST_F(LogManagerTest, FailedSendsRaiseOneEventPerResult) {
  LogManagerImp* m = Make();
  m->setSessionId("sid");
  // Calls the callback directly, with no real send. The second 4 repeats a result already reported
  // and raises nothing, so three failures leave two events.
  for (int result : {4, 4, 5}) {
    LogManagerImp::onSendDone("events", result, 1, 1, "x-log-requestid: 5F3A\r\n",
                              "failed", nullptr, m);
  }
  ASSERT_TRUE(standin_.WaitForTracks(2));
  const auto tracks = standin_.Tracks();
  ASSERT_EQ(tracks.size(), 2u);
  for (const auto& track : tracks) {
    const std::string path = track["path"].asString();
    EXPECT_NE(path.find("evetid=70016"), std::string::npos) << path;
    EXPECT_NE(path.find("5F3A"), std::string::npos) << path;
    // The key id may be part of an event, but the secret must not show up in its path.
    EXPECT_EQ(path.find(kSecret), std::string::npos) << path;
  }
}

// Two threads race to the first add. If each made its own producer, the records would arrive in
// two groups instead of one.
TEST_F(LogManagerTest, TwoFirstAddsMakeOneProducer) {
  LogManagerImp* m = Make();
  std::thread a([m] { m->addLevel1Log("from a"); });
  std::thread b([m] { m->addLevel1Log("from b"); });
  a.join();
  b.join();
  ASSERT_TRUE(standin_.WaitForGroups(1));
  // One producer seals both records into its one group.
  EXPECT_EQ(standin_.Groups().size(), 1u);
  EXPECT_EQ(LogCount(), 2u);
}

// A cache file is read through and deleted, however broken its text; what
// is no readable regular file is refused with its line and left alone; a
// releasing manager stops and keeps the file.
TEST_F(LogManagerTest, EventCacheFilesAreReadThroughAndDeleted) {
  kiv_test::ScopedTempDir dir("kiv_event_cache_");
  // One mebibyte of NUL bytes with a varying byte at every seventh place: long stretches without a
  // line end, and bytes that form no sensible text.
  std::string corrupt(1 << 20, '\0');
  for (size_t i = 0; i < corrupt.size(); i += 7) corrupt[i] = static_cast<char>(i * 31);
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;  // none: no file of that name
    int result;
    bool deleted;
  };
  // Empty bytes mean that the file is never written, so the missing case is expected to be absent
  // afterwards without having been deleted.
  const Case cases[] = {
      {"events", "Event_cache_a.tmp", "k--||--v\nk2--||--v2\n", 0, true},
      {"corrupt", "Event_cache_b.tmp", corrupt, 0, true},
      {"missing", "Event_cache_c.tmp", "", LogManagerImp::kCacheFileUnreadable, false},
  };
  LogManagerImp* m = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        c.bytes.empty() ? dir.File(c.name) : dir.Write(c.name, c.bytes);
    EXPECT_EQ(c.result, m->readEventCacheFile(path.c_str()));
    // The file must be gone when it was read through and also when it never existed; in any other
    // case it must still be there.
    EXPECT_EQ(c.deleted || c.bytes.empty(), access(path.c_str(), F_OK) != 0);
    EXPECT_EQ(c.result != 0, lines_.Has("can't open cache file " + path));
  }
  // A directory is no cache file, and stays.
  EXPECT_EQ(LogManagerImp::kCacheFileUnreadable, m->readEventCacheFile(dir.path().c_str()));
  EXPECT_EQ(0, access(dir.path().c_str(), F_OK));
  EXPECT_EQ(LogManagerImp::kCacheFileUnreadable, m->readEventCacheFile(nullptr));
  // Nor is a FIFO, refused at once: no writer ever comes to end an open.
  const std::string fifo = dir.File("Event_cache_fifo.tmp");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Run on another thread so that an open which blocks ends as a test failure after ten seconds
  // and does not hang the whole run.
  std::future<int> refused =
      std::async(std::launch::async, [m, &fifo] { return m->readEventCacheFile(fifo.c_str()); });
  if (refused.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the open of a FIFO blocked";
    // Opening the write end frees a reader stuck in open. O_NONBLOCK keeps this open from blocking
    // in turn when no reader is there.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked open end
  }
  EXPECT_EQ(LogManagerImp::kCacheFileUnreadable, refused.get());
  EXPECT_EQ(0, access(fifo.c_str(), F_OK));

  const std::string kept = dir.Write("Event_cache_d.tmp", "k--||--v\n");
  // Holds the object past its release, so that it can still be called while it is in the releasing
  // state. Without this reference, release could destroy an idle manager at once.
  std::shared_ptr<LogManagerImp> releasing = m->shared_from_this();
  managers_.clear();
  m->release();
  // Being stopped is no read error, so the answer is 0; that the file is still there is what shows
  // that it was not read through.
  EXPECT_EQ(0, releasing->readEventCacheFile(kept.c_str()));
  EXPECT_EQ(0, access(kept.c_str(), F_OK));
}

// Both bodies run in a child process, because the exit state can't be taken back and would make
// later tests in this process fail. The verdict comes back as the exit code.
TEST(LogComponentExitTest, AfterExitEveryOperationAnswersMinusOne) {
  EXPECT_EXIT(
      {
        LogManagerImp* m = createLogManager(kKeyId, kSecret, kToken,
                                            "http://localhost:1");
        LogComponentAtExit();
        const bool none = createLogManager(kKeyId, kSecret, kToken,
                                           "http://localhost:1") == nullptr;
        // The live manager was released by the exit handler.
        const bool released = LogUtilImp::instance().managerCount() == 0;
        (void)m;
        exit(none && released ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Here only the exiting flag is set and the exit handler does not run, so the manager is still
  // alive and each call on it must answer -1.
  EXPECT_EXIT(
      {
        LogManagerImp* m = createLogManager(kKeyId, kSecret, kToken,
                                            "http://localhost:1");
        SetLogComponentExiting();
        const bool ok = m->getId() == -1 && m->status() == -1 &&
                        m->addLevel1Log("x") == -1 &&
                        m->addLevel2Pair("k", "v") == -1 &&
                        m->uploadLogFile("/tmp", "VideoConf_") == -1;
        // A late release does nothing: the manager stays registered.
        m->release();
        exit(ok && LogUtilImp::instance().managerCount() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
