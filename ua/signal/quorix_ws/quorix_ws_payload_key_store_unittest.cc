#include "ua/signal/quorix_ws/quorix_ws_payload_key_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/signal/quorix_ws/quorix_ws_agent_fixture.h"

namespace {

class KeyStoreTest : public ::testing::Test {
 protected:
  // The nonce and the token both contain the word "secret", so one search of the log lines covers
  // the two. The token also has '&', '=', '+' and '/', which would break up the query string if
  // they were sent unescaped.
  KeyStoreTest() : store_(dir_.path()) {
    record_.appid = "app1";
    record_.userid = "user1";
    record_.room = "room1";
    record_.session = "sess1";
    record_.nonce = "nonce-secret";
    record_.timestamp = 1700000000123ull;
    record_.token = "tok&en=secret+/";
    record_.agentIp = "127.0.0.1";
    record_.agentHost = "127.0.0.1:" + std::to_string(agent_.tls_port());
  }
  // A running total for the test's own agent, so the tests compare it with the sum of the
  // downloads made so far.
  int KeyRequests() { return static_cast<int>(agent_.Log()["key_requests"].size()); }
  std::string RecordFile() { return dir_.File("Kiv_RTC_INFO/KEY_INFO_app1_user1"); }

  // Declared ahead of the store and the record, because the constructor reads the directory path
  // for store_ and the agent's port for agentHost, and members are built in declaration order.
  quorix_ws_test::AgentFixture agent_;
  kiv_test::ScopedTempDir dir_;
  QuorixWsPayloadKeyStore store_;
  QuorixWsConnectionRecord record_;
};

TEST_F(KeyStoreTest, FirstRunDownloadsAndSavesTheNextReadsTheRecord) {
  ASSERT_TRUE(agent_.ok());
  kiv_test::CapturingLogSink log;
  QuorixWsPayloadKey key = store_.GetEncryptKey(record_);
  EXPECT_EQ("AgentPayloadKey1", key.key);
  EXPECT_EQ("v1", key.version);
  EXPECT_EQ("2099-12-31 23:59:59", key.expire);
  EXPECT_EQ(1, KeyRequests());

  struct stat info;
  ASSERT_EQ(0, stat(RecordFile().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777) << "the record is its owner's only";
  // Read as raw bytes, past the store, to see what is really on disk.
  const std::string saved = kiv_test::ScopedTempDir::ReadFile(RecordFile());
  EXPECT_EQ(std::string::npos, saved.find("AgentPayloadKey1")) << "saved encrypted";

  // A new store, as a new run: the record, no request.
  QuorixWsPayloadKeyStore next_run(dir_.path());
  EXPECT_EQ("AgentPayloadKey1", next_run.GetEncryptKey(record_).key);
  // Still 1: the second store got the key from the file that the first one wrote.
  EXPECT_EQ(1, KeyRequests());

  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("AgentPayloadKey1")) << line;
    EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    EXPECT_EQ(std::string::npos, line.find(GetQuorixWsLocalKey())) << line;
  }
}

// The running total goes 2 (an expired download and its one repeat), 3 (the expired saved record
// is replaced), and stays 3 when the fresh record is read back.
TEST_F(KeyStoreTest, ExpiredKeysAreDownloadedOnce) {
  ASSERT_TRUE(agent_.ok());
  // A downloaded key that is already expired is fetched a second time, and
  // that one is saved without a further check.
  ASSERT_TRUE(agent_.Configure(R"({"expire": "2001-01-01 00:00:00", "key": "ExpiredKey000001"})"));
  EXPECT_EQ("ExpiredKey000001", store_.GetEncryptKey(record_).key);
  EXPECT_EQ(2, KeyRequests());
  // The saved record has expired: exactly one download, which replaces it.
  ASSERT_TRUE(agent_.Configure(R"({"expire": "2099-01-01 00:00:00", "key": "FreshKey00000002"})"));
  EXPECT_EQ("FreshKey00000002", store_.GetEncryptKey(record_).key);
  EXPECT_EQ(3, KeyRequests());
  EXPECT_EQ("FreshKey00000002", store_.GetEncryptKey(record_).key);
  EXPECT_EQ(3, KeyRequests());
}

TEST_F(KeyStoreTest, DownloadQueryCarriesTheConnectionRecord) {
  ASSERT_TRUE(agent_.ok());
  for (bool token_sid : {true, false}) {
    record_.tokenSid = token_sid;
    ASSERT_FALSE(store_.DownloadEncryptKey(record_).empty());
    // One request is added per pass, so the newest entry is at the count minus one: index 0 in the
    // first pass, 1 in the second.
    const Json::Value query = agent_.Log()["key_requests"][KeyRequests() - 1];
    EXPECT_EQ(token_sid ? "true" : "false", query["tokensid"].asString());
    EXPECT_EQ("app1", query["appid"].asString());
    EXPECT_EQ("room1", query["channelid"].asString());
    EXPECT_EQ("sess1", query["session"].asString());
    EXPECT_EQ("user1", query["userid"].asString());
    EXPECT_EQ("nonce-secret", query["nonce"].asString());
    EXPECT_EQ("1700000000123", query["timestamp"].asString());
    // Without escaping, the '&' would end the value at "tok" and start another parameter.
    EXPECT_EQ("tok&en=secret+/", query["token"].asString()) << "escaped, not split";
    EXPECT_EQ(12u, query["tid"].asString().size());
  }
}

