#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_test_helpers.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

namespace {

using log_test::kKeyId;
using log_test::kSecret;
using log_test::kToken;
using log_test::SendRecorder;
using log_test::StandinConfig;
using log_test::StdoutCapture;

TEST(LogProducerConfigTest, StartsWithTheDefaults) {
  log_producer_config* c = new_log_producer_config();
  EXPECT_EQ(c->send_thread_count, 0);
  EXPECT_EQ(c->package_timeout_ms, 3000);
  EXPECT_EQ(c->log_count_per_package, 2048);
  EXPECT_EQ(c->log_bytes_per_package, 3145728);
  EXPECT_EQ(c->max_buffer_bytes, 67108864u);
  EXPECT_EQ(c->connect_timeout_sec, 10);
  EXPECT_EQ(c->send_timeout_sec, 15);
  EXPECT_EQ(c->destroy_flusher_wait_sec, 1);
  EXPECT_EQ(c->destroy_sender_wait_sec, 1);
  EXPECT_EQ(c->compress_type, 1);
  EXPECT_EQ(c->ntp_time_offset, 0);
  EXPECT_TRUE(c->endpoint.empty() && c->topic.empty() && c->tags.empty());
  free_log_producer_config(c);
}

TEST(LogProducerConfigTest, SettersKeepTheOldValueOutOfRange) {
  log_producer_config* c = new_log_producer_config();
  struct Case {
    const char* given;
    const char* stored;
  } endpoints[] = {{"https://log.example", "log.example"},
                   {"http://log.example", "log.example"},
                   {"HTTPS://log.example", "HTTPS://log.example"}};
  for (const Case& e : endpoints) {
    log_producer_config_set_endpoint(c, e.given);
    EXPECT_EQ(c->endpoint, e.stored);
  }
  log_producer_config_set_endpoint(c, "https://log.example");
  EXPECT_EQ(c->scheme, "https://");
  EXPECT_EQ(log_put_url({c->endpoint, "p", "s", c->scheme}),
            "https://p.log.example/logstores/s/shards/lb");
  log_producer_config_set_endpoint(c, "HTTPS://log.example");
  EXPECT_EQ(c->scheme, "http://");
  log_producer_config_set_endpoint(c, nullptr);
  EXPECT_EQ(c->endpoint, "HTTPS://log.example");
  log_producer_config_set_compress_type(c, 2);
  EXPECT_EQ(c->compress_type, 1);
  log_producer_config_set_compress_type(c, 0);
  EXPECT_EQ(c->compress_type, 0);
  log_producer_config_set_connect_timeout_sec(c, 0);
  EXPECT_EQ(c->connect_timeout_sec, 10);
  log_producer_config_set_send_thread_count(c, -1);
  EXPECT_EQ(c->send_thread_count, 0);
  log_producer_config_set_max_buffer_limit(c, -5);
  EXPECT_EQ(c->max_buffer_bytes, 67108864u);
  // 4 GiB cut to 32 bits would be 0 and drop every add.
  log_producer_config_set_max_buffer_limit(c, 4LL << 30);
  EXPECT_EQ(c->max_buffer_bytes, 0xFFFFFFFFu);
  log_producer_config_set_max_buffer_limit(c, 1LL << 30);
  EXPECT_EQ(c->max_buffer_bytes, 1u << 30);
  log_producer_config_add_tag(c, "k", nullptr);
  for (int i = 0; i < 5; ++i) log_producer_config_add_tag(c, "k", "v");
  EXPECT_EQ(c->tags.size(), 5u);
  EXPECT_EQ(c->tags.capacity(), 8u);
  free_log_producer_config(c);
}

TEST(LogProducerConfigTest, ValidityNamesTheFirstMissingPart) {
  struct Case {
    bool destination, secret, negative_timeout;
    const char* line;
  } cases[] = {
      {false, true, false, "invalid producer config destination params"},
      {true, false, false, "invalid producer config authority params"},
      {true, true, true, "invalid producer config log merge and buffer params"},
  };
  EXPECT_EQ(log_producer_config_is_valid(nullptr), 0);
  for (const Case& c : cases) {
    log_producer_config* config = new_log_producer_config();
    if (c.destination) {
      log_producer_config_set_endpoint(config, "e");
      log_producer_config_set_project(config, "p");
    }
    log_producer_config_set_logstore(config, "s");
    log_producer_config_set_access_id(config, kKeyId);
    if (c.secret) log_producer_config_set_access_key(config, kSecret);
    if (c.negative_timeout) config->package_timeout_ms = -1;
    StdoutCapture capture;
    EXPECT_EQ(create_log_producer(config, nullptr, nullptr), nullptr);
    std::string out = capture.Stop();
    EXPECT_NE(out.find(std::string("] ") + c.line + "\n\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find(kSecret), std::string::npos);
    free_log_producer_config(config);
  }
}

TEST(LogProducerConfigTest, CopiedCredentialsAreNeverMixed) {
  log_producer_config* config = new_log_producer_config();
  log_producer_config_reset_security_token(config, "idA", "secretA", "tokA");
  std::atomic<bool> stop{false};
  std::thread resetter([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (i % 2) {
        log_producer_config_reset_security_token(config, "idA", "secretA",
                                                 "tokA");
      } else {
        log_producer_config_reset_security_token(config, "idB", "secretB",
                                                 "tokB");
      }
    }
  });
  for (int i = 0; i < 20000; ++i) {
    log_producer_credentials c;
    log_producer_config_copy_credentials(config, &c);
    char set = c.key_id.back();
    ASSERT_EQ(c.key_secret, std::string("secret") + set);
    ASSERT_EQ(c.token, std::string("tok") + set);
  }
  stop.store(true);
  resetter.join();
  log_producer_config_reset_security_token(config, nullptr, nullptr, "tokC");
  log_producer_credentials last;
  log_producer_config_copy_credentials(config, &last);
  EXPECT_EQ(last.key_id.substr(0, 2), "id");
  EXPECT_EQ(last.token, "tokC");
  free_log_producer_config(config);
}

TEST(LogProducerConfigTest, ConsoleLinesFollowTheLevelAndTheFormat) {
  StdoutCapture capture;
  ASSERT_EQ(log_client_console_level, 4);
  aos_info_log("not shown %d", 1);
  const int warn_line = __LINE__ + 1;
  aos_warn_log("shown %d\n\n", 2);
  log_client_console_log(LOG_CLIENT_ERROR, "f.c", 7, "fn", "%s",
                         std::string(3000, 'x').c_str());
  std::string out = capture.Stop();
  EXPECT_EQ(out.find("not shown"), std::string::npos);
  size_t warn = out.find("[WARN] [");
  ASSERT_NE(warn, std::string::npos);
  EXPECT_EQ(out.substr(warn).find(std::string(__FILE__) + ":" +
                                  std::to_string(warn_line) + "] shown 2\n\n"),
            8u);
  size_t error = out.find("[ERROR] [f.c:7] xxx");
  ASSERT_NE(error, std::string::npos);
  // 1019 bytes of line, its line feed and the one puts adds.
  EXPECT_EQ(out.size() - error, 1019u + 2u);
}

class LogProducerClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vesk_log_init(), 0); }
  static void TearDownTestSuite() { vesk_log_destroy(); }
  kiv_test::LogServiceStandin standin_{kKeyId, kSecret};
  SendRecorder sends_;
};

