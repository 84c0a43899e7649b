#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "test/support/recorded_lines.h"
#include "test/support/scoped_temp_dir.h"

namespace {

// The release calls of one carrier, with the thread each came on.
class ReleaseRecorder {
 public:
  LinuxVyraCarrier::ReleaseCallback Callback() {
    return [this](int reason) {
      char name[16] = {0};
      prctl(PR_GET_NAME, name, 0, 0, 0);
      calls_.Add({reason, name});
    };
  }

  // The calls once `count` came (or after a time-out, whatever came).
  std::vector<std::pair<int, std::string>> WaitFor(size_t count) {
    calls_.WaitForSize(count, std::chrono::seconds(3));
    return calls_.All();
  }

 private:
  kiv_test::Recorded<std::pair<int, std::string>> calls_;
};

using Calls = std::vector<std::pair<int, std::string>>;

// The slots are driven directly, as the IPC network thread would; no server
// is started.
class LinuxVyraCarrierReleaseTest : public ::testing::Test {
 protected:
  LinuxVyraCarrierReleaseTest() : carrier_(recorder_.Callback(), dir_.path(), false) {}

  kiv_test::ScopedTempDir dir_;
  ReleaseRecorder recorder_;
  LinuxVyraCarrier carrier_;
};

TEST_F(LinuxVyraCarrierReleaseTest, DisconnectReleasesOnceWithZero) {
  carrier_.OnDisconnect();
  carrier_.OnDisconnect();
  carrier_.OnTimeOut();  // a marker: handled after both disconnects
  EXPECT_EQ((Calls{{0, "LinuxEngineHand"}, {-1, "LinuxEngineHand"}}), recorder_.WaitFor(2));
}

TEST_F(LinuxVyraCarrierReleaseTest, TimeOutThenDisconnectReleaseWithMinusOneThenZero) {
  carrier_.OnTimeOut();
  carrier_.OnDisconnect();
  EXPECT_EQ((Calls{{-1, "LinuxEngineHand"}, {0, "LinuxEngineHand"}}), recorder_.WaitFor(2));
}

TEST_F(LinuxVyraCarrierReleaseTest, EachErrorReleasesWithItsCode) {
  carrier_.OnError(-104);
  carrier_.OnError(32);
  EXPECT_EQ((Calls{{-104, "LinuxEngineHand"}, {32, "LinuxEngineHand"}}),
            recorder_.WaitFor(2));
}

TEST(LinuxVyraCarrierTest, LogRootJoinsThePathAsGiven) {
  kiv_test::ScopedTempDir dir;
  // The doubled slash stays: the path and the sub-directory are joined as
  // they are.
  LinuxVyraCarrier carrier(nullptr, dir.path() + "/", false);
  carrier.OnDisconnect();  // no callback: nothing to call
  EXPECT_EQ(0, access((dir.path() + "//Kiv_RTC_Log_Client/").c_str(), W_OK));
}

}  // namespace
