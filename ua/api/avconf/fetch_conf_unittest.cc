/*
 * Exercises the building of the adapt request, the reading of its answer and the whole fetch with
 * its retries. The static helpers are called on fixed text, while the fetch runs against a local
 * server process that is told to misbehave through faults and later reports the requests it saw.
 * FetchWithRetry is used as a blocking call: its callback writes into locals that are checked as
 * soon as it returns. The parser's keyword values and the HTTP client settings outlive a test, so
 * the tests that depend on them set or reset them themselves.
 */
#include "ua/api/avconf/fetch_conf.h"

#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/room_server_process.h"
#include "test/support/test_ca.h"
#include "ua/base/curl_transfer.h"
#include "ua/base/http_client.h"
#include "ua/api/avconf/sdk_exp_parser.h"

namespace {

// Gives fields different short values, so that two swapped ones show up in the query. An empty
// server leaves the gslb list unset, which is how a test asks for a fetch that has nowhere to go.
AuthInfo Auth(const std::string& server) {
  AuthInfo auth;
  auth.channel = "room";
  auth.user_id = "u";
  auth.appid = "a";
  auth.nonce = "n";
  auth.token = "t";
  auth.session = "s";
  // Larger than 32 bits can hold, so a narrowed timestamp would change the expected query.
  auth.timestamp = 1700000000123ull;
  if (!server.empty()) auth.gslb = {server};
  return auth;
}

// Compares the complete text, which fixes the path and the names on the wire: the channel travels
// as "room" and the user id as "userid".
TEST(ConfFetcherTest, RequestQueryInKeyOrder) {
  AuthInfo auth = Auth("https://g.example");
  EXPECT_EQ("https://g.example/gslb/v1/adapt?appid=a&nonce=n&room=room&session=s&tid=T"
            "&timestamp=1700000000123&token=t&userid=u",
            ConfFetcher::BuildRequest("T", auth, "https://g.example"));
  // The extra key sorts after "token", its own prefix, and before "userid"; the fragment checked
  // here spans both neighbours to prove its place.
  auth.generate_session = true;
  EXPECT_NE(std::string::npos,
            ConfFetcher::BuildRequest("T", auth, "x").find("&token=t&tokensid=false&userid=u"));
  // Without a server the result is empty, not a bare path.
  EXPECT_EQ("", ConfFetcher::BuildRequest("T", auth, ""));
}

TEST(ConfFetcherTest, AnswersAreTakenOnlyWithCodeZeroAndTheRequestTid) {
  struct Case {
    const char* response;
    // The number of sections returned, 0 for a refused answer. In the first row "config" and the
    // empty "user_specified" count, "tid" and the unknown "x" do not, which gives 2. A numeric 0.0
    // passes as code zero, the string "0" does not.
    size_t entries;
  } cases[] = {
      {R"({"code":0,"data":{"tid":"T","config":{"a":1},"user_specified":{},"x":1}})", 2},
      {R"({"code":0.0,"data":{"tid":"T","user_specifed_group":{"groupid":"g"}}})", 1},
      {R"({"code":1,"data":{"tid":"T","config":{}}})", 0},
      {R"({"code":0,"data":{"tid":"other","config":{}}})", 0},
      {R"({"code":0,"data":{"config":{}}})", 0},
      {R"({"code":"0","data":{"tid":"T","config":{}}})", 0},
      {"<html>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    EXPECT_EQ(c.entries, ConfFetcher::ParseConfigMap("T", c.response).size());
  }
  // A section comes back as JSON text written anew, and the writer ends it with a newline; every
  // comparison of an entry has to include it.
  EXPECT_EQ("{\"a\":1}\n", ConfFetcher::ParseConfigMap("T", cases[0].response).at("config"));
}

TEST(ConfFetcherTest, AttemptsAndCallbackAgainstTheRoomServer) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  // With a count of -1 the fault stays in force for all four requests of the loop, until
  // ClearFaults.
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "http500", "count": -1})"));
  ConfFetcher fetcher;
  struct Case {
    bool extended;
    size_t attempts;
  } cases[] = {{false, 1}, {true, 3}};
  // The server's request list only grows during the test, so the expected total is summed up: 1
  // after the single attempt, 4 after the extended fetch, 5 after the one that succeeds.
  size_t seen = 0;
  for (const Case& c : cases) {
    int calls = 0;
    bool success = true;
    // The return value is 0 although every attempt fails: it tells that the fetch could be made,
    // and only the callback tells how it ended.
    EXPECT_EQ(0, fetcher.FetchWithRetry(
                     Auth(room.base_url()), c.extended, nullptr, [] { return std::string("{}"); },
                     [&](bool ok, const ConfFetcher::Entries& entries) {
                       ++calls;
                       success = ok;
                       EXPECT_TRUE(entries.empty());
                     }));
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(success);
    seen += c.attempts;
    EXPECT_EQ(seen, room.Requests("adapt").size());
  }
  ASSERT_TRUE(room.ClearFaults());
  ASSERT_TRUE(room.Configure(R"({"adapt": {"config": {"useAsyncFec": true}}})"));
  ConfFetcher::Entries got;
  EXPECT_EQ(0, fetcher.FetchWithRetry(Auth(room.base_url()), true, nullptr,
                                      [] { return std::string("{\"os_name\":\"Linux\"}"); },
                                      [&](bool ok, const ConfFetcher::Entries& entries) {
                                        EXPECT_TRUE(ok);
                                        got = entries;
                                      }));
  // Three attempts were allowed, but the first good answer ends the fetch, so the total rises by
  // one.
  EXPECT_EQ(seen + 1, room.Requests("adapt").size());
  EXPECT_EQ("{\"useAsyncFec\":true}\n", got.at("config"));
  const kiv_test::RoomServerProcess::Request request = room.Requests("adapt").back();
  EXPECT_EQ("{\"os_name\":\"Linux\"}", request.body);
  // The configuration service's one header; besides it only what HTTP itself
  // needs (no User-Agent, no form content type).
  std::map<std::string, std::string> own_headers = request.headers;
  for (const char* transport : {"Host", "Accept", "Content-Length"}) own_headers.erase(transport);
  // Comparing the whole remaining map makes the test fail on any additional header, not just on a
  // wrong content type.
  EXPECT_EQ((std::map<std::string, std::string>{
                {"Content-Type", "application/json;charset=UTF-8"}}),
            own_headers);
}