TEST_F(LogProducerClientTest, AddLogTakesWholePairsOnly) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_packet_log_count(config, 1);
  log_producer* producer =
      create_log_producer(config, SendRecorder::Callback, &sends_);
  ASSERT_NE(producer, nullptr);
  log_producer_client* client = get_log_producer_client(producer);
  EXPECT_EQ(log_producer_client_add_log(client, 3, "a", "1", "ignored"),
            LOG_PRODUCER_OK);
  ASSERT_TRUE(standin_.WaitForGroups(1));
  Json::Value log = standin_.Groups()[0]["logs"][0];
  ASSERT_EQ(log["contents"].size(), 1u);
  EXPECT_EQ(log["contents"][0][0].asString(), "a");
  EXPECT_EQ(log["contents"][0][1].asString(), "1");
  ASSERT_TRUE(sends_.WaitForResult(LOG_PRODUCER_OK));
  EXPECT_EQ(sends_.All()[0].store, "events");
  EXPECT_EQ(log_producer_client_add_log(client, -3), LOG_PRODUCER_OK);
  ASSERT_TRUE(standin_.WaitForGroups(2));
  EXPECT_EQ(standin_.Groups()[1]["logs"][0]["contents"].size(), 0u);
  destroy_log_producer(producer);
  EXPECT_EQ(log_producer_client_add_log(nullptr, 2, "a", "b"),
            LOG_PRODUCER_INVALID);
}

TEST_F(LogProducerClientTest, RawSendIsOkWhenRefused) {
  log_producer* producer = create_log_producer(StandinConfig(standin_),
                                               SendRecorder::Callback, &sends_);
  ASSERT_NE(producer, nullptr);
  log_producer_client* client = get_log_producer_client(producer);
  ASSERT_TRUE(standin_.Command("push 401"));
  const unsigned char bytes[] = {0x0A, 0x00};
  EXPECT_EQ(log_producer_client_send_raw(client, 2, 2, bytes),
            LOG_PRODUCER_OK);
  EXPECT_EQ(log_producer_client_send_raw(client, 2, 2, nullptr),
            LOG_PRODUCER_INVALID);
  std::vector<log_test::SendRecord> records = sends_.All();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].result, LOG_PRODUCER_SEND_UNAUTHORIZED);
  EXPECT_EQ(records[0].log_headers, "x-log-requestid: standin-fault\r\n");
  EXPECT_EQ(records[1].result, LOG_PRODUCER_DROP_ERROR);
  EXPECT_TRUE(records[1].has_bytes);
  destroy_log_producer(producer);
}

TEST_F(LogProducerClientTest, AddDuringDestructionIsInvalid) {
  log_producer_config* config = StandinConfig(standin_);
  log_producer_config_set_send_timeout_sec(config, 1);
  log_producer* producer =
      create_log_producer(config, SendRecorder::Callback, &sends_);
  ASSERT_NE(producer, nullptr);
  log_producer_client* client = get_log_producer_client(producer);
  ASSERT_TRUE(standin_.Command("mode silent"));
  const char* key = "k";
  size_t one = 1;
  // One group in flight and two queued keep the drain waiting its 2 s.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(log_producer_client_add_log_arrays(client, 1, &key, &one,
                                                     &key, &one, 1),
              LOG_PRODUCER_OK);
  }
  std::thread destroyer([&] { destroy_log_producer(producer); });
  // The client lives until the manager is gone; meanwhile adds are refused.
  EXPECT_TRUE(kiv_test::PollUntil(
      [&] {
        return log_producer_client_add_log(client, 2, "a", "b") ==
               LOG_PRODUCER_INVALID;
      },
      5000, 1));
  destroyer.join();
  // The adds before the flag fell are reported with the rest.
  EXPECT_GE(sends_.CountResult(LOG_PRODUCER_SEND_EXIT_BUFFERED), 3u);
}

}  // namespace
