#include "ua/base/sts_token_request.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/forked_child.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "ua/base/http_client.h"
#include "ua/base/http_utils.h"
#include "ua/base/sts_utils.h"

namespace {

using kiv_test::ChildProcess;
using kiv_test::ScopedTempDir;

constexpr char kAuthConstant[] = "0123456789abcdef";
constexpr char kSecret[] = "sts-key-secret-value";
constexpr char kToken[] = "sts-security-token-value";
constexpr int64_t kExpiration = 1489478400;  // 2017-03-14T08:00:00Z

// MD5 of `text` as Python's hashlib gives it.
std::string HashlibMd5(const std::string& text) {
  std::string output;
  kiv_test::RunCommand({"/usr/bin/python3", "-c",
                        "import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest(), end='')",
                        text},
                       &output);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

class StsTokenRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cert = certs_.File("cert.pem");
    const std::string key = certs_.File("key.pem");
    ASSERT_EQ(kiv_test::RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                    "-keyout", key, "-out", cert, "-days", "1", "-subj",
                                    "/CN=localhost", "-addext",
                                    "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
              0);
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3", kiv_test::FixturePath("sts_standin.py"), "--cert", cert, "--key",
        key});
    port_ = kiv_test::StartFixtureAndReadPort(server_.get());
    ASSERT_GT(port_, 0);
    HttpClientSettings http;
    http.extra_ca_file = cert;
    SetHttpClientSettings(http);
  }
  void TearDown() override {
    SetHttpClientSettings(HttpClientSettings());
    SetStsSettings(StsSettings());
    for (const std::string& line : log_.lines()) {
      EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
      EXPECT_EQ(line.find("AuthInfo"), std::string::npos) << line;
      if (line.find("url: ") != std::string::npos) {
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
      }
    }
  }
  void Serve(const std::string& route) {
    StsSettings settings;
    settings.service_url = "https://127.0.0.1:" + std::to_string(port_) + route;
    settings.log_endpoint = "https://log.example";
    settings.client_auth_constant = kAuthConstant;
    SetStsSettings(settings);
  }
  // The query of the next request the stand-in saw.
  std::string NextQuery() {
    std::string rest;
    if (!server_->WaitForLine("REQ ", &rest)) return "";
    return rest.substr(rest.find('?') + 1);
  }

  ScopedTempDir certs_{"kiv_sts_certs_"};
  std::unique_ptr<ChildProcess> server_;
  int port_ = 0;
  kiv_test::CapturingLogSink log_;
};

TEST_F(StsTokenRequestTest, QueryCarriesEveryParameterInByteOrder) {
  Serve("/vesk");
  VeskStsInfo info;
  ASSERT_TRUE(RequestVeskStsToken("client-1", &info));
  const std::string query = NextQuery();
  ASSERT_EQ(query.compare(0, 1, "&"), 0) << query;  // the URL's query starts "?&"
  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  size_t start = 1;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t equals = pair.find('=');
    names.push_back(pair.substr(0, equals));
    values[names.back()] = pair.substr(equals + 1);
    start = end + 1;
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Action", "AppVersion", "AuthInfo", "AuthTimestamp", "BusinessType",
                       "ClientId", "DeviceModel", "Format", "SignatureMethod", "SignatureNonce",
                       "SignatureVersion", "Source", "TerminalType", "Timestamp", "Version"}));
  EXPECT_EQ(values["Action"], "AssumeVeskRole");
  EXPECT_EQ(values["ClientId"], "client-1");
  EXPECT_EQ(values["AuthInfo"],
            HashlibMd5("client-1|" + std::string(kAuthConstant) + "|" + values["AuthTimestamp"]));
  EXPECT_TRUE(std::regex_match(values["AuthTimestamp"], std::regex("[0-9]{13}")));
  EXPECT_TRUE(std::regex_match(values["SignatureNonce"], std::regex("[A-Za-z0-9]{64}")));
  EXPECT_TRUE(std::regex_match(values["Timestamp"],
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(values["DeviceModel"], "");
  EXPECT_EQ(values["Version"], "2017-03-14");

  EXPECT_EQ(info.access_key_id, "sts-key-id");
  EXPECT_EQ(info.access_key_secret, kSecret);
  EXPECT_EQ(info.security_token, kToken);
  EXPECT_EQ(info.expiration, static_cast<uint64_t>(kExpiration));
  EXPECT_EQ(info.region_endpoint, "https://log.example");
  EXPECT_EQ(info.project, "kiv-rtc-sz");
  EXPECT_EQ(info.log_store_stats, "client");
}

TEST_F(StsTokenRequestTest, BrixAnswerFillsTheRecord) {
  Serve("/brix");
  BrixStsInfo info;
  ASSERT_TRUE(RequestBrixStsToken(GenerateClientId(), &info));
  EXPECT_NE(NextQuery().find("&Action=AssumeBrixRole&"), std::string::npos);
  EXPECT_EQ(info.access_key_secret, kSecret);
  EXPECT_EQ(info.region_endpoint, "brix.example:9000");
  EXPECT_EQ(info.bucket_name, "kiv-bucket");
  EXPECT_EQ(info.expiration, static_cast<uint64_t>(kExpiration));
}

TEST_F(StsTokenRequestTest, FailuresLogTheirStepAndLeaveTheRecord) {
  struct Case {
    const char* route;
    bool brix;
    const char* line;
  } cases[] = {
      {"/error500", false, "Parse vesk sts token response result failed"},
      {"/error500", true, "Parse brix sts token response result failed"},
      {"/brix-empty", true, "Decode brix auth result failed"},
      {"/brix-badchar", true, "Parse brix response result failed"},
  };
  for (const Case& c : cases) {
    Serve(c.route);
    log_.Clear();
    VeskStsInfo vesk;
    vesk.project = "unchanged";
    BrixStsInfo brix;
    brix.bucket_name = "unchanged";
    EXPECT_FALSE(c.brix ? RequestBrixStsToken("id", &brix) : RequestVeskStsToken("id", &vesk));
    EXPECT_TRUE(log_.Contains(c.line)) << c.route;
    EXPECT_EQ(vesk.project, "unchanged");
    EXPECT_EQ(brix.bucket_name, "unchanged");
  }
}

TEST_F(StsTokenRequestTest, SilentServiceFailsWithinFiveSeconds) {
  Serve("/silent");
  BrixStsInfo info;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RequestBrixStsToken("id", &info));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 6.5);
  EXPECT_GT(seconds, 4.5);
  EXPECT_TRUE(log_.Contains("Send request failed, url: https://127.0.0.1:" +
                            std::to_string(port_) + "/silent error is: "));
  EXPECT_TRUE(log_.Contains("Request brix sts token failed"));
}

