// Records from several adding threads through the whole producer to the
// stand-in: each arrives once, groups are numbered without gaps, and no
// line or record holds a credential.

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_test_helpers.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

namespace {

using log_test::kKeyId;
using log_test::kSecret;
using log_test::kToken;
using log_test::SendRecorder;
using log_test::StandinConfig;

constexpr int kRecords = 10000;
constexpr int kAdders = 4;
constexpr char kSecondId[] = "LTAI-second";
constexpr char kSecondSecret[] = "other/secret==";
constexpr char kSecondToken[] = "sts-token-0002";

class LogProducerEndToEndTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vesk_log_init(), 0); }
  static void TearDownTestSuite() { vesk_log_destroy(); }
  kiv_test::LogServiceStandin standin_{
      {{kKeyId, kSecret, kToken}, {kSecondId, kSecondSecret, kSecondToken}}};
  SendRecorder sends_;
};

TEST_P(LogProducerEndToEndTest, EveryRecordArrivesOnceInNumberedGroups) {
  log_producer_config* config = StandinConfig(standin_, "events", kToken);
  log_producer_config_set_send_thread_count(config, GetParam());
  log_producer_config_set_packet_timeout(config, 1000);
  log_producer* producer =
      create_log_producer(config, SendRecorder::Callback, &sends_);
  ASSERT_NE(producer, nullptr);
  log_producer_client* client = get_log_producer_client(producer);

  log_test::StdoutCapture capture;
  set_log_client_console_level(LOG_CLIENT_DEBUG);
  // Credentials change while the adders run: each request carries one set.
  std::atomic<bool> adding{true};
  std::thread rotator([&] {
    for (int i = 0; adding.load(); ++i) {
      if (i % 2) {
        log_producer_config_reset_security_token(config, kKeyId, kSecret,
                                                 kToken);
      } else {
        log_producer_config_reset_security_token(config, kSecondId,
                                                 kSecondSecret, kSecondToken);
      }
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> adders;
  for (int a = 0; a < kAdders; ++a) {
    adders.emplace_back([&, a] {
      for (int i = a; i < kRecords; i += kAdders) {
        std::string seq = std::to_string(i);
        const char* keys[] = {"seq", "payload"};
        const char* values[] = {seq.c_str(), "some event text"};
        size_t key_lengths[] = {3, 7};
        size_t value_lengths[] = {seq.size(), 15};
        while (log_producer_client_add_log_arrays(
                   client, 2, keys, key_lengths, values, value_lengths, 0) !=
               LOG_PRODUCER_OK) {
          std::this_thread::yield();
        }
      }
    });
  }
  for (std::thread& adder : adders) adder.join();
  // The last group is sealed by age; everything arrives before destruction.
  EXPECT_TRUE(kiv_test::PollUntil(
      [&] {
        size_t logs = 0;
        for (const Json::Value& group : standin_.Groups()) {
          logs += group["logs"].size();
        }
        return logs >= static_cast<size_t>(kRecords);
      },
      60000, 100));
  adding.store(false);
  rotator.join();
  destroy_log_producer(producer);
  set_log_client_console_level(LOG_CLIENT_WARN);
  std::string console = capture.Stop();

  std::multiset<int> seen;
  std::set<std::string> pack_ids;
  for (const Json::Value& group : standin_.Groups()) {
    for (const Json::Value& log : group["logs"]) {
      seen.insert(std::stoi(log["contents"][0][1].asString()));
    }
    pack_ids.insert(group["tags"][0][1].asString());
  }
  EXPECT_EQ(standin_.Rejects(), 0u);
  ASSERT_EQ(seen.size(), static_cast<size_t>(kRecords));
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(),
            static_cast<size_t>(kRecords));
  std::string prefix = log_producer_pack_prefix("events");
  for (size_t i = 0; i < pack_ids.size(); ++i) {
    char id[40];
    snprintf(id, sizeof(id), "%s-%zX", prefix.c_str(), i);
    EXPECT_EQ(pack_ids.count(id), 1u) << id;
  }
  EXPECT_EQ(sends_.CountResult(LOG_PRODUCER_OK), pack_ids.size());
  EXPECT_NE(console.find("send success"), std::string::npos);
  std::string records;
  for (const std::string& line : standin_.lines().Lines()) records += line;
  for (const char* secret : {kSecret, kSecondSecret, kToken, kSecondToken}) {
    EXPECT_EQ(console.find(secret), std::string::npos) << secret;
    EXPECT_EQ(records.find(secret), std::string::npos) << secret;
  }
}

INSTANTIATE_TEST_SUITE_P(SenderThreads, LogProducerEndToEndTest,
                         ::testing::Values(0, 2));

}  // namespace