TEST(ConfFetcherTest, NothingToAskFailsAtOnceWithOneCallback) {
  ConfFetcher fetcher;
  // Either missing part is enough: the first row has no server, the second has one but an empty
  // profile. The callback still runs once, so a caller that waits for it is not left waiting.
  struct Case {
    std::string server;
    std::string profile;
  } cases[] = {{"", "{}"}, {"http://127.0.0.1:9", ""}};
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(-1, fetcher.FetchWithRetry(Auth(c.server), true, nullptr,
                                         [&] { return c.profile; },
                                         [&](bool ok, const ConfFetcher::Entries&) {
                                           ++calls;
                                           EXPECT_FALSE(ok);
                                         }));
    EXPECT_EQ(1, calls);
  }
}

// The lines of a fetch: its profile and request body before the attempt,
// and those of a fetch that cannot be made.
TEST(ConfFetcherTest, LinesOfAFetch) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ConfFetcher fetcher;
  // Has to exist before the fetches whose lines it collects.
  kiv_test::CapturingLogSink log;
  const std::string profile = R"({"platform":"linux"})";
  EXPECT_EQ(0, fetcher.FetchWithRetry(Auth(room.base_url()), false, nullptr,
                                      [&] { return profile; },
                                      [](bool, const ConfFetcher::Entries&) {}));
  EXPECT_EQ(-1, fetcher.FetchWithRetry(Auth(""), false, nullptr, [&] { return profile; },
                                       [](bool, const ConfFetcher::Entries&) {}));
  // The maximum of 1 belongs to the fetch that is not extended; the last two lines come from the
  // second fetch, which has no server.
  const std::string lines[] = {
      "profile " + profile, "request body is " + profile, "request body cstr is " + profile,
      "retry times 0, max retry times 1, stoping 0", "[AVCF]No gslb server to connect!",
      "init easy curl failed"};
  for (const std::string& line : lines) EXPECT_TRUE(log.Contains(line)) << line;
  // Two of each show that the fetch without a server also reads and logs its profile before it
  // gives up, and that it ends with the same release as the one that was made.
  EXPECT_EQ(2, log.Count("profile " + profile));
  EXPECT_EQ(2, log.Count("Release All"));
}

