// A whole participation at the room server with its object-storage
// credentials pointing at the object-storage stand-in: when the service
// ends, its session's log lands zipped in the store under the session's
// key and stays beside it named ".upload"; the library's log, without a
// session, is set aside as ".nosession" by the next writer.
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/faults/room_participant.h"
#include "test/support/brix_standin_process.h"
#include "test/support/files_below.h"
#include "test/support/log_service_standin.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"

namespace {

using kiv_test::BrixStandinProcess;
using kiv_test::RoomParticipant;
using kiv_test::RoomServerProcess;

constexpr char kBucket[] = "kiv-test";

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(SessionLogUploadTest, ServiceSessionLogLandsZippedInTheStore) {
  BrixStandinProcess brix;
  ASSERT_GT(brix.port(), 0);
  // The upload reports of both processes go to a stand-in, not to the
  // deployment's host.
  kiv_test::LogServiceStandin reports{"id", "secret"};
  setenv("KIV_RTC_WEB_TRACKING_ENDPOINT", reports.endpoint().c_str(), 1);
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.Configure(std::string(R"({"brix": {"access_key_id": ")") +
                             BrixStandinProcess::kKeyId + R"(", "access_key_secret": ")" +
                             BrixStandinProcess::kSecret + R"(", "security_token": ")" +
                             BrixStandinProcess::kToken + R"(", "region_endpoint": ")" +
                             brix.endpoint() + R"(", "bucket_name": ")" + kBucket + R"("}})"));

  RoomParticipant alice(room, "alice");
  ASSERT_TRUE(alice.ok());
  ASSERT_EQ(alice.Join(), 0);
  ASSERT_TRUE(alice.observer().WaitFor("join:0", 15000));
  room.WaitForRequests("stsupdate", 2);
  ASSERT_EQ(alice.engine()->LeaveChannel(), 0);
  ASSERT_TRUE(alice.observer().WaitFor("leave:0", 15000));
  ASSERT_TRUE(alice.ReleaseAndCheckServiceGone());
  unsetenv("KIV_RTC_WEB_TRACKING_ENDPOINT");

  // The session's archive, put once under "client/<date>/<app>/<sid>.zip".
  std::string resource;
  for (const BrixStandinProcess::Request& request : brix.Journal()) {
    if (request.method == "PUT" && request.status == 200) resource = request.resource;
  }
  const std::string prefix = std::string("/") + kBucket + "/client/";
  ASSERT_EQ(resource.find(prefix), 0u) << resource;
  const std::string key = resource.substr(prefix.size());  // <date>/fault-app/<sid>.zip
  ASSERT_GT(key.size(), 9u);
  EXPECT_EQ(key.find_first_not_of("0123456789"), 8u) << key;
  EXPECT_EQ(key.compare(8, 11, "/fault-app/"), 0) << key;
  const std::string session = key.substr(19, key.size() - 19 - 4);

  const std::string service_logs = alice.log_path() + "/Kiv_RTC_Log_Client/";
  std::string uploaded;
  for (const std::string& name : kiv_test::NamesIn(service_logs)) {
    if (name.find("VideoConf_") == 0 && EndsWith(name, "_" + session + ".upload")) uploaded = name;
  }
  ASSERT_FALSE(uploaded.empty()) << ::testing::PrintToString(kiv_test::NamesIn(service_logs));
  const std::string text = kiv_test::ScopedTempDir::ReadFile(service_logs + uploaded);
  EXPECT_NE(text.find("Kiv_Log_Impl::SetUploadSessionID sessionID = " + session), std::string::npos);
  const std::string stored = alice.log_path() + "/stored.zip";
  ASSERT_TRUE(brix.Dump(resource, stored));
  EXPECT_EQ(kiv_test::UnzippedText(stored), text);
  for (const char* secret : {BrixStandinProcess::kSecret, BrixStandinProcess::kToken}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }

  // The library's log had no session: it keeps its open name until the
  // next writer's log file manager sets it aside.
  const std::string library_logs = alice.log_path() + "/Kiv_RTC_Log_Agent";
  std::vector<std::string> left = kiv_test::NamesIn(library_logs);
  ASSERT_FALSE(left.empty());
  LogUpLoader::SetInitialRootPath(library_logs);
  LogUpLoader::Instance()->WriteLog(__FILE__, __LINE__, 3, "LinuxServerAgent", "next run");
  EXPECT_TRUE(kiv_test::PollUntil(
      [&] {
        for (const std::string& name : kiv_test::NamesIn(library_logs)) {
          if (EndsWith(name, ".nosession")) return true;
        }
        return false;
      },
      5000))
      << ::testing::PrintToString(kiv_test::NamesIn(library_logs));
  LogUpLoader::Instance()->FinishSessionLog();
}

}  // namespace
