#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_test_helpers.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

namespace {

using log_test::FakeLogClock;
using log_test::kKeyId;
using log_test::kSecret;
using log_test::SendRecorder;
using log_test::StandinConfig;

TEST(LogProducerManagerTest, QueueSlotsFollowTheBufferAndPackageSizes) {
  struct Case {
    int64_t max_buffer;
    int32_t package;
    int slots;
  } cases[] = {{64 << 20, 3 << 20, 32},
               {1LL << 30, 1 << 20, 1024},
               {64 << 20, 1 << 20, 73},
               {4LL << 30, 1, 1024}};
  for (const Case& c : cases) {
    log_producer_config* config = new_log_producer_config();
    log_producer_config_set_max_buffer_limit(config, c.max_buffer);
    log_producer_config_set_packet_log_bytes(config, c.package);
    EXPECT_EQ(log_producer_queue_slots(config), c.slots);
    free_log_producer_config(config);
  }
}

TEST(LogProducerManagerTest, PackPrefixIsTheStoresMd5Head) {
  kiv_test::ChildProcess openssl({"openssl", "dgst", "-md5", "-r"});
  ASSERT_TRUE(openssl.Write("events"));
  openssl.CloseStdin();
  std::string hex = openssl.ReadAll().substr(0, 16);
  EXPECT_EQ(openssl.Wait(), 0);
  for (char& c : hex) c = static_cast<char>(toupper(c));
  EXPECT_EQ(log_producer_pack_prefix("events"), hex);
}

class LogProducerManagerStandinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vesk_log_init(), 0); }
  static void TearDownTestSuite() { vesk_log_destroy(); }
  void TearDown() override {
    if (producer_) destroy_log_producer(producer_);
  }
  void Create(log_producer_config* config) {
    producer_ = create_log_producer(config, SendRecorder::Callback, &sends_);
    ASSERT_NE(producer_, nullptr);
    client_ = get_log_producer_client(producer_);
    manager_ = client_->manager;
  }
  log_producer_result Add(const std::string& value, int flush = 0) {
    const char* key = "seq";
    const char* text = value.c_str();
    size_t key_length = 3, value_length = value.size();
    return log_producer_client_add_log_arrays(
        client_, 1, &key, &key_length, &text, &value_length, flush);
  }
  bool GroupOpen() {
    rtc::MutexLock lock(&manager_->lock);
    return manager_->builder != nullptr;
  }

  kiv_test::LogServiceStandin standin_{kKeyId, kSecret};
  SendRecorder sends_;
  log_producer* producer_ = nullptr;
  log_producer_client* client_ = nullptr;
  log_producer_manager* manager_ = nullptr;
};

TEST_F(LogProducerManagerStandinTest, GroupsHoldAtMost2048Logs) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_packet_timeout(config, 600000);
  Create(config);
  for (int i = 0; i < 2049; ++i) ASSERT_EQ(Add(std::to_string(i)), 0);
  ASSERT_TRUE(standin_.WaitForGroups(1));
  EXPECT_EQ(standin_.Groups()[0]["logs"].size(), 2048u);
  EXPECT_TRUE(GroupOpen());
  // The flush flag pushes the open group whatever its size.
  ASSERT_EQ(Add("flushed", 1), 0);
  ASSERT_TRUE(standin_.WaitForGroups(2));
  Json::Value second = standin_.Groups()[1];
  ASSERT_EQ(second["logs"].size(), 2u);
  EXPECT_EQ(second["logs"][0]["contents"][0][1].asString(), "2048");
  EXPECT_EQ(second["logs"][1]["contents"][0][1].asString(), "flushed");
}

