#include "ua/api/avconf/fetch_conf.h"

#include <thread>

#include "gtest/gtest.h"
#include "test/support/room_server_process.h"

namespace {

AuthInfo Auth(const std::string& server) {
  AuthInfo auth;
  auth.channel = "room";
  auth.user_id = "u";
  auth.appid = "a";
  auth.nonce = "n";
  auth.token = "t";
  auth.session = "s";
  auth.timestamp = 1700000000123ull;
  if (!server.empty()) auth.gslb = {server};
  return auth;
}

TEST(ConfFetcherTest, RequestQueryInKeyOrder) {
  AuthInfo auth = Auth("https://g.example");
  EXPECT_EQ("https://g.example/gslb/v1/adapt?appid=a&nonce=n&room=room&session=s&tid=T"
            "&timestamp=1700000000123&token=t&userid=u",
            ConfFetcher::BuildRequest("T", auth, "https://g.example"));
  auth.generate_session = true;
  EXPECT_NE(std::string::npos,
            ConfFetcher::BuildRequest("T", auth, "x").find("&token=t&tokensid=false&userid=u"));
  EXPECT_EQ("", ConfFetcher::BuildRequest("T", auth, ""));
}

TEST(ConfFetcherTest, AnswersAreTakenOnlyWithCodeZeroAndTheRequestTid) {
  struct Case {
    const char* response;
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
  EXPECT_EQ("{\"a\":1}\n", ConfFetcher::ParseConfigMap("T", cases[0].response).at("config"));
}

TEST(ConfFetcherTest, AttemptsAndCallbackAgainstTheRoomServer) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "http500", "count": -1})"));
  ConfFetcher fetcher;
  struct Case {
    bool extended;
    size_t attempts;
  } cases[] = {{false, 1}, {true, 3}};
  size_t seen = 0;
  for (const Case& c : cases) {
    int calls = 0;
    bool success = true;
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
  EXPECT_EQ(seen + 1, room.Requests("adapt").size());
  EXPECT_EQ("{\"useAsyncFec\":true}\n", got.at("config"));
  const kiv_test::RoomServerProcess::Request request = room.Requests("adapt").back();
  EXPECT_EQ("{\"os_name\":\"Linux\"}", request.body);
  // The configuration service's one header; besides it only what HTTP itself
  // needs (no User-Agent, no form content type).
  std::map<std::string, std::string> own_headers = request.headers;
  for (const char* transport : {"Host", "Accept", "Content-Length"}) own_headers.erase(transport);
  EXPECT_EQ((std::map<std::string, std::string>{
                {"Content-Type", "application/json;charset=UTF-8"}}),
            own_headers);
}

TEST(ConfFetcherTest, NothingToAskFailsAtOnceWithOneCallback) {
  ConfFetcher fetcher;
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

TEST(ConfFetcherTest, StopEndsAnAttemptUnderWay) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "drop", "count": -1})"));
  ConfFetcher fetcher;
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
  stopper.join();
  EXPECT_FALSE(success);
  EXPECT_EQ(1u, room.Requests("adapt").size());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // A stop ends that fetch only: the next one on the same fetcher is made.
  ASSERT_TRUE(room.ClearFaults());
  fetcher.FetchWithRetry(Auth(room.base_url()), false, nullptr, [] { return std::string("{}"); },
                         [&](bool ok, const ConfFetcher::Entries&) { success = ok; });
  EXPECT_TRUE(success);
  EXPECT_EQ(2u, room.Requests("adapt").size());
}

}  // namespace