TEST_F(KeyStoreTest, IdsThatCannotNameARecordSaveNothing) {
  ASSERT_TRUE(agent_.ok());
  struct Case {
    // An empty id on either side, a slash in either id, and the bare ".." are the ids that must
    // not become part of a file name.
    std::string appid, userid;
  } cases[] = {{"", "user1"}, {"app1", ""}, {"../escape", "user1"}, {"app1", "a/b"}, {"..", "x"}};
  int requests = 0;
  for (const Case& c : cases) {
    record_.appid = c.appid;
    record_.userid = c.userid;
    EXPECT_EQ(-1, store_.SaveEncryptKey(c.appid, c.userid, "text"));
    EXPECT_EQ("", store_.ReadEncryptKeyRecord(c.appid, c.userid));
    // Every call downloads, as nothing can be kept.
    EXPECT_EQ("AgentPayloadKey1", store_.GetEncryptKey(record_).key);
    EXPECT_EQ("AgentPayloadKey1", store_.GetEncryptKey(record_).key);
    // Two downloads per case, so the five cases end at 10 requests.
    requests += 2;
    EXPECT_EQ(requests, KeyRequests()) << c.appid << "/" << c.userid;
  }
  std::string listing;
  // With "-type f" only regular files are listed, so a directory made by the store does not fail
  // the test.
  ASSERT_EQ(0, kiv_test::RunCommand({"find", dir_.path(), "-type", "f"}, &listing));
  EXPECT_EQ("", listing) << "nothing written anywhere";
}

TEST_F(KeyStoreTest, RecordUnderAnotherLocalKeyOrClearedIsNoRecord) {
  ASSERT_TRUE(agent_.ok());
  ASSERT_EQ("AgentPayloadKey1", store_.GetEncryptKey(record_).key);
  // The local key belongs to the whole process, so it is kept here and put back below for the
  // tests that run after this one.
  const std::string saved_key = GetQuorixWsLocalKey();
  EXPECT_FALSE(SetQuorixWsLocalKey("short"));
  // Exactly 16 characters, the one length the setter takes; the 5 of "short" were refused above
  // and left the key as it was.
  ASSERT_TRUE(SetQuorixWsLocalKey("AnotherLocalKey!"));
  kiv_test::CapturingLogSink log;
  // The record on disk was written under the former local key, so it cannot be decrypted and
  // counts as missing: a second download.
  EXPECT_EQ("AgentPayloadKey1", store_.GetEncryptKey(record_).key);
  EXPECT_TRUE(log.Contains("Decrypt fail. key="));
  EXPECT_EQ(2, KeyRequests());
  SetQuorixWsLocalKey(saved_key);

  EXPECT_EQ(0, store_.SaveEncryptKey("app1", "user1", ""));
  EXPECT_TRUE(log.Contains("SaveEncryptKey::Clear the key data.key_path=KEY_INFO_app1_user1"));
  EXPECT_EQ("", store_.ReadEncryptKeyRecord("app1", "user1"));
  // Clearing succeeds with 0 but leaves nothing to read, which makes this the third download.
  EXPECT_EQ("AgentPayloadKey1", store_.GetEncryptKey(record_).key);
  EXPECT_EQ(3, KeyRequests());
}

TEST_F(KeyStoreTest, FailedDownloadGivesNoKey) {
  ASSERT_TRUE(agent_.ok());
  kiv_test::CapturingLogSink log;
  // No server is expected on port 1, so the download fails at the connection.
  record_.agentHost = "127.0.0.1:1";
  const QuorixWsPayloadKey key = store_.GetEncryptKey(record_);
  // Joining the three fields checks in one comparison that the whole triple is empty.
  EXPECT_EQ("", key.key + key.version + key.expire);
  EXPECT_TRUE(log.Contains("GetEncryptKey Failed."));
  // An answer refusing the key counts as no key, and nothing is kept of it.
  record_.agentHost = "127.0.0.1:" + std::to_string(agent_.tls_port());
  ASSERT_TRUE(agent_.Configure(R"({"key_code": 1})"));
  EXPECT_EQ("", store_.GetEncryptKey(record_).key);
}

// A reply needs both "code" 0 and "data". The fourth case shows that a missing code is not taken
// for 0, even though a key is there.
TEST(KeyReplyTest, ParsesOnlyIssuedKeys) {
  struct Case {
    std::string reply, key;
  } cases[] = {
      {R"({"code":0,"data":{"enckey":"k","enckeyversion":"v","enckeyexpire":"e"}})", "k"},
      {R"({"code":1,"data":{"enckey":"k"}})", ""},
      {R"({"code":0})", ""},
      {R"({"data":{"enckey":"k"}})", ""},
      {"not json", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, QuorixWsPayloadKeyStore::ParseEncryptKeyReply(c.reply).key) << c.reply;
  }
}

TEST(KeyExpiryTest, ReadsLocalTimeWithoutDaylightSavingTime) {
  const char* saved = getenv("TZ");
  // Copied at once, since the pointer from getenv may no longer hold after setenv changes the
  // variable.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  // Makes the C library read TZ again; the conversions below depend on the new zone.
  tzset();
  // Winter: UTC+1. Summer too, as daylight saving time is off: UTC+1, not +2.
  EXPECT_EQ(1893549845, QuorixWsPayloadKeyStore::StringToDatetime("2030-01-02 03:04:05"));
  // Noon less one hour is 11:00 UTC. With daylight saving time the result would be 3600 smaller.
  EXPECT_EQ(1909134000, QuorixWsPayloadKeyStore::StringToDatetime("2030-07-01 12:00:00"));
  setenv("TZ", "UTC", 1);
  tzset();
  // The same text read as UTC is 3600 seconds later than the Berlin reading above.
  EXPECT_EQ(1893553445, QuorixWsPayloadKeyStore::StringToDatetime("2030-01-02 03:04:05"));
  // A variable that was not set before is removed again rather than left as an empty text.
  if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
