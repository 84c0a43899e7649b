#include "webrtc/pc/rtpsender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/localaudiosource.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {
namespace {

const bool kRtpSenderTraceHooks = kiv_test::InstallTraceRecordingHooks();

using cricket::FakeVideoMediaChannel;
using cricket::FakeVoiceMediaChannel;
using cricket::MediaChannelFixture;
using cricket::VideoChannel;
using cricket::VoiceChannel;

class StatsRecorder : public LocalAudioTrackStats {
 public:
  void AddLocalAudioTrack(AudioTrackInterface* track, uint32_t ssrc) override {
    events.push_back("+" + track->id() + " " + std::to_string(ssrc));
  }
  void RemoveLocalAudioTrack(AudioTrackInterface* track, uint32_t ssrc) override {
    events.push_back("-" + track->id() + " " + std::to_string(ssrc));
  }
  std::vector<std::string> events;
};

class FirstPacketRecorder : public RtpSenderEventObserver {
 public:
  void OnFirstPacketSent(cricket::MediaType media_type) override {
    types.push_back(media_type);
  }
  std::vector<cricket::MediaType> types;
};

std::vector<std::string> ArgsOf(const std::vector<cricket::MediaChannelCall>& calls) {
  std::vector<std::string> args;
  for (const auto& call : calls)
    args.push_back(call.args);
  return args;
}

class AudioRtpSenderTest : public ::testing::Test {
 protected:
  AudioRtpSenderTest() {
    cricket::AudioOptions options;
    options.echo_cancellation = true;
    track_ = AudioTrack::Create(kQuorixAudioTrackId,
                                LocalAudioSource::Create(&options).get());
  }
  // The channel's SetAudioSend calls since the last look.
  std::vector<std::string> TakeSends() {
    std::vector<std::string> sends =
        ArgsOf(f_.media_->CallsNamed("SetAudioSend"));
    f_.media_->ClearCalls();
    return sends;
  }

  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> f_;
  StatsRecorder stats_;
  rtc::scoped_refptr<AudioTrack> track_;
};

const char kEnabledSend[] = "AudioOptions {aec: true, }";
const char kCleared[] = "AudioOptions {}";

TEST_F(AudioRtpSenderTest, SendsOnlyWithTrackAndSsrcUntilStopped) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      f_.channel_.get(), &stats_));
  EXPECT_EQ(36u, sender->id().size());  // a UUID
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  rtc::scoped_refptr<VideoTrack> video = VideoTrack::Create(
      "v", new rtc::RefCountedObject<VideoTrackSource>(nullptr, false), nullptr);
  struct Step {
    const char* name;
    std::function<bool(AudioRtpSender*)> action;
    std::vector<std::string> sends;
    std::vector<std::string> stats;
  };
  AudioTrack* track = track_.get();
  const std::string send5 = std::string("5 1 ") + kEnabledSend + " source";
  const std::string clear5 = std::string("5 0 ") + kCleared;
  const std::string send6 = std::string("6 1 ") + kEnabledSend + " source";
  const std::string clear6 = std::string("6 0 ") + kCleared;
  const Step steps[] = {
      {"track, no ssrc", [track](AudioRtpSender* s) { return s->SetTrack(track); }, {}, {}},
      {"ssrc", [](AudioRtpSender* s) { s->SetSsrc(5); return true; }, {send5}, {"+quorix_audio 5"}},
      {"same ssrc", [](AudioRtpSender* s) { s->SetSsrc(5); return true; }, {}, {}},
      {"ssrc 0", [](AudioRtpSender* s) { s->SetSsrc(0); return true; }, {clear5}, {"-quorix_audio 5"}},
      {"ssrc again", [](AudioRtpSender* s) { s->SetSsrc(6); return true; }, {send6}, {"+quorix_audio 6"}},
      {"video track", [&video](AudioRtpSender* s) { return !s->SetTrack(video.get()); }, {}, {}},
      {"no track", [](AudioRtpSender* s) { return s->SetTrack(nullptr); }, {clear6}, {"-quorix_audio 6"}},
      {"track back", [track](AudioRtpSender* s) { return s->SetTrack(track); }, {send6}, {"+quorix_audio 6"}},
      {"stop", [](AudioRtpSender* s) { s->Stop(); return true; }, {clear6}, {"-quorix_audio 6"}},
      {"stopped ssrc", [](AudioRtpSender* s) { s->SetSsrc(7); return s->ssrc() == 6; }, {}, {}},
      {"stopped track", [track](AudioRtpSender* s) { return !s->SetTrack(track); }, {}, {}},
      {"stopped parameters", [](AudioRtpSender* s) { return !s->SetParameters(RtpParameters()); }, {}, {}},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(step.action(sender.get())) << step.name;
    EXPECT_EQ(step.sends, TakeSends()) << step.name;
    EXPECT_EQ(step.stats, stats_.events) << step.name;
    stats_.events.clear();
  }
  EXPECT_EQ(1, log.CountExact("SetTrack called on audio RtpSender with video track."));
  EXPECT_EQ(1, log.CountExact("SetTrack can't be called on a stopped RtpSender."));
  // Stopped: the default record, not the channel's.
  f_.media_->send_rtp_parameters.mid = "from channel";
  EXPECT_EQ("", sender->GetParameters().mid);
}

