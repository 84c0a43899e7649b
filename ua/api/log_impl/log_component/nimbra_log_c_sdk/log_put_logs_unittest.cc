#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/log_service_standin.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_test_helpers.h"

namespace {

using log_test::kKeyId;
using log_test::kSecret;
using log_test::kToken;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

log_send_buffer Buffer(const std::string& bytes, size_t raw_length) {
  log_send_buffer buffer;
  buffer.data.assign(bytes.begin(), bytes.end());
  buffer.packed_length = bytes.size();
  buffer.raw_length = raw_length;
  return buffer;
}

std::unique_ptr<log_send_buffer> OneLogGroup(int compress_type) {
  log_group_builder* builder = log_group_create(0);
  const char* keys[] = {"event"};
  const char* values[] = {"join"};
  size_t key_lengths[] = {5}, value_lengths[] = {4};
  add_log_full(builder, 1700000000, 1, keys, key_lengths, values,
               value_lengths);
  auto buffer = compress_type ? serialize_to_proto_buf_with_malloc_lz4(builder)
                              : serialize_to_proto_buf_with_malloc(builder);
  log_group_destroy(builder);
  return buffer;
}

const log_put_target kTarget = {"example.net", "proj", "store"};

TEST(LogPutLogsTest, PlainRequestHasNineHeadersAndEightLinesToSign) {
  log_put_settings settings;
  settings.compress_type = 0;
  log_producer_credentials creds{kKeyId, kSecret, ""};
  log_put_request request = build_put_logs_request(
      kTarget, creds, Buffer("abc", 3), settings, 1700000000);
  std::string date = log_put_date(1700000000);
  EXPECT_EQ(date, "Tue, 14 Nov 2023 22:13:20 GMT");
  std::vector<std::string> expected = {
      "Content-Type:application/x-protobuf",
      "x-log-apiversion:0.6.0",
      "x-log-signaturemethod:hmac-sha1",
      "Date:" + date,
      "Content-MD5:900150983CD24FB0D6963F7D28E17F72",
      "Content-Length:3",
      "x-log-bodyrawsize:3",
      "Host:proj.example.net",
      std::string("Authorization:LOG ") + kKeyId + ":" +
          log_put_signature(kSecret, request.string_to_sign)};
  EXPECT_EQ(request.headers, expected);
  EXPECT_EQ(Lines(request.string_to_sign),
            (std::vector<std::string>{
                "POST", "900150983CD24FB0D6963F7D28E17F72",
                "application/x-protobuf", date, "x-log-apiversion:0.6.0",
                "x-log-bodyrawsize:3", "x-log-signaturemethod:hmac-sha1",
                "/logstores/store/shards/lb"}));
}

TEST(LogPutLogsTest, TokenAndLz4AddTheirLinesInPlace) {
  log_put_settings settings;
  settings.ntp_time_offset = 30;
  log_producer_credentials creds{kKeyId, kSecret, kToken};
  log_put_request request = build_put_logs_request(
      kTarget, creds, Buffer("", 0), settings, 1700000000);
  std::string date = log_put_date(1700000030);
  ASSERT_EQ(request.headers.size(), 11u);
  EXPECT_EQ(request.headers[2], "x-log-compresstype:lz4");
  EXPECT_EQ(request.headers[3], std::string("x-zcs-security-token:") + kToken);
  EXPECT_EQ(request.headers[5], "Date:" + date);
  EXPECT_EQ(request.headers[8], "x-log-bodyrawsize:0");
  EXPECT_EQ(Lines(request.string_to_sign),
            (std::vector<std::string>{
                "POST", "D41D8CD98F00B204E9800998ECF8427E",
                "application/x-protobuf", date,
                std::string("x-zcs-security-token:") + kToken,
                "x-log-apiversion:0.6.0", "x-log-bodyrawsize:0",
                "x-log-compresstype:lz4", "x-log-signaturemethod:hmac-sha1",
                "/logstores/store/shards/lb"}));
}

TEST(LogPutLogsTest, SignatureEqualsOpensslHmacInBase64) {
  std::string text = "POST\nABC\napplication/x-protobuf\nline";
  kiv_test::ChildProcess openssl(
      {"/bin/sh", "-c",
       std::string("openssl dgst -sha1 -hmac '") + kSecret +
           "' -binary | base64"});
  ASSERT_TRUE(openssl.Write(text));
  openssl.CloseStdin();
  std::string expected = openssl.ReadAll();
  EXPECT_EQ(openssl.Wait(), 0);
  EXPECT_EQ(log_put_signature(kSecret, text) + "\n", expected);
}

class LogPutLogsStandinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vesk_log_init(), 0); }
  static void TearDownTestSuite() { vesk_log_destroy(); }
  kiv_test::LogServiceStandin standin_{kKeyId, kSecret, kToken};
  log_put_target Target() const { return {standin_.endpoint(), "proj", "ev"}; }
};

