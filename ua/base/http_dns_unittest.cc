#include "ua/base/http_dns.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "gtest/gtest.h"
#include "test/support/child_process.h"

namespace {

using kiv_test::ChildProcess;

// Four HTTP DNS fixture servers on 127.0.0.1 .. 127.0.0.4, one port each.
class HttpDnsTest : public ::testing::Test {
 protected:
  // `modes[k]` shapes server k's answers; "down" means no server there.
  void StartServers(const std::vector<std::string>& modes) {
    std::vector<std::string> addresses;
    for (size_t k = 0; k < modes.size(); ++k) {
      const std::string bind = "127.0.0." + std::to_string(k + 1);
      if (modes[k] == "down") {
        addresses.push_back(bind + ":1");
        continue;
      }
      auto server = std::make_unique<ChildProcess>(std::vector<std::string>{
          "/usr/bin/python3", kiv_test::FixturePath("http_fixture.py"), "--bind", bind,
          "--dns-mode", modes[k], "--delay", "1", "--dns-ips", "10.0.0." + std::to_string(k + 1),
          "10.0.1." + std::to_string(k + 1)});
      const int port = kiv_test::StartFixtureAndReadPort(server.get());
      ASSERT_GT(port, 0);
      addresses.push_back(bind + ":" + std::to_string(port));
      servers_.push_back(std::move(server));
    }
    SetHttpDnsSettings({addresses, "139450"});
  }
  void TearDown() override { SetHttpDnsSettings({}); }

  std::vector<std::unique_ptr<ChildProcess>> servers_;
};

TEST_F(HttpDnsTest, FirstReachableServiceAnswersWithoutWaitingForTheOthers) {
  StartServers({"down", "down", "ok", "down"});
  HttpDns dns;
  std::vector<std::string> addresses{"kept"};
  ASSERT_TRUE(dns.Resolve("gslb.example.test", &addresses));
  EXPECT_EQ((std::vector<std::string>{"kept", "10.0.0.3", "10.0.1.3"}), addresses);
}

TEST_F(HttpDnsTest, QueriesTraceTheirTransfersOnStandardError) {
  StartServers({"ok", "down", "down", "down"});
  HttpDns dns;
  std::vector<std::string> addresses;
  testing::internal::CaptureStderr();
  const bool resolved = dns.Resolve("gslb.example.test", &addresses);
  const std::string trace = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(resolved);
  EXPECT_NE(std::string::npos, trace.find("> GET /139450/d?host=gslb.example.test HTTP/1.1")) << trace;
}

TEST_F(HttpDnsTest, ErrorPagesDoNotWinOverALaterValidAnswer) {
  StartServers({"404", "notjson", "slow", "empty"});
  HttpDns dns;
  std::vector<std::string> addresses;
  ASSERT_TRUE(dns.Resolve("gslb.example.test", &addresses));
  EXPECT_EQ((std::vector<std::string>{"10.0.0.3", "10.0.1.3"}), addresses);
}

TEST_F(HttpDnsTest, SkipsAddressesThatAreNotTexts) {
  StartServers({"mixed", "down", "down", "down"});
  HttpDns dns;
  std::vector<std::string> addresses;
  ASSERT_TRUE(dns.Resolve("http://gslb.example.test", &addresses));
  EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.1.1"}), addresses);
}

TEST_F(HttpDnsTest, FailsWhenNoServiceGivesAnAddress) {
  for (const auto& modes : std::vector<std::vector<std::string>>{
           {"down", "down", "down", "down"}, {"empty", "404", "notjson", "down"}}) {
    servers_.clear();
    StartServers(modes);
    HttpDns dns;
    std::vector<std::string> addresses{"kept"};
    EXPECT_FALSE(dns.Resolve("gslb.example.test", &addresses));
    EXPECT_EQ(std::vector<std::string>{"kept"}, addresses);
  }
  HttpDns dns;
  std::vector<std::string> addresses;
  EXPECT_FALSE(dns.Resolve("", &addresses));
}

TEST_F(HttpDnsTest, QueryEscapesTheHostAndNamesTheSchemelessHost) {
  StartServers({"ok", "down", "down", "down"});
  HttpDns dns;
  Json::Value answer;
  std::istringstream in(dns.QueryHttpDns("a b&c=d", ""));
  Json::CharReaderBuilder builder;
  std::string errors;
  ASSERT_TRUE(Json::parseFromStream(builder, in, &answer, &errors));
  EXPECT_EQ("a b&c=d", answer["host"].asString());  // arrived as one query value
}

TEST_F(HttpDnsTest, CustomAddressPinsEveryServiceAddress) {
  // The service addresses name 127.0.0.2 .. 127.0.0.4 where nothing listens on
  // the fixture's port; the pin sends every request to 127.0.0.1.
  auto server = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/python3", kiv_test::FixturePath("http_fixture.py"), "--dns-ips", "10.9.9.9"});
  const int port = kiv_test::StartFixtureAndReadPort(server.get());
  ASSERT_GT(port, 0);
  std::vector<std::string> addresses;
  for (int k = 2; k <= 5; ++k) {
    addresses.push_back("127.0.0." + std::to_string(k) + ":" + std::to_string(port));
  }
  SetHttpDnsSettings({addresses, "1"});
  HttpDns dns;
  std::vector<std::string> found;
  EXPECT_EQ(1, AppendHttpDnsAddresses(dns.QueryHttpDns("x.test", "127.0.0.1"), &found));
  EXPECT_EQ(std::vector<std::string>{"10.9.9.9"}, found);
}

}  // namespace
