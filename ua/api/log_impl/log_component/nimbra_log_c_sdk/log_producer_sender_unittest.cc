#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_sender.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_test_helpers.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

namespace {

using log_test::FakeLogClock;
using log_test::kKeyId;
using log_test::kSecret;
using log_test::SendRecord;
using log_test::SendRecorder;
using log_test::StandinConfig;

// One LZ4 group with a single log stamped `time`.
std::unique_ptr<log_send_buffer> GroupAt(uint32_t time) {
  log_group_builder* builder = log_group_create(0);
  const char* keys[] = {"seq"};
  const char* values[] = {"1"};
  size_t key_lengths[] = {3}, value_lengths[] = {1};
  add_log_full(builder, time, 1, keys, key_lengths, values, value_lengths);
  auto buffer = serialize_to_proto_buf_with_malloc_lz4(builder);
  log_group_destroy(builder);
  return buffer;
}

std::vector<log_producer_result> Results(const SendRecorder& sends) {
  std::vector<log_producer_result> results;
  for (const SendRecord& r : sends.All()) results.push_back(r.result);
  return results;
}

class LogProducerSenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vesk_log_init(), 0); }
  static void TearDownTestSuite() { vesk_log_destroy(); }
  void SetUp() override {
    producer_ = create_log_producer(StandinConfig(standin_),
                                    SendRecorder::Callback, &sends_);
    ASSERT_NE(producer_, nullptr);
    client_ = get_log_producer_client(producer_);
  }
  void TearDown() override {
    if (producer_) destroy_log_producer(producer_);
  }
  // A raw send of a group of `time` on this thread, with every retry.
  void SendRaw(uint32_t time = 1700000000) {
    std::unique_ptr<log_send_buffer> buffer = GroupAt(time);
    ASSERT_EQ(log_producer_client_send_raw(client_, buffer->raw_length,
                                           buffer->packed_length,
                                           buffer->data.data()),
              LOG_PRODUCER_OK);
  }

  FakeLogClock clock_;
  kiv_test::LogServiceStandin standin_{kKeyId, kSecret};
  SendRecorder sends_;
  log_producer* producer_ = nullptr;
  log_producer_client* client_ = nullptr;
};

TEST_F(LogProducerSenderTest, ServerErrorsBackOffAndAreGivenUpAfter30s) {
  ASSERT_TRUE(standin_.Command("mode 503"));
  SendRaw();
  std::vector<SendRecord> records = sends_.All();
  ASSERT_GE(records.size(), 2u);
  std::vector<int64_t> attempts;
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    EXPECT_EQ(records[i].result, LOG_PRODUCER_SEND_SERVER_ERROR);
    attempts.push_back(records[i].time_ms - records[0].time_ms);
  }
  std::vector<int64_t> expected = {0, 500, 1500, 3500};
  for (int64_t t = 5500; t <= 31500; t += 2000) expected.push_back(t);
  EXPECT_EQ(attempts, expected);
  EXPECT_EQ(records.back().result, LOG_PRODUCER_DROP_ERROR);
  EXPECT_EQ(records.back().time_ms, records[records.size() - 2].time_ms);
  // The wait is slept in steps that see a shutdown within 100 ms.
  EXPECT_EQ(FakeLogClock::MaxSleep(), 100);
  EXPECT_EQ(standin_.Groups().size(), 0u);
}

TEST_F(LogProducerSenderTest, AnswersAreClassedAndRetriedByClass) {
  struct Case {
    std::vector<std::string> faults;
    std::vector<log_producer_result> results;
    std::vector<int64_t> attempt_ms;
  } cases[] = {
      // A quota error, then a transfer failure: the back-off starts again.
      {{"403", "closed"},
       {LOG_PRODUCER_SEND_QUOTA_ERROR, LOG_PRODUCER_SEND_NETWORK_ERROR,
        LOG_PRODUCER_OK},
       {0, 500, 1000}},
      {{"401"}, {LOG_PRODUCER_SEND_UNAUTHORIZED, LOG_PRODUCER_DROP_ERROR}, {0}},
      {{"404"}, {LOG_PRODUCER_SEND_UNAUTHORIZED, LOG_PRODUCER_DROP_ERROR}, {0}},
      {{"400"}, {LOG_PRODUCER_SEND_DISCARD_ERROR, LOG_PRODUCER_DROP_ERROR}, {0}},
      // A 4xx without any "x-log-" header came from something else: retried.
      {{"nolog"}, {LOG_PRODUCER_SEND_SERVER_ERROR, LOG_PRODUCER_OK}, {0, 500}},
      {{"rte"}, {LOG_PRODUCER_SEND_TIME_ERROR, LOG_PRODUCER_OK}, {0, 500}},
  };
  for (const Case& c : cases) {
    sends_.Clear();
    for (const std::string& fault : c.faults) {
      ASSERT_TRUE(standin_.Command("push " + fault));
    }
    SendRaw();
    EXPECT_EQ(Results(sends_), c.results) << c.faults[0];
    std::vector<SendRecord> records = sends_.All();
    std::vector<int64_t> attempts;
    for (size_t i = 0; i < c.attempt_ms.size() && i < records.size(); ++i) {
      attempts.push_back(records[i].time_ms - records[0].time_ms);
    }
    EXPECT_EQ(attempts, c.attempt_ms) << c.faults[0];
  }
}