// Each operation is one begin and one end event, the refused ones too.
std::vector<std::string> ScopesOf(const std::string& sender,
                                  const std::vector<std::string>& operations) {
  std::vector<std::string> texts;
  for (const std::string& operation : operations) {
    texts.push_back("B webrtc " + sender + "::" + operation);
    texts.push_back("E webrtc " + sender + "::" + operation);
  }
  return texts;
}

TEST_F(AudioRtpSenderTest, EveryOperationIsATraceScope) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      f_.channel_.get(), &stats_));
  kiv_test::RecordedTraceEvents events;
  sender->SetTrack(track_.get());
  sender->SetSsrc(5);
  sender->SetParameters(RtpParameters());
  track_->set_enabled(false);
  sender->Stop();
  sender->SetTrack(track_.get());
  EXPECT_EQ(ScopesOf("AudioRtpSender",
                     {"SetTrack", "SetSsrc", "SetParameters", "OnChanged", "Stop", "SetTrack"}),
            events.TextsNamed("RtpSender::"));
}

TEST_F(AudioRtpSenderTest, WritesTheEnableStateOnEveryNotification) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      track_.get(), kQuorixStreamLabel, f_.channel_.get(), &stats_));
  EXPECT_EQ(std::vector<std::string>{kQuorixStreamLabel}, sender->stream_ids());
  sender->SetSsrc(5);
  TakeSends();

  track_->set_enabled(false);
  EXPECT_EQ("false", StatusStore::Instance()->GetString(true, StatusStore::kAudioEnable, ""));
  // Disabled: no options from the source.
  EXPECT_EQ(std::vector<std::string>{std::string("5 0 ") + kCleared + " source"},
            TakeSends());
  // A notification that changes nothing writes again, without the channel.
  StatusStore::Instance()->SetBool(true, StatusStore::kAudioEnable, true);
  sender->OnChanged();
  EXPECT_EQ("false", StatusStore::Instance()->GetString(true, StatusStore::kAudioEnable, ""));
  EXPECT_TRUE(TakeSends().empty());
  track_->set_enabled(true);
  EXPECT_EQ("true", StatusStore::Instance()->GetString(true, StatusStore::kAudioEnable, ""));
  EXPECT_EQ(std::vector<std::string>{std::string("5 1 ") + kEnabledSend + " source"},
            TakeSends());

  // A refused send is logged with the SSRC; the state stays.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  f_.media_->Refuse("SetAudioSend");
  sender->SetSsrc(8);
  EXPECT_EQ(1, log.CountExact("ClearAudioSend: ssrc is incorrect: 5"));
  EXPECT_EQ(1, log.CountExact("SetAudioSend: ssrc is incorrect: 8"));
  EXPECT_EQ(8u, sender->ssrc());
}