TEST(StsUtilsTest, TimesNoncesAndClientIds) {
  EXPECT_EQ(ParseExpirationTime("2017-03-14T08:00:00Z"), kExpiration);
  EXPECT_EQ(ParseExpirationTime("2017-03-14T08:00:00"), kExpiration);
  EXPECT_EQ(ParseExpirationTime("2017-03-14"), 0);
  EXPECT_EQ(FormatUtcTimestampAt(kExpiration), "2017-03-14T08:00:00Z");
  EXPECT_EQ(FormatUtcTimestampAt(0), "1970-01-01T00:00:00Z");
  const std::string nonce = GenerateNonce(64);
  EXPECT_TRUE(std::regex_match(nonce, std::regex("[A-Za-z0-9]{64}"))) << nonce;
  EXPECT_NE(nonce, GenerateNonce(64));
  EXPECT_TRUE(std::regex_match(GenerateClientId(), std::regex("[0-9a-f]{32}")));
  EXPECT_NE(GenerateClientId(), GenerateClientId());
}

TEST(StsUtilsTest, SplitsKeepNonEmptyPiecesAndTheLastOne) {
  using Pieces = std::vector<std::string>;
  const std::string nul(1, '\0');
  struct Case {
    std::string text;
    std::string delimiters;
    bool keep;
    Pieces pieces;
  } const kCases[] = {
      {"", ",", false, {""}},
      {"a,b", "", true, {"a,b"}},
      {"abc", ",", true, {"abc"}},
      {"a,b;;c", ",;", false, {"a", "b", "c"}},
      {"a,b;;c", ",;", true, {"a", ",", "b", ";", ";", "c"}},
      {",a,", ",", false, {"a", ""}},
      {",a,", ",", true, {",", "a", ",", ""}},
      {"a" + nul + "b", nul, true, {"a", nul, "b"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text + " by " + c.delimiters);
    EXPECT_EQ(c.pieces, SplitByAnyOf(c.text, c.delimiters, c.keep));
    if (c.delimiters.size() == 1 && !c.keep)
      EXPECT_EQ(c.pieces, SplitByChar(c.text, c.delimiters[0]));
  }
  EXPECT_EQ((Pieces{"a", "b", ""}), SplitByChar("a//b/", '/'));
  EXPECT_EQ(Pieces{""}, SplitByChar("/", '/'));
}

TEST(StsUtilsTest, QueryPairsTakeTheFirstValueOfAKey) {
  using Query = std::map<std::string, std::string>;
  struct Case {
    std::string url;
    Query query;
  } const kCases[] = {
      {"https://sts.example/token?b=2&a=1", {{"a", "1"}, {"b", "2"}}},
      {"https://sts.example/token?a=1&a=2", {{"a", "1"}}},
      {"a=1&b=2", {{"b", "2"}}},  // before the first separator: no key
      {"?=x&k=", {{"k", ""}}},
      {"?a&b==c", {{"b", "c"}}},
      {"?a=1=2", {{"a", "1"}}},
      {"", {}},
      {"no query", {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.query, ParseQueryString(c.url)) << c.url;
  // Hostile text: separators alone, long.
  std::string separators;
  for (int i = 0; i < 100000; ++i) separators += "&=?";
  EXPECT_TRUE(ParseQueryString(separators).empty());
}

TEST(StsUtilsTest, UnwritableDirectoriesAreRefused) {
  ScopedTempDir dir("kiv_sts_dirs_");
  EXPECT_FALSE(EnsureDirectory(dir.File("missing/child")));
  EXPECT_TRUE(EnsureDirectory(dir.File("made")));
  EXPECT_TRUE(PathExists(dir.File("made")));
  if (getuid() != 0) GTEST_SKIP() << "needs root for a read-only mount";
  const std::string read_only = dir.File("ro");
  ASSERT_EQ(mkdir(read_only.c_str(), 0755), 0);
  EXPECT_EQ(kiv_test::RunInChild([&] {
              if (unshare(CLONE_NEWNS) != 0 ||
                  mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                  mount("tmpfs", read_only.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0) {
                return 10;
              }
              if (EnsureDirectory(read_only)) return 11;
              if (EnsureDirectory(read_only + "/sub")) return 12;
              return 0;
            }),
            0);
}

}  // namespace
