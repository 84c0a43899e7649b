#include "ua/api/sdk_impl/modules/sdk_status.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/status_store.h"

namespace {

// A status notification as the provider hands it over: an array of entries.
class Notice {
 public:
  Notice(std::initializer_list<std::pair<std::string, std::string>> entries) {
    for (const auto& entry : entries) {
      ParticipantStatusInfo info;
      info.status = entry.first;
      info.user_id = entry.second;
      infos_.push_back(info);
    }
    for (ParticipantStatusInfo& info : infos_) pointers_.push_back(&info);
  }
  ParticipantStatusInfo* const* entries() const { return pointers_.data(); }
  uint64_t count() const { return pointers_.size(); }

 private:
  std::vector<ParticipantStatusInfo> infos_;
  std::vector<ParticipantStatusInfo*> pointers_;
};

class SdkStatusTest : public ::testing::Test {
 protected:
  int Update(const Notice& notice, std::vector<UserStatusInfo>* reported) {
    return status_.UpdateStatus(notice.entries(), notice.count(), reported);
  }

  void SetUp() override { StatusStore::Instance()->Clear(); }
  void TearDown() override { StatusStore::Instance()->Clear(); }

  SdkStatus status_;
};

TEST_F(SdkStatusTest, ReadsFlagsAndQualitiesFromText) {
  struct Case {
    std::string text;
    int result;
    bool mic_open, mic_interrupted, camera_open, audio_disabled, video_disabled, background;
    int32_t up, down;
  } cases[] = {
      {"0000000000003205", 0, true, false, true, false, false, false, 3, 2},
      {"000000000000003f", 0, true, true, true, true, true, true, 0, 0},
      {"", 0, false, false, false, false, false, false, 0, 0},
      {"00000000000032051", -1, false, false, false, false, false, false, 0, 0},
      // 32 characters: only the last 16 count.
      {"FFFFFFFFFFFFFFFF0000000000001411", 0, true, false, false, false, true, false, 1, 4},
  };
  for (const Case& c : cases) {
    UserStatusFlags flags;
    EXPECT_EQ(c.result, SdkStatus::ConvertStringToState(c.text, &flags)) << c.text;
    EXPECT_EQ(c.mic_open, flags.mic_open) << c.text;
    EXPECT_EQ(c.mic_interrupted, flags.mic_interrupted) << c.text;
    EXPECT_EQ(c.camera_open, flags.camera_open) << c.text;
    EXPECT_EQ(c.audio_disabled, flags.audio_disabled) << c.text;
    EXPECT_EQ(c.video_disabled, flags.video_disabled) << c.text;
    EXPECT_EQ(c.background, flags.in_background) << c.text;
    const NetworkQualityInfo quality = SdkStatus::ParseStatusHex(c.text);
    EXPECT_EQ(c.up, quality.upQuality) << c.text;
    EXPECT_EQ(c.down, quality.downQuality) << c.text;
    EXPECT_EQ("", quality.user_id);
  }
}

TEST_F(SdkStatusTest, EncodesFlagsAndQualities) {
  UserStatusFlags flags;
  flags.mic_open = true;
  flags.video_disabled = true;
  EXPECT_EQ("0000000000001411", SdkStatus::ConvertStateToString(flags, 1, 4));
  EXPECT_EQ("0000000000000000", SdkStatus::ConvertStateToString(UserStatusFlags(), 0, 0));
  EXPECT_EQ("000000000000553F",
            SdkStatus::ConvertStateToString({true, true, true, true, true, true}, 5, 5));
}

TEST_F(SdkStatusTest, ReportsNewAndChangedUsersOnly) {
  std::vector<UserStatusInfo> reported;
  const Notice notice = {{"0000000000000001", "bob"}, {"0000000000000004", "amy"}};
  EXPECT_EQ(0, Update(notice, &reported));
  ASSERT_EQ(2u, reported.size());
  EXPECT_EQ("bob", reported[0].user_id);
  EXPECT_TRUE(reported[0].mic_open);
  EXPECT_TRUE(reported[1].camera_open);

  reported.clear();
  EXPECT_EQ(-1, Update(notice, &reported));
  EXPECT_TRUE(reported.empty());

  // Case counts: "a" and "A" are different texts.
  EXPECT_EQ(0, Update({{"000000000000000a", "bob"}}, &reported));
  EXPECT_EQ(0, Update({{"000000000000000A", "bob"}}, &reported));
  EXPECT_EQ(2u, reported.size());
  EXPECT_EQ(-1, status_.UpdateStatus(nullptr, 0, &reported));

  const std::vector<UserStatusInfo> all = status_.GetStatus();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ("amy", all[0].user_id);
  EXPECT_EQ("bob", all[1].user_id);
  EXPECT_TRUE(all[1].mic_interrupted && all[1].audio_disabled);
}

TEST_F(SdkStatusTest, LocalUserIsReportedEveryTime) {
  ASSERT_EQ(0, status_.UpdateLocalUserid("me"));
  std::vector<UserStatusInfo> reported;
  EXPECT_EQ(0, Update({{"0000000000000001", "me"}}, &reported));
  EXPECT_EQ(0, Update({{"0000000000000001", "me"}}, &reported));
  EXPECT_EQ(2u, reported.size());
  EXPECT_TRUE(status_.GetLocalStatus().mic_open);
}

TEST_F(SdkStatusTest, UnreadableTextIsStoredAndReadsAllFalse) {
  std::vector<UserStatusInfo> reported;
  EXPECT_EQ(0, Update({{"00000000000000011", "bob"}}, &reported));
  ASSERT_EQ(1u, reported.size());
  EXPECT_FALSE(reported[0].mic_open);
  const std::vector<UserStatusInfo> all = status_.GetStatus();
  ASSERT_EQ(1u, all.size());
  EXPECT_FALSE(all[0].mic_open);
  // Stored as received: the same text again is no change.
  EXPECT_EQ(-1, Update({{"00000000000000011", "bob"}}, &reported));
}

TEST_F(SdkStatusTest, LocalUserIdIsTakenOncePerParticipation) {
  EXPECT_EQ(0, status_.UpdateLocalUserid("first"));
  EXPECT_EQ(-1, status_.UpdateLocalUserid("second"));
  EXPECT_EQ("first", status_.GetLocalUserid());
  status_.Reset();
  EXPECT_EQ("", status_.GetLocalUserid());
  EXPECT_TRUE(status_.GetStatus().empty());
  EXPECT_EQ(0, status_.UpdateLocalUserid("second"));
}

TEST_F(SdkStatusTest, LocalChangeCheck) {
  kiv_test::CapturingLogSink log;
  status_.UpdateLocalUserid("me");
  NetworkQualityInfo local;
  local.user_id = "me";
  local.upQuality = 2;
  local.downQuality = 1;
  // Nothing stored for the local user: every check reports a change.
  EXPECT_TRUE(status_.CheckLocalStatusChange(local));
  EXPECT_TRUE(status_.CheckLocalStatusChange(local));
  EXPECT_EQ("0000000000002100", status_.GetLocalStatusString());
  EXPECT_TRUE(status_.GetStatus().empty());

  std::vector<UserStatusInfo> reported;
  Update({{"0000000000000000", "me"}}, &reported);
  StatusStore::Instance()->SetBool(true, StatusStore::kMicOpen, true);
  StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, false);
  EXPECT_TRUE(status_.CheckLocalStatusChange(local));
  EXPECT_EQ("0000000000002111", status_.GetLocalStatusString());
  EXPECT_FALSE(status_.CheckLocalStatusChange(local));
  local.downQuality = 3;
  EXPECT_TRUE(status_.CheckLocalStatusChange(local));
  EXPECT_EQ("0000000000002311", status_.GetLocalStatusString());
  EXPECT_TRUE(log.Contains("CheckLocalStatusChange---End. ret=1,status_new=0000000000002311"
                           ",local_user_id_=me"));
}

}  // namespace