TEST_F(LogPutLogsStandinTest, SignedGroupsPassTheStandinsChecks) {
  for (int compress_type : {1, 0}) {
    for (const char* token : {kToken, ""}) {
      log_put_settings settings;
      settings.compress_type = compress_type;
      settings.ntp_time_offset = 30;
      std::unique_ptr<log_send_buffer> buffer = OneLogGroup(compress_type);
      log_post_result result = post_logs_from_lz4buf(
          Target(), {kKeyId, kSecret, token}, *buffer, settings);
      if (*token) {
        EXPECT_EQ(result.status, 200) << result.body;
        EXPECT_EQ(result.body, "");
      } else {
        // The stand-in wants the token: refused, with its text kept.
        EXPECT_EQ(result.status, 400);
        EXPECT_NE(result.body.find("security token"), std::string::npos);
      }
    }
  }
  std::unique_ptr<log_send_buffer> buffer = OneLogGroup(1);
  log_post_result forged = post_logs_from_lz4buf(
      Target(), {kKeyId, "another secret", kToken}, *buffer,
      log_put_settings());
  EXPECT_EQ(forged.status, 400);
  EXPECT_NE(forged.body.find("signature"), std::string::npos);
  ASSERT_TRUE(standin_.WaitForGroups(2));
  std::vector<Json::Value> groups = standin_.Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[0]["compressed"].asBool());
  EXPECT_FALSE(groups[1]["compressed"].asBool());
  for (const Json::Value& group : groups) {
    EXPECT_EQ(group["project"].asString(), "proj");
    EXPECT_EQ(group["store"].asString(), "ev");
    EXPECT_EQ(group["user_agent"].asString(), "log-c-lite_0.1.0");
    ASSERT_EQ(group["logs"].size(), 1u);
    EXPECT_EQ(group["logs"][0]["time"].asInt64(), 1700000000);
    EXPECT_EQ(group["logs"][0]["contents"][0][0].asString(), "event");
    EXPECT_EQ(group["logs"][0]["contents"][0][1].asString(), "join");
  }
}

TEST_F(LogPutLogsStandinTest, KeepsExactlyTheAnswersLogHeaderLines) {
  std::unique_ptr<log_send_buffer> buffer = OneLogGroup(1);
  log_post_result ok = post_logs_from_lz4buf(
      Target(), {kKeyId, kSecret, kToken}, *buffer, log_put_settings());
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.log_headers, "x-log-requestid: standin-0\r\n");
  ASSERT_TRUE(standin_.Command("push nolog"));
  log_post_result bare = post_logs_from_lz4buf(
      Target(), {kKeyId, kSecret, kToken}, *buffer, log_put_settings());
  EXPECT_EQ(bare.status, 400);
  EXPECT_EQ(bare.log_headers, "");
  EXPECT_NE(bare.body.find("Gateway"), std::string::npos);
  // A flooding answer: 64 KiB of its body and of its whole "x-log-" lines.
  ASSERT_TRUE(standin_.Command("push flood"));
  log_post_result flood = post_logs_from_lz4buf(
      Target(), {kKeyId, kSecret, kToken}, *buffer, log_put_settings());
  EXPECT_EQ(flood.status, 500);
  EXPECT_EQ(flood.body.size(), 64u * 1024);
  EXPECT_EQ(flood.body.find_first_not_of('e'), std::string::npos);
  EXPECT_LE(flood.log_headers.size(), 64u * 1024);
  EXPECT_GT(flood.log_headers.size(), 60u * 1024);
  EXPECT_EQ(flood.log_headers.substr(0, 13), "x-log-flood-0");
  EXPECT_EQ(flood.log_headers.substr(flood.log_headers.size() - 2), "\r\n");
}

TEST_F(LogPutLogsStandinTest, TransferFailuresGiveNegativeCodesAndText) {
  std::unique_ptr<log_send_buffer> buffer = OneLogGroup(1);
  ASSERT_TRUE(standin_.Command("push closed"));
  log_post_result closed = post_logs_from_lz4buf(
      Target(), {kKeyId, kSecret, kToken}, *buffer, log_put_settings());
  EXPECT_LT(closed.status, 0);
  EXPECT_FALSE(closed.body.empty());
  ASSERT_TRUE(standin_.Command("push silent"));
  log_put_settings quick;
  quick.send_timeout_sec = 1;
  log_post_result silent = post_logs_from_lz4buf(
      Target(), {kKeyId, kSecret, kToken}, *buffer, quick);
  EXPECT_EQ(silent.status, -28);  // the transfer's time-out
}

}  // namespace
