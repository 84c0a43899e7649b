#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"

#include <json/json.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/linux_api/linux_engine/agent_command_sender.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"

namespace {

struct SentCommand {
  uint16_t cmd;
  Json::Value body;
};

class RecordingSender : public AgentCommandSender {
 public:
  int32_t SendJsonMessage(uint16_t cmd, const std::string& json) override {
    Json::Value body;
    ParseAgentBody(reinterpret_cast<const uint8_t*>(json.data()),
                   static_cast<uint32_t>(json.size()), &body);
    sent.push_back({cmd, body});
    return result;
  }
  std::vector<SentCommand> sent;
  int32_t result = 0;  // What every send answers.
};

// A command the engine could not send (connection lost, body too large)
// is answered with the engine's code, never with 0.
TEST(KivRTCMediaPlayer, CommandsAnswerTheCodeOfARefusedSend) {
  for (const int32_t refusal : {KIV_RTC_ERR_NOT_SENT, KIV_RTC_ERR_TOO_LARGE}) {
    SCOPED_TRACE(refusal);
    RecordingSender sender;
    sender.result = refusal;
    KivRTCMediaPlayerImpl player(&sender);
    player.UpdateState(3);  // Prepared: every command is sent.
    EXPECT_EQ(refusal, player.LoadResource("/tmp/a.mp4"));
    EXPECT_EQ(refusal, player.Start());
    EXPECT_EQ(refusal, player.Stop());
    EXPECT_EQ(refusal, player.Pause());
    EXPECT_EQ(refusal, player.Resume());
    EXPECT_EQ(refusal, player.SeekTo(1));
    EXPECT_EQ(refusal, player.SetVolume(5));
    EXPECT_EQ(refusal, player.SetVideoSource(true, 0, 2));
    EXPECT_EQ(refusal, player.EnableAudioSource(true));
    EXPECT_EQ(9u, sender.sent.size());
  }
}

class RecordingPlayerObserver : public KivRTCMediaPlayerEventHandler {
 public:
  void OnStateChange(KivRTCMediaPlayer*, int32_t state) override { states.push_back(state); }
  void OnPlayingProgress(KivRTCMediaPlayer*, uint64_t p) override { progress.push_back(p); }
  std::vector<int32_t> states;
  std::vector<uint64_t> progress;
};

TEST(KivRTCMediaPlayer, StateDecidesWhichCommandsAreSent) {
  // state, then whether Start, Stop and SeekTo are sent.
  struct Case {
    int32_t state;
    bool start, stop, seek;
  } cases[] = {
      {0, false, false, false}, {2, false, true, false}, {3, true, true, true},
      {4, false, true, true},   {5, false, true, true},  {6, true, true, true},
      {7, true, false, false},  {8, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    RecordingSender sender;
    KivRTCMediaPlayerImpl player(&sender);
    player.UpdateState(c.state);
    EXPECT_EQ(c.start ? 0 : -1, player.Start());
    EXPECT_EQ(c.stop ? 0 : -1, player.Stop());
    EXPECT_EQ(c.seek ? 0 : -1, player.SeekTo(42));
    EXPECT_EQ(0, player.Pause());
    EXPECT_EQ(0, player.Resume());
    std::vector<uint16_t> expected;
    if (c.start) expected.push_back(30);
    if (c.stop) expected.push_back(31);
    if (c.seek) expected.push_back(34);
    expected.push_back(32);
    expected.push_back(33);
    std::vector<uint16_t> sent;
    for (const SentCommand& s : sender.sent) {
      sent.push_back(s.cmd);
      EXPECT_EQ(player.GetIndex(), s.body["index"].asInt());
    }
    EXPECT_EQ(expected, sent);
  }
}

TEST(KivRTCMediaPlayer, FreshPlayerRefusesStartWithItsState) {
  kiv_test::CapturingLogSink log;
  RecordingSender sender;
  KivRTCMediaPlayerImpl player(&sender);
  EXPECT_EQ(100, player.GetVolume());
  EXPECT_EQ(0, player.GetState());
  EXPECT_EQ(-1, player.Start());
  EXPECT_EQ(1, log.CountExact(" Start error with invalid state: 0"));
  EXPECT_EQ(-1, player.LoadResource(nullptr));
  EXPECT_TRUE(sender.sent.empty());
}

TEST(KivRTCMediaPlayer, BodiesCarryTheirValues) {
  RecordingSender sender;
  KivRTCMediaPlayerImpl player(&sender);
  player.UpdateState(3);
  player.LoadResource("/media/a.mp4");
  player.SeekTo(90000);
  player.SetVolume(150);
  player.SetVideoSource(true, 1, 2);
  player.EnableAudioSource(false);
  ASSERT_EQ(5u, sender.sent.size());
  EXPECT_EQ(AGENT_CMD_MEDIA_PLAYER_LOAD_RES, sender.sent[0].cmd);
  EXPECT_EQ("/media/a.mp4", sender.sent[0].body["mediaPlayerLoadRes"].asString());
  EXPECT_EQ(AGENT_CMD_MEDIA_PLAYER_SEEK, sender.sent[1].cmd);
  EXPECT_EQ(90000u, sender.sent[1].body["position"].asUInt64());
  EXPECT_EQ(AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, sender.sent[2].cmd);
  EXPECT_EQ(150, sender.sent[2].body["mediaPlayerSetVolume"].asInt());
  EXPECT_EQ(150, player.GetVolume());
  EXPECT_EQ(AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE, sender.sent[3].cmd);
  EXPECT_TRUE(sender.sent[3].body["mediaPlayerEnableVideoSource"].asBool());
  EXPECT_EQ(1, sender.sent[3].body["mediaPlayerVideoSourceType"].asInt());
  EXPECT_EQ(AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE, sender.sent[4].cmd);
  EXPECT_FALSE(sender.sent[4].body["mediaPlayerEnableAudioSource"].asBool());
}

TEST(KivRTCMediaPlayer, LoadResourceLogsTheUrlMaskedAndSendsItWhole) {
  kiv_test::CapturingLogSink log;
  RecordingSender sender;
  KivRTCMediaPlayerImpl player(&sender);
  const std::string url = "https://viewer:pa55@cdn.example/live.flv?token=t0k3n";
  EXPECT_EQ(0, player.LoadResource(url.c_str()));
  ASSERT_EQ(1u, sender.sent.size());
  EXPECT_EQ(url, sender.sent[0].body["mediaPlayerLoadRes"].asString());
  EXPECT_EQ(1, log.CountExact("LoadResource : https://******@cdn.example/live.flv?token=******"));
  EXPECT_EQ(0, log.Count("pa55"));
  EXPECT_EQ(0, log.Count("t0k3n"));
}

TEST(KivRTCMediaPlayer, NotificationsUpdateMirrorAndObserver) {
  RecordingSender sender;
  RecordingPlayerObserver observer;
  KivRTCMediaPlayerImpl player(&sender);
  player.UpdateDuration(90000);  // before a handler: stored, nobody called
  player.SetEventHandler(&observer);
  player.UpdateState(4);
  player.UpdateProgress(1234);
  EXPECT_EQ(90000u, player.GetDuration());
  EXPECT_EQ(1234u, player.GetCurrentPosition());
  EXPECT_EQ(std::vector<int32_t>{4}, observer.states);
  EXPECT_EQ(std::vector<uint64_t>{1234}, observer.progress);
}

TEST(KivRTCMediaPlayer, IndicesAreNeverReused) {
  RecordingSender sender;
  int first;
  {
    KivRTCMediaPlayerImpl a(&sender);
    first = a.GetIndex();
  }
  KivRTCMediaPlayerImpl b(&sender);
  EXPECT_EQ(first + 1, b.GetIndex());
}

}  // namespace