TEST_F(LogProducerSenderTest, ClockErrorRetriesCarryFreshTimes) {
  ASSERT_TRUE(standin_.Command("push rte"));
  SendRaw(1500000000);
  ASSERT_TRUE(standin_.WaitForGroups(1));
  EXPECT_EQ(standin_.Groups()[0]["logs"][0]["time"].asInt64(),
            (FakeLogClock::Now() / 1000));
}

TEST_F(LogProducerSenderTest, OnlyOldGroupsAreRebuilt) {
  log_producer_manager* manager = client_->manager;
  int64_t now = FakeLogClock::Now() / 1000;
  struct Case {
    int64_t stamp_age;
    int64_t expected_time;
  } cases[] = {{10, 1500000000}, {601, now}, {-5, now}};
  for (const Case& c : cases) {
    log_producer_send_fun(create_log_producer_send_param(
        client_->config, manager, GroupAt(1500000000),
        static_cast<uint32_t>(now - c.stamp_age), false));
  }
  ASSERT_TRUE(standin_.WaitForGroups(3));
  std::vector<Json::Value> groups = standin_.Groups();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(groups[i]["logs"][0]["time"].asInt64(), cases[i].expected_time)
        << "stamp age " << cases[i].stamp_age;
  }
}

TEST_F(LogProducerSenderTest, AJobWithoutItsTagIsNotSent) {
  log_producer_send_param* job = create_log_producer_send_param(
      client_->config, client_->manager, GroupAt(1700000000), 0, false);
  job->magic = 0;
  log_producer_send_fun(job);
  EXPECT_EQ(Results(sends_),
            std::vector<log_producer_result>{LOG_PRODUCER_INVALID});
  EXPECT_EQ(standin_.Groups().size(), 0u);
}

// Clock errors are given up after 30 s like the others, so one group does
// not hold the flusher (the only sender here) for the producer's life.
TEST_F(LogProducerSenderTest, ALastingClockErrorFailsTheGroupNotTheNext) {
  ASSERT_TRUE(standin_.Command("mode rte"));
  int64_t start = FakeLogClock::Now();
  const char* key = "seq";
  const char* first = "first";
  const char* second = "second";
  size_t key_length = 3, first_length = 5, second_length = 6;
  ASSERT_EQ(log_producer_client_add_log_arrays(
                client_, 1, &key, &key_length, &first, &first_length, 1),
            LOG_PRODUCER_OK);
  ASSERT_TRUE(sends_.WaitForResult(LOG_PRODUCER_DROP_ERROR, 1, 60000));
  std::vector<SendRecord> records = sends_.All();
  EXPECT_GT(records.back().time_ms - records.front().time_ms, 30000);
  EXPECT_LE(records.back().time_ms - records.front().time_ms, 30500);
  ASSERT_EQ(log_producer_client_add_log_arrays(
                client_, 1, &key, &key_length, &second, &second_length, 1),
            LOG_PRODUCER_OK);
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] { return FakeLogClock::Now() - start >= 40000; }, 60000, 5));
  ASSERT_TRUE(standin_.Command("mode ok"));
  ASSERT_TRUE(standin_.WaitForGroups(1, 20000));
  Json::Value group = standin_.Groups()[0];
  EXPECT_EQ(group["logs"][0]["contents"][0][1].asString(), "second");
  // Restamped when it was finally accepted.
  EXPECT_GE(group["logs"][0]["time"].asInt64(), start / 1000 + 40);
}

TEST_F(LogProducerSenderTest, DestructionEndsABackOffWithExitBuffered) {
  ASSERT_TRUE(standin_.Command("mode 503"));
  const char* key = "seq";
  size_t length = 3;
  ASSERT_EQ(log_producer_client_add_log_arrays(client_, 1, &key, &length,
                                                   &key, &length, 1),
            LOG_PRODUCER_OK);
  ASSERT_TRUE(sends_.WaitForResult(LOG_PRODUCER_SEND_SERVER_ERROR));
  destroy_log_producer(producer_);
  producer_ = nullptr;
  EXPECT_EQ(sends_.CountResult(LOG_PRODUCER_SEND_EXIT_BUFFERED), 1u);
  EXPECT_EQ(sends_.CountResult(LOG_PRODUCER_DROP_ERROR), 0u);
  std::vector<SendRecord> records = sends_.All();
  EXPECT_EQ(records.back().text, kLogProducerExitText);
  EXPECT_EQ(FakeLogClock::MaxSleep(), 100);
}

}  // namespace
