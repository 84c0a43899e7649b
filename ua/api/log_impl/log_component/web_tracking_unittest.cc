#include "ua/api/log_impl/log_component/web_tracking.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"
#include "test/support/log_service_standin.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

class WebTrackingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
  void SetUp() override {
    SetWebTrackingEndpointHost(standin_.endpoint());
    ForgetReportedSendErrorsForTesting();
  }
  std::string Path(size_t n) { return standin_.Tracks()[n]["path"].asString(); }

  kiv_test::LogServiceStandin standin_{"id", "secret"};
};

TEST_F(WebTrackingTest, UploadAttemptArrivesWithItsExactUrl) {
  reportUploadAttempt("s 1", "a/b", 2);
  ASSERT_TRUE(standin_.WaitForTracks(1));
  Json::Value track = standin_.Tracks()[0];
  EXPECT_EQ(track["path"].asString(),
            "/logstores/client/track?APIVersion=0.6.0&apid=a%2Fb&evetid=70018"
            "&reqtm=2&sesid=s%201&osn=");
  EXPECT_EQ(track["host"].asString(), "kivrtc." + standin_.endpoint());
  EXPECT_EQ(track["content_type"].asString(),
            "application/json;charset=UTF-8");
}

TEST_F(WebTrackingTest, EventsCarryTheirKeysInByteOrder) {
  reportUploadFailure(403, "put object failed", "req 9", "/l/x.zip",
                      "client/20240507/app/s.zip", "s", "http://oss.local",
                      "key-id");
  reportUploadError(10, "no file", "s", "app");
  ASSERT_TRUE(standin_.WaitForTracks(2));
  EXPECT_EQ(Path(0),
            "/logstores/client/track?APIVersion=0.6.0"
            "&atendpt=http%3A%2F%2Foss.local&atid=key-id"
            "&errmsg=put%20object%20failed&errrqeid=req%209&errtype=403"
            "&evetid=70017&sesid=s&upfile=%2Fl%2Fx.zip"
            "&uppaht=client%2F20240507%2Fapp%2Fs.zip&osn=");
  EXPECT_EQ(Path(1),
            "/logstores/client/track?APIVersion=0.6.0&apid=app"
            "&errmsg=no%20file&errtype=10&evetid=70017&sesid=s&osn=");
}

TEST_F(WebTrackingTest, SendErrorsAreReportedOncePerCode) {
  for (int code : {4, 4, 5}) reportSendError(code, "r", "m", "s", "k");
  ASSERT_TRUE(standin_.WaitForTracks(2));
  EXPECT_EQ(Path(0),
            "/logstores/client/track?APIVersion=0.6.0&atid=k&errrqeid=r"
            "&errtype=4&evetid=70016&sesid=s&osn=");
  EXPECT_NE(Path(1).find("&errtype=5&"), std::string::npos);
  reportUploadAttempt("after", "", 0);
  ASSERT_TRUE(standin_.WaitForTracks(3));
  EXPECT_EQ(standin_.Tracks().size(), 3u);
}

TEST_F(WebTrackingTest, ASilentServiceEndsTheRequestWithinItsLimit) {
  kiv_test::ScopedTempDir dir;
  SetLogComponentDataBaseForTesting(dir.path() + "/");
  ASSERT_TRUE(standin_.Command("push silent"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sendWebTracking({{"evetid", "70018"}}));
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  EXPECT_LT(seconds, 12.0);
  std::string text;
  for (const std::string& name :
       ListDirEntries(GetDataDir(), "LogComponent_", ".log")) {
    std::ifstream in(GetDataDir() + name);
    std::stringstream s;
    s << in.rdbuf();
    text += s.str();
  }
  SetLogComponentDataBaseForTesting("");
  EXPECT_NE(text.find("LogComponent: Send web tracking failed, url:http://"
                      "kivrtc." + standin_.endpoint() +
                      "/logstores/client/track?APIVersion=0.6.0&evetid=70018"
                      "&osn=, error: "),
            std::string::npos)
      << text;
  // No retry: the next request is the stand-in's next.
  EXPECT_TRUE(sendWebTracking({{"evetid", "70016"}}));
  ASSERT_TRUE(standin_.WaitForTracks(1));
  EXPECT_EQ(standin_.Tracks().size(), 1u);
}

TEST_F(WebTrackingTest, AClosedConnectionIsAFailedSend) {
  ASSERT_TRUE(standin_.Command("push closed"));
  EXPECT_FALSE(sendWebTracking({{"evetid", "70018"}}));
  ASSERT_TRUE(standin_.Command("push 503"));
  EXPECT_TRUE(sendWebTracking({{"evetid", "70018"}}));
}

}  // namespace