TEST_F(AudioRtpSenderTest, FirstPacketReachesLateObserversAndOnlyItsSsrc) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      track_.get(), f_.channel_.get(), &stats_));
  EXPECT_EQ(kQuorixAudioTrackId, sender->id());
  sender->SetSsrc(5);
  f_.channel_->SignalFirstPacketSent(f_.channel_.get(), 9);
  FirstPacketRecorder observer;
  sender->SetObserver(&observer);
  EXPECT_TRUE(observer.types.empty());
  f_.channel_->SignalFirstPacketSent(f_.channel_.get(), 5);
  EXPECT_EQ(std::vector<cricket::MediaType>{cricket::MEDIA_TYPE_AUDIO}, observer.types);

  FirstPacketRecorder late;
  sender->SetObserver(&late);
  EXPECT_EQ(1u, late.types.size());
  // No observer forgets the packet: a new one waits for the next.
  sender->SetObserver(nullptr);
  sender->SetObserver(&late);
  EXPECT_EQ(1u, late.types.size());
}

// An observer may hold a sender past its connection: once stopped, the sender
// has let go of its channel, so detaching the observer after the channel is
// gone touches nothing freed.
TEST_F(AudioRtpSenderTest, ANewSenderOnAStoppedOnesSsrcHearsItsFirstPacket) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      track_.get(), f_.channel_.get(), &stats_));
  sender->SetSsrc(5);
  f_.channel_->sent_packet_tracker()->Record(5);  // its first packet went out
  sender->Stop();
  sender = nullptr;
  // A sender made again for the track gets the same SSRC from the local
  // description: its first packet must be reported again.
  EXPECT_TRUE(f_.channel_->sent_packet_tracker()->IsFirstPacket(5));
}

TEST_F(AudioRtpSenderTest, AStoppedSenderOutlivesItsChannel) {
  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      track_.get(), f_.channel_.get(), &stats_));
  sender->SetSsrc(5);
  FirstPacketRecorder observer;
  sender->SetObserver(&observer);
  sender->Stop();
  f_.channel_->SignalFirstPacketSent(f_.channel_.get(), 5);
  EXPECT_TRUE(observer.types.empty()) << "a stopped sender no longer hears its channel";
  f_.threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { f_.channel_.reset(); });
  sender->SetObserver(nullptr);
  EXPECT_TRUE(observer.types.empty());
}

TEST_F(AudioRtpSenderTest, DtmfNeedsChannelAndSsrc) {
  f_.channel_->Enable(true);
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  rtc::scoped_refptr<AudioRtpSender> no_channel(
      new rtc::RefCountedObject<AudioRtpSender>(track_.get(), nullptr, nullptr));
  EXPECT_FALSE(no_channel->CanInsertDtmf());
  EXPECT_EQ(1, log.CountExact("CanInsertDtmf: No audio channel exists."));
  no_channel->SetSsrc(5);
  EXPECT_EQ(1, log.CountExact("SetAudioSend: No audio channel exists."));

  rtc::scoped_refptr<AudioRtpSender> sender(new rtc::RefCountedObject<AudioRtpSender>(
      track_.get(), f_.channel_.get(), nullptr));
  EXPECT_FALSE(sender->InsertDtmf(1, 100));
  EXPECT_EQ(1, log.CountExact("CanInsertDtmf: Sender does not have SSRC."));
  sender->SetSsrc(5);
  EXPECT_TRUE(sender->CanInsertDtmf());
  EXPECT_TRUE(sender->InsertDtmf(12, 100));
  EXPECT_EQ("5 12 100", f_.media_->LastArgs("InsertDtmf"));
  f_.media_->Refuse("InsertDtmf");
  EXPECT_FALSE(sender->InsertDtmf(1, 100));
  EXPECT_EQ(1, log.CountExact("Failed to insert DTMF to channel."));
  ASSERT_TRUE(sender->GetDtmfSender());
  EXPECT_EQ(track_.get(), sender->GetDtmfSender()->track());
}