TEST(ConfFetcherTest, StopEndsAnAttemptUnderWay) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "drop", "count": -1})"));
  ConfFetcher fetcher;
  // Waiting for the request makes Stop fall into a running attempt. The wait is limited to 500
  // rounds of 10 ms, about 5 seconds, so the thread ends even if no request arrives.
  std::thread stopper([&] {
    // Once the first attempt has reached the server, stop the fetch.
    for (int i = 0; i < 500 && room.Requests("adapt").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fetcher.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  bool success = true;
  fetcher.FetchWithRetry(Auth(room.base_url()), true, nullptr, [] { return std::string("{}"); },
                         [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
  // The thread uses the fetcher and the room by reference, and destroying a thread that is not
  // joined would terminate the process.
  stopper.join();
  EXPECT_FALSE(success);
  // The fetch was extended, so without the stop more attempts would have followed this one.
  EXPECT_EQ(1u, room.Requests("adapt").size());
  // The bound leaves room for the 5 seconds the stopper may spend waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // A stop ends that fetch only: the next one on the same fetcher is made.
  ASSERT_TRUE(room.ClearFaults());
  fetcher.FetchWithRetry(Auth(room.base_url()), false, nullptr, [] { return std::string("{}"); },
                         [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
  EXPECT_TRUE(success);
  EXPECT_EQ(2u, room.Requests("adapt").size());
}

// The request as the server saw it: the query's keys in byte order, values
// percent-encoded (ids with blanks or "&" arrive whole), an unsigned
// timestamp, "tokensid" only for a generated session.
TEST(ConfFetcherTest, QueryAsTheServerReadsIt) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ConfFetcher fetcher;
  AuthInfo auth = Auth(room.base_url());
  auth.user_id = "u 1&x=2";
  // The largest 64-bit unsigned value; formatted as a signed number it would read -1.
  auth.timestamp = 18446744073709551615ull;
  for (bool generated : {false, true}) {
    auth.generate_session = generated;
    bool success = false;
    fetcher.FetchWithRetry(auth, false, nullptr, [] { return std::string("{\"a\": 1}"); },
                           [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
    EXPECT_TRUE(success);
    const kiv_test::RoomServerProcess::Request request = room.Requests("adapt").back();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("{\"a\": 1}", request.body);
    // The fetcher makes up the tid itself, so the test takes it from the request and puts it into
    // the expected query; only its length of 20 is fixed.
    const std::string tid = request.params.at("tid");
    EXPECT_EQ(20u, tid.size());
    // The blank has to arrive as %20, not as a plus sign, and "&" and "=" as %26 and %3D, or the
    // user id would break into a second parameter.
    EXPECT_EQ("appid=a&nonce=n&room=room&session=s&tid=" + tid +
                  "&timestamp=18446744073709551615&token=t" +
                  (generated ? "&tokensid=false" : "") + "&userid=u%201%26x%3D2",
              request.query);
    EXPECT_EQ("u 1&x=2", request.params.at("userid"));
  }
}

// Keyword values are stored whatever the answer: the provider's and the
// profile's always, "appid" and "groupid" from an answer with code 0.
TEST(ConfFetcherTest, KeywordValuesOfEveryAnswer) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ConfFetcher fetcher;
  auto keywords = [] { return std::map<std::string, std::string>{{"version", "4.5.6"}}; };
  auto profile = [] {
    return std::string(R"({"platform":"linux","brand":"kiv","model":"m1","udid":"d"})");
  };
  // Success means that an answer arrived, not that it was accepted: code 1 and a foreign tid both
  // end with success after one attempt and no entries, while a lasting HTTP 500 uses up all three.
  struct Case {
    const char* fault;
    bool success;
    size_t attempts;
  } cases[] = {
      {R"({"type": "adapt", "action": "http500", "count": -1})", false, 3},
      {R"({"type": "adapt", "action": "code", "code": 1})", true, 1},
      {R"({"type": "adapt", "action": "raw", "body": "{\"code\":0,\"data\":{\"tid\":\"other\",\"appid\":\"app7\",\"config\":{},\"user_specifed_group\":{\"groupid\":\"g9\"}}}"})",
       true, 1},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(room.ClearFaults());
    ASSERT_TRUE(room.AddFault(c.fault));
    // Clears what the previous round stored, so the checks below prove that this round's fetch set
    // the version and the model again.
    ExpParser::SetKeywordValue("version", "");
    ExpParser::SetKeywordValue("model", "");
    int calls = 0;
    // Starts as the opposite of the expected outcome, so a callback that never runs cannot pass.
    bool success = !c.success;
    fetcher.FetchWithRetry(Auth(room.base_url()), true, keywords, profile,
                           [&](bool ok, const ConfFetcher::Entries& entries) {
                             ++calls;
                             success = ok;
                             EXPECT_TRUE(entries.empty());
                           });
    EXPECT_EQ(1, calls);
    EXPECT_EQ(c.success, success);
    seen += c.attempts;
    EXPECT_EQ(seen, room.Requests("adapt").size());
    // The chosen text is the literal in the unit; it appears only if the stored version is at
    // least 1.0, otherwise the result is "none".
    EXPECT_EQ("4.5.6", ExpParser::Evaluate("EXP=[(VER>=1.0):4.5.6],[(ELS):none]"));
    EXPECT_EQ("yes", ExpParser::Evaluate(
                         "EXP=[(OST==linux&&BRD==kiv&&MDL==m1):yes],[(ELS):no]"));
  }
  // The last answer was refused for its tid and gave no entries, yet its appid and groupid were
  // stored.
  EXPECT_EQ("yes", ExpParser::Evaluate("EXP=[(AID==app7&&GID==g9):yes],[(ELS):no]"));
}

// The pin of a resolved allocation address: "host:port:address", the port
// the URL's own or its scheme's.
TEST(ConfFetcherTest, PinFormOfResolvedAddresses) {
  // The path plays no part in the pin, the host keeps its upper case, and a URL without a path
  // still gets the port of its scheme.
  struct Case {
    const char* key;
    const char* pin;
  } cases[] = {
      {"https://H/path", "H:443:A"},
      {"http://H/path", "H:80:A"},
      {"https://H:8443/path", "H:8443:A"},
      {"http://H", "H:80:A"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pin, curl_transfer::PinnedResolveEntry(c.key, "A")) << c.key;
}

// The first resolved allocation host is pinned to its first address: a
// name nothing else resolves reaches the server.
TEST(ConfFetcherTest, ResolvedAddressIsPinned) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  // Keeps the colon, so ":4000" can be appended to another host name. This relies on the base URL
  // ending with its port.
  const std::string port = room.base_url().substr(room.base_url().rfind(':'));
  // The top-level domain "invalid" is reserved and does not resolve, so only the pin can lead to
  // the server.
  const std::string server = "http://adapt.pinned.invalid" + port;
  // The first row puts the loopback address ahead of an unreachable documentation address, so
  // taking any but the first would fail. The second row has no address to pin, and the fetch fails
  // on the name.
  struct Case {
    std::vector<std::string> addresses;
    bool success;
  } cases[] = {{{"127.0.0.1", "192.0.2.1"}, true}, {{}, false}};
  ConfFetcher fetcher;
  for (const Case& c : cases) {
    AuthInfo auth = Auth(server);
    auth.gslbAddresses = {{server + "/gslb", c.addresses}, {"http://zzz.invalid", {"192.0.2.9"}}};
    bool success = !c.success;
    fetcher.FetchWithRetry(auth, false, nullptr, [] { return std::string("{}"); },
                           [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
    EXPECT_EQ(c.success, success) << c.addresses.size();
  }
  // The single request comes from the first row.
  ASSERT_EQ(1u, room.Requests("adapt").size());
  // The pin changes only where the connection goes; the request still names the original host.
  EXPECT_EQ("adapt.pinned.invalid" + port, room.Requests("adapt")[0].headers.at("Host"));
}

// The same answer over HTTPS, the server's certificate trusted through the
// extra root and its name resolved only by the pin, gives the same entries.
TEST(ConfFetcherTest, HttpsStandInGivesTheSameEntries) {
  kiv_test::TestCa ca;
  ASSERT_TRUE(ca.Create({"adapt.test"}));
  kiv_test::ChildProcess https({"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py"),
                                "--cert", ca.server_cert_path(), "--key", ca.server_key_path()});
  const int port = kiv_test::StartFixtureAndReadPort(&https);
  ASSERT_GT(port, 0);
  HttpClientSettings settings;
  settings.extra_ca_file = ca.ca_cert_path();
  SetHttpClientSettings(settings);
  // The certificate is issued for this name, so the URL must use it and not the loopback address.
  const std::string server = "https://adapt.test:" + std::to_string(port);
  AuthInfo auth = Auth(server);
  auth.gslbAddresses = {{server + "/gslb", {"127.0.0.1"}}};
  ConfFetcher fetcher;
  ConfFetcher::Entries over_https;
  bool success = false;
  fetcher.FetchWithRetry(auth, false, nullptr, [] { return std::string("{}"); },
                         [&](bool ok, const ConfFetcher::Entries& entries) {
                           success = ok;
                           over_https = entries;
                         });
  // Restored before the assertions below, which leave the test when they fail; the extra root must
  // not carry over into later tests.
  SetHttpClientSettings(HttpClientSettings());
  EXPECT_TRUE(success);

  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  // Has to stay equal to the answer of the HTTPS fixture, since the two results are compared entry
  // by entry.
  ASSERT_TRUE(room.Configure(R"({"adapt": {
      "config": {"audioMode": 2},
      "user_specified": {"enable_bbr": "EXP=[(VER>=1.0):1],[(ELS):0]"},
      "user_specifed_group": {"groupid": "g1", "configuations": {"enable_tcp_turn": true}}}})"));
  ConfFetcher::Entries over_http;
  fetcher.FetchWithRetry(Auth(room.base_url()), false, nullptr, [] { return std::string("{}"); },
                         [&](bool, const ConfFetcher::Entries& entries) { over_http = entries; });
  // Rules out that the comparison below passes because both maps are empty.
  EXPECT_EQ(3u, over_https.size());
  EXPECT_EQ(over_http, over_https);
}

// A server that never answers holds an attempt for its bound only.
TEST(ConfFetcherTest, HangingAnswerEndsWithinTheAttemptBound) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  // The delay outlasts the bound checked below, so the fetch can only end in time through the
  // attempt's own limit. A single attempt is made, which keeps retries out of the measured time.
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "delay", "delay": 30})"));
  ConfFetcher fetcher;
  const auto start = std::chrono::steady_clock::now();
  bool success = true;
  fetcher.FetchWithRetry(Auth(room.base_url()), false, nullptr, [] { return std::string("{}"); },
                         [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
  EXPECT_FALSE(success);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
}

}  // namespace