TEST_F(LogProducerManagerStandinTest, DecoratesEveryGroupInItsOrder) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_add_tag(config, "tag a", "1");
  log_producer_config_add_tag(config, "tag b", "2");
  log_producer_config_set_topic(config, "Event Track");
  Create(config);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(Add(std::to_string(i), 1), 0);
  ASSERT_TRUE(standin_.WaitForGroups(12));
  std::vector<Json::Value> groups = standin_.Groups();
  std::string prefix = log_producer_pack_prefix("events");
  const char* ids = "0123456789AB";
  for (int i = 0; i < 12; ++i) {
    const Json::Value& g = groups[i];
    EXPECT_EQ(g["topic"].asString(), "Event Track");
    EXPECT_EQ(g["source"].asString(), "undefined");
    ASSERT_EQ(g["tags"].size(), 3u);
    EXPECT_EQ(g["tags"][0][0].asString(), "tag a");
    EXPECT_EQ(g["tags"][1][1].asString(), "2");
    EXPECT_EQ(g["tags"][2][0].asString(), "__pack_id__");
    EXPECT_EQ(g["tags"][2][1].asString(), prefix + "-" + ids[i]);
    // Field order: logs, topic, source, tags.
    Json::Value order = g["order"];
    EXPECT_EQ(order[0].asInt(), 1);
    EXPECT_EQ(order[1].asInt(), 3);
    EXPECT_EQ(order[2].asInt(), 4);
    EXPECT_EQ(order[3].asInt(), 6);
  }
  // Every group decodes on its own in protoc.
  for (int i = 0; i < 12; ++i) {
    kiv_test::ChildProcess protoc(
        {"/bin/sh", "-c", "protoc --decode_raw < " + standin_.GroupFile(i)});
    std::string decoded = protoc.ReadAll();
    EXPECT_EQ(protoc.Wait(), 0);
    EXPECT_NE(decoded.find("3: \"Event Track\"\n4: \"undefined\"\n6 {"),
              std::string::npos)
        << decoded;
  }
}

TEST_F(LogProducerManagerStandinTest, SealsByAgeInWholeSeconds) {
  FakeLogClock clock(1700000000000);
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_packet_timeout(config, 1000);
  Create(config);
  // An add in second S + 1 seals the group opened in S.
  ASSERT_EQ(Add("a"), 0);
  FakeLogClock::Advance(1000);
  ASSERT_EQ(Add("b"), 0);
  ASSERT_TRUE(standin_.WaitForGroups(1));
  EXPECT_EQ(standin_.Groups()[0]["logs"].size(), 2u);
  // The flusher seals only from S + 2.
  FakeLogClock::Advance(500);
  ASSERT_EQ(Add("c"), 0);
  FakeLogClock::Advance(500);
  _try_flush_loggroup(manager_);
  EXPECT_TRUE(GroupOpen());
  FakeLogClock::Advance(1000);
  _try_flush_loggroup(manager_);
  EXPECT_FALSE(GroupOpen());
  ASSERT_TRUE(standin_.WaitForGroups(2));
  EXPECT_EQ(standin_.Groups()[1]["logs"].size(), 1u);
  destroy_log_producer(producer_);
  producer_ = nullptr;
}

TEST_F(LogProducerManagerStandinTest, AFullBufferDropsAddsUntilSendsEnd) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_max_buffer_limit(config, 2000);
  log_producer_config_set_send_timeout_sec(config, 1);
  Create(config);
  ASSERT_TRUE(standin_.Command("mode silent"));
  std::string big(300, 'x');
  int accepted = 0;
  while (Add(big, 1) == LOG_PRODUCER_OK) {
    ASSERT_LT(++accepted, 100);
  }
  EXPECT_GE(accepted, 5);
  EXPECT_GT(manager_->buffered_bytes.load(), 2000u);
  EXPECT_EQ(sends_.Size(), 0u);
  ASSERT_TRUE(standin_.Command("mode ok"));
  EXPECT_TRUE(kiv_test::PollUntil(
      [&] { return Add("after", 1) == LOG_PRODUCER_OK; }, 30000, 20));
  ASSERT_TRUE(standin_.WaitForGroups(accepted + 1, 30000));
}

// With the only sender stuck, the groups still queued at destruction are
// reported (with the result meant for them), not lost in silence.
TEST_F(LogProducerManagerStandinTest, DestructionReportsWhatItCouldNotSend) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_send_timeout_sec(config, 2);
  Create(config);
  ASSERT_TRUE(standin_.Command("mode silent"));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(std::to_string(i), 1), 0);
  ASSERT_EQ(Add("open"), 0);
  auto start = std::chrono::steady_clock::now();
  destroy_log_producer(producer_);
  producer_ = nullptr;
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  // The drain (2 s) and the one transfer in flight (2 s) bound it.
  EXPECT_LT(seconds, 2 + 2 + 2.0);
  // Every group: the first one in flight (a network error, then its exit),
  // the other five and the open one.
  EXPECT_EQ(sends_.CountResult(LOG_PRODUCER_SEND_EXIT_BUFFERED), 6u);
}

}  // namespace
