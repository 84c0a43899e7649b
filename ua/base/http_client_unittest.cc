#include "ua/base/http_client.h"

#include <json/json.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::ChildProcess;

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  Json::parseFromStream(builder, in, &root, &errors);
  return root;
}

// A port on 127.0.0.1 with nobody listening.
int ClosedPort() {
  return 1;  // tcpmux: reserved and never served on a test machine
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHttpClientSettings(HttpClientSettings());
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")});
    port_ = kiv_test::StartFixtureAndReadPort(server_.get());
    ASSERT_GT(port_, 0);
  }
  std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::unique_ptr<ChildProcess> server_;
  int port_ = 0;
};

struct MultiResult {
  std::string tag;
  int32_t code = -1;
  std::string body;
  int calls = 0;
};

HttpClient::ResultCallback Collect(MultiResult* result) {
  return [result](const std::string& tag, int32_t code, const std::string& body) {
    result->tag = tag;
    result->code = code;
    result->body = body;
    ++result->calls;
  };
}

TEST_F(HttpClientTest, PostJsonSendsGetWithJsonContentType) {
  HttpClient client;
  Json::Value echo = ParseJson(client.PostJson(Url("/echo?key=secret"), "", 0));
  EXPECT_EQ("GET", echo["method"].asString());
  EXPECT_EQ("application/json;charset=UTF-8", echo["content_type"].asString());
  EXPECT_EQ("/echo?key=secret", echo["path"].asString());
}

TEST_F(HttpClientTest, PostJsonTreatsErrorStatusAsFailure) {
  HttpClient client;
  EXPECT_EQ("", client.PostJson(Url("/status/404"), "", 1));
  EXPECT_EQ("", client.PostJson(Url("/status/500"), "", 0));
}

TEST(HttpClientUnreachable, PostJsonGivesUpAfterAllRetries) {
  for (int retries : {0, 2}) {
    kiv_test::CapturingLogSink log;
    HttpClient client;
    EXPECT_EQ("", client.PostJson("http://user:secret@127.0.0.1:" +
                                      std::to_string(ClosedPort()) + "/x?token=secret",
                                  "", retries));
    EXPECT_EQ(retries + 1, log.Count("[HTTP] Visit http://******@127.0.0.1:1/x failed, error is "));
    EXPECT_EQ(retries + 1, log.Count("PASS_KIVSDK_HttpClient: [HTTP] Visiting "));
    EXPECT_FALSE(log.Contains("secret"));  // queries and user information may carry credentials
  }
}

TEST_F(HttpClientTest, ResponseBodiesStayOutOfTheLog) {
  kiv_test::CapturingLogSink log;
  HttpClient client;
  MultiResult result;
  client.PostMulti("t", Url("/echo"), "{\"password\":\"hunter2\"}", Collect(&result));
  EXPECT_EQ(200, result.code);
  EXPECT_NE(std::string::npos, result.body.find("hunter2"));
  EXPECT_TRUE(log.Contains("request url " + Url("/echo")));
  EXPECT_FALSE(log.Contains("hunter2"));
}

TEST_F(HttpClientTest, PostMultiReportsStatusAndBody) {
  struct Case {
    std::string path;
    std::string body;
    int32_t code;
    std::string expected_body_part;
  } cases[] = {
      {"/echo", "{\"a\":1}", 200, "{\\\"a\\\":1}"},
      {"/status/404", "x", 404, "status 404"},
      {"/redirect/3", "x", 200, "done POST"},  // POST kept across redirects
      {"/redirect/6", "x", 302, ""},           // one hop more than allowed
      {"/echo", "", 0, ""},                    // nothing to post: no request at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " body=" + c.body);
    HttpClient client;
    MultiResult result;
    client.PostMulti("tag1", Url(c.path), c.body, Collect(&result));
    EXPECT_EQ(1, result.calls);
    EXPECT_EQ("tag1", result.tag);
    EXPECT_EQ(c.code, result.code);
    EXPECT_NE(std::string::npos, result.body.find(c.expected_body_part)) << result.body;
  }
}

// The fixture holds /hang for an hour. On the fake clock the client's own
// limit never passes, so only the abort ends the call early; libcurl's 10 s
// limit would end the transfer itself, which is logged with its curl result.
TEST_F(HttpClientTest, PostMultiEndsOnAbortFromAnotherThread) {
  rtc::ScopedFakeClock clock;
  kiv_test::CapturingLogSink log;
  HttpClient client;
  MultiResult result;
  std::thread aborter([this, &client] {
    std::string rest;
    EXPECT_TRUE(server_->WaitForLine("REQ POST /hang", &rest));
    client.SetAbort();
  });
  client.PostMulti("hang", Url("/hang"), "x", Collect(&result));
  aborter.join();
  EXPECT_EQ(1, result.calls);
  EXPECT_EQ(0, result.code);
  EXPECT_FALSE(log.Contains("curl result")) << "the transfer ended by itself, not by the abort";
}

TEST_F(HttpClientTest, PostMultiGivesUpOnServerThatNeverAnswers) {
  HttpClient client;
  MultiResult result;
  client.PostMulti("hang", Url("/hang"), "x", Collect(&result));
  EXPECT_EQ(1, result.calls);
  EXPECT_EQ(0, result.code);
}

class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ca_.Create({"localhost", "pinned.test"}));
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3", kiv_test::FixturePath("http_fixture.py"), "--cert",
        ca_.server_cert_path(), "--key", ca_.server_key_path()});
    port_ = kiv_test::StartFixtureAndReadPort(server_.get());
    ASSERT_GT(port_, 0);
  }
  void TearDown() override { SetHttpClientSettings(HttpClientSettings()); }

  kiv_test::TestCa ca_;
  std::unique_ptr<ChildProcess> server_;
  int port_ = 0;
};

TEST_F(HttpsClientTest, RefusesServerOutsideTrustedRoots) {
  HttpClient client;
  EXPECT_EQ("", client.PostJson("https://localhost:" + std::to_string(port_) + "/echo", "", 0));
}

TEST_F(HttpsClientTest, PinnedRequestKeepsHostNameForRequestAndTls) {
  HttpClientSettings settings;
  settings.extra_ca_file = ca_.ca_cert_path();
  SetHttpClientSettings(settings);
  HttpClient client;
  // pinned.test resolves nowhere: only the pin brings the request to 127.0.0.1.
  const std::string url = "https://pinned.test:" + std::to_string(port_) + "/echo";
  Json::Value echo = ParseJson(client.PostJson(url, "127.0.0.1", 0));
  EXPECT_EQ("pinned.test:" + std::to_string(port_), echo["host"].asString());
  EXPECT_EQ("GET", echo["method"].asString());
}

TEST_F(HttpsClientTest, PinnedRequestFailsWhenCertificateNamesAnotherHost) {
  HttpClientSettings settings;
  settings.extra_ca_file = ca_.ca_cert_path();
  SetHttpClientSettings(settings);
  HttpClient client;
  EXPECT_EQ("", client.PostJson("https://other.test:" + std::to_string(port_) + "/echo",
                                "127.0.0.1", 0));
}

}  // namespace