TEST(AudioSendSinkAdapterTest, PassesPcmToTheCurrentSinkAndClosesIt) {
  struct Sink : cricket::AudioSource::Sink {
    void OnData(const void* /* data */, int bits, int rate, size_t channels,
                size_t frames) override {
      calls.push_back(std::to_string(bits) + " " + std::to_string(rate) + " " +
                      std::to_string(channels) + " " + std::to_string(frames));
    }
    void OnClose() override { ++closes; }
    std::vector<std::string> calls;
    int closes = 0;
  } sink;
  auto adapter = std::make_unique<AudioSendSinkAdapter>();
  int16_t pcm[960] = {};
  adapter->OnData(pcm, 16, 48000, 2, 480);  // no sink yet: dropped
  adapter->SetSink(&sink);
  adapter->OnData(pcm, 16, 48000, 2, 480);
  adapter.reset();
  EXPECT_EQ(std::vector<std::string>{"16 48000 2 480"}, sink.calls);
  EXPECT_EQ(1, sink.closes);
}

class VideoRtpSenderTest : public ::testing::Test {
 protected:
  VideoRtpSenderTest()
      : source_(new rtc::RefCountedObject<VideoTrackSource>(nullptr, false)),
        track_(VideoTrack::Create(kQuorixCameraTrackId, source_.get(), nullptr)) {}

  MediaChannelFixture<VideoChannel, FakeVideoMediaChannel> f_;
  rtc::scoped_refptr<VideoTrackSource> source_;
  rtc::scoped_refptr<VideoTrack> track_;
};

TEST_F(VideoRtpSenderTest, SendsOnTrackChangesAndHearsFirstPacketsAfterSetChannel) {
  rtc::scoped_refptr<VideoRtpSender> sender(new rtc::RefCountedObject<VideoRtpSender>(
      track_.get(), f_.channel_.get()));
  sender->SetSsrc(7);
  EXPECT_EQ("7 1 options source", f_.media_->LastArgs("SetVideoSend"));
  f_.media_->ClearCalls();
  track_->set_content_hint(VideoTrackInterface::ContentHint::kDetailed);
  track_->set_enabled(false);
  EXPECT_EQ((std::vector<std::string>{"7 1 options source", "7 0 options source"}),
            ArgsOf(f_.media_->CallsNamed("SetVideoSend")));

  // Made with the channel, the sender is not yet listening to it.
  FirstPacketRecorder observer;
  sender->SetObserver(&observer);
  f_.channel_->SignalFirstPacketSent(f_.channel_.get(), 7);
  EXPECT_TRUE(observer.types.empty());
  sender->SetChannel(f_.channel_.get());
  f_.channel_->SignalFirstPacketSent(f_.channel_.get(), 7);
  EXPECT_EQ(std::vector<cricket::MediaType>{cricket::MEDIA_TYPE_VIDEO}, observer.types);

  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_FALSE(sender->GetDtmfSender());
  EXPECT_EQ(1, log.CountExact("Tried to get DTMF sender from video sender."));
  sender->SetChannel(nullptr);
  sender->SetSsrc(0);
  EXPECT_EQ(1, log.CountExact("SetVideoSend: No video channel exists."));
  EXPECT_TRUE(sender->SetTrack(nullptr));
}

TEST_F(VideoRtpSenderTest, EveryOperationIsATraceScope) {
  rtc::scoped_refptr<VideoRtpSender> sender(new rtc::RefCountedObject<VideoRtpSender>(
      f_.channel_.get()));
  kiv_test::RecordedTraceEvents events;
  sender->SetTrack(track_.get());
  sender->SetSsrc(7);
  sender->SetParameters(RtpParameters());
  track_->set_enabled(false);
  sender->Stop();
  EXPECT_EQ(ScopesOf("VideoRtpSender", {"SetTrack", "SetSsrc", "SetParameters", "OnChanged", "Stop"}),
            events.TextsNamed("RtpSender::"));
}

}  // namespace
}  // namespace webrtc
