/*
 * Exercises the audio and video RTP receivers against fake media channels, checking the calls that
 * reach the media layer and the events that come back. Each test builds a receiver on a fixture's
 * channel, drives it through its track, its source or the channel's signals, then compares
 * recorded strings. The fakes record synchronously, so most checks follow the action directly;
 * work that is posted or comes from another thread needs the test thread to pump its messages
 * first. The fixtures own the channels and outlive the receivers, which are locals of the test
 * bodies.
 */
#include "webrtc/pc/rtpreceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// The initialiser is run for its side effect: the hooks are in place before a test body in this
// file starts, so the trace test can record scopes.
const bool kRtpReceiverTraceHooks = kiv_test::InstallTraceRecordingHooks();

using cricket::FakeVideoMediaChannel;
using cricket::FakeVoiceMediaChannel;
using cricket::MediaChannelFixture;
using cricket::VideoChannel;
using cricket::VoiceChannel;

// Returns the arguments of the recorded calls to one method, oldest first, and then empties the
// whole record. Calls to other methods are dropped too, so read those before calling this.
std::vector<std::string> TakeArgs(FakeVoiceMediaChannel* media,
                                  const std::string& name) {
  std::vector<std::string> args;
  for (const auto& call : media->CallsNamed(name))
    args.push_back(call.args);
  media->ClearCalls();
  return args;
}

// Turns each receiver event into one string, so a test can compare kind, media type and SSRC at
// once. Audio prints as 0 and video as 1: an SRTP failure on video SSRC 7 becomes "srtp 1 7".
class EventRecorder : public RtpReceiverEventObserver {
 public:
  void OnFirstPacketReceived(cricket::MediaType media_type) override {
    events.push_back("first " + std::to_string(media_type));
  }
  void OnSrtpAuthenticationCheckFailed(cricket::MediaType media_type,
                                       uint32_t ssrc) override {
    events.push_back("srtp " + std::to_string(media_type) + " " +
                     std::to_string(ssrc));
  }
  std::vector<std::string> events;
};

class AudioRtpReceiverTest : public ::testing::Test {
 protected:
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> f_;
};

// Walks one receiver through a fixed series of steps whose order matters, since each expected
// volume depends on the enabled state and volume left by the steps before it.
TEST_F(AudioRtpReceiverTest, VolumeFollowsTheTrackAndTheSource) {
  rtc::scoped_refptr<AudioRtpReceiver> receiver(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, f_.channel_.get()));
  AudioTrackInterface* track = receiver->audio_track().get();
  // Taking this call also clears the volume set during construction, so the first step below
  // starts from an empty record.
  EXPECT_EQ(std::vector<std::string>{"5"}, TakeArgs(f_.media_, "SetRawAudioSink"));
  EXPECT_TRUE(f_.media_->sink());
  struct Step {
    const char* name;
    std::function<void()> action;
    std::vector<std::string> volumes;
  };
  // An empty list means that the step must not reach the channel at all. Values print with six
  // decimals, so SSRC 5 at volume 0.25 is "5 0.250000".
  const Step steps[] = {
      {"disable", [track] { track->set_enabled(false); }, {"5 0.000000"}},
      {"enable", [track] { track->set_enabled(true); }, {"5 1.000000"}},
      {"volume", [track] { track->GetSource()->SetVolume(0.25); }, {"5 0.250000"}},
      {"disable again", [track] { track->set_enabled(false); }, {"5 0.000000"}},
      // Kept while disabled, applied on enable.
      {"volume while disabled", [track] { track->GetSource()->SetVolume(0.5); }, {}},
      {"enable again", [track] { track->set_enabled(true); }, {"5 0.500000"}},
      {"stop", [&receiver] { receiver->Stop(); }, {"5 0.000000"}},
      {"second stop", [&receiver] { receiver->Stop(); }, {}},
      {"volume when stopped", [track] { track->GetSource()->SetVolume(0.7); }, {}},
  };
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(step.volumes, TakeArgs(f_.media_, "SetOutputVolume")) << step.name;
  }
  // After Stop the receiver refuses parameters, even though the channel itself still exists.
  EXPECT_FALSE(receiver->SetParameters(RtpParameters()));
}

// Covers what construction pushes to the channel, the replay of a first packet to a late observer,
// and a receiver that loses its channel and gets it back.
TEST_F(AudioRtpReceiverTest, StartsAtFullVolumeAndReportsFirstPackets) {
  // Removes what the fixture itself may have recorded, so that only the receiver's own
  // construction counts.
  f_.media_->ClearCalls();
  rtc::scoped_refptr<AudioRtpReceiver> receiver(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, f_.channel_.get()));
  EXPECT_EQ(std::vector<std::string>{"5 1.000000"},
            TakeArgs(f_.media_, "SetOutputVolume"));
  cricket::RtpSource source;
  source.source_id = 77;
  f_.media_->sources = {source};
  ASSERT_EQ(1u, receiver->GetSources().size());
  EXPECT_EQ(77u, receiver->GetSources()[0].source_id);

  // Both signals fire while no observer is set. SSRC 6 belongs to another stream; SSRC 5 is the
  // receiver's own, and is remembered until SetObserver replays it as a single "first 0".
  f_.channel_->SignalFirstPacketReceived(f_.channel_.get(), 6);
  f_.channel_->SignalFirstPacketReceived(f_.channel_.get(), 5);
  EventRecorder late;
  receiver->SetObserver(&late);
  EXPECT_EQ(std::vector<std::string>{"first 0"}, late.events);

  // Without a channel: nothing to ask, and the volume is only kept.
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  receiver->SetChannel(nullptr);
  EXPECT_TRUE(receiver->GetSources().empty());
  receiver->audio_track()->GetSource()->SetVolume(0.5);
  EXPECT_EQ(1, log.CountExact("AudioRtpReceiver::OnSetVolume: No audio channel exists."));
  receiver->SetChannel(f_.channel_.get());
  // The toggle shows that 0.5 was kept: disabling sends 0, enabling sends 0.5. The exact list also
  // proves that neither SetVolume without a channel nor SetChannel pushed a volume.
  receiver->audio_track()->set_enabled(false);
  receiver->audio_track()->set_enabled(true);
  EXPECT_EQ((std::vector<std::string>{"5 0.000000", "5 0.500000"}),
            TakeArgs(f_.media_, "SetOutputVolume"));
}

// A remote audio track's sink, counting its calls; it may remove sinks
// from the source while it is called.
class PcmSink : public AudioTrackSink {
 public:
  void OnData(const void*, int bits, int rate, size_t channels,
              size_t frames) override {
    ++calls;
    last = std::to_string(bits) + " " + std::to_string(rate) + " " +
           std::to_string(channels) + " " + std::to_string(frames);
    // The loop walks this sink's own list, not the source's, so a sink can remove itself here
    // without disturbing the loop.
    for (AudioTrackSink* sink : remove_on_data)
      source->RemoveSink(sink);
  }
  AudioSourceInterface* source = nullptr;
  std::vector<AudioTrackSink*> remove_on_data;
  int calls = 0;
  std::string last;
};

// Checks the source's walk over its sinks when one of them changes the list from inside the
// callback.
TEST_F(AudioRtpReceiverTest, RemoteSourceFeedsSinksThatMayLeaveDuringTheWalk) {
  rtc::scoped_refptr<AudioRtpReceiver> receiver(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, f_.channel_.get()));
  AudioTrackInterface* track = receiver->audio_track().get();
  PcmSink first, second, third;
  first.source = second.source = third.source = track->GetSource();
  // The first removes itself and the second from inside its OnData.
  first.remove_on_data = {&first, &second};
  track->AddSink(&first);
  track->AddSink(&second);
  track->AddSink(&third);
  track->AddSink(&third);

  // 480 frames of two interleaved channels make 960 samples; at 48000 Hz that is 10 ms of audio.
  int16_t pcm[480 * 2] = {};
  f_.media_->sink()->OnData(pcm, 480, 48000, 2, 0);
  // The first sink is called once and takes the second out before its turn, which therefore sees
  // nothing. The third was added twice, so one delivery calls it twice.
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(0, second.calls);
  EXPECT_EQ(2, third.calls);
  EXPECT_EQ("16 48000 2 480", third.last);
  // A sink added twice leaves with one removal.
  track->RemoveSink(&third);
  // The count stays at 2, because the single removal dropped both registrations.
  f_.media_->sink()->OnData(pcm, 480, 48000, 2, 0);
  EXPECT_EQ(2, third.calls);
}

// The end of the source is posted, not applied at once: the state is still live right after the
// channel drops the sink, and changes when this thread runs its messages.
TEST_F(AudioRtpReceiverTest, RemoteSourceEndsWhenTheChannelLetsGo) {
  rtc::scoped_refptr<AudioRtpReceiver> receiver(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, f_.channel_.get()));
  rtc::scoped_refptr<AudioTrackInterface> track = receiver->audio_track();
  PcmSink sink;
  track->AddSink(&sink);
  // The media channel drops its sink on the worker thread.
  f_.channel_->SetRawAudioSink(5, nullptr);
  EXPECT_EQ(MediaSourceInterface::kLive, track->GetSource()->state());
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_EQ(MediaSourceInterface::kEnded, track->GetSource()->state());
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, track->state());

  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  PcmSink late;
  // An ended source refuses new sinks and logs one error line for the attempt.
  track->AddSink(&late);
  EXPECT_EQ(1, log.CountExact("Can't register sink as the source isn't live."));
}

class VideoRtpReceiverTest : public ::testing::Test {
 protected:
  // The worker must be running before a test hands it to a receiver. It is declared ahead of the
  // fixtures, so it is destroyed after both of them.
  VideoRtpReceiverTest() : worker_(rtc::Thread::Create()) { worker_->Start(); }

  std::unique_ptr<rtc::Thread> worker_;
  MediaChannelFixture<VideoChannel, FakeVideoMediaChannel> f_;
  MediaChannelFixture<VideoChannel, FakeVideoMediaChannel> other_;
};

// Follows the media sink from one channel to another and then to Stop. In the recorded arguments
// "7 sink" means a sink was set for SSRC 7, and a bare "7" means it was taken away.
TEST_F(VideoRtpReceiverTest, RendersThroughItsBroadcasterAndMovesWithTheChannel) {
  rtc::scoped_refptr<VideoRtpReceiver> receiver(new rtc::RefCountedObject<VideoRtpReceiver>(
      "v", worker_.get(), 7, f_.channel_.get()));
  EXPECT_EQ("7 sink", f_.media_->LastArgs("SetSink"));
  rtc::scoped_refptr<VideoTrackInterface> track = receiver->video_track();
  EXPECT_EQ(MediaSourceInterface::kLive, track->GetSource()->state());
  EXPECT_TRUE(track->GetSource()->remote());
  EXPECT_TRUE(receiver->GetSources().empty());

  // The move has to do both halves: clear the sink on the old channel and set it on the new one.
  receiver->SetChannel(other_.channel_.get());
  EXPECT_EQ("7", f_.media_->LastArgs("SetSink"));
  EXPECT_EQ("7 sink", other_.media_->LastArgs("SetSink"));
  // The old channel's signals no longer reach it.
  EventRecorder observer;
  receiver->SetObserver(&observer);
  f_.channel_->SignalFirstPacketReceived(f_.channel_.get(), 7);
  EXPECT_TRUE(observer.events.empty());
  other_.channel_->SignalFirstPacketReceived(other_.channel_.get(), 7);
  EXPECT_EQ(std::vector<std::string>{"first 1"}, observer.events);

  receiver->Stop();
  EXPECT_EQ("7", other_.media_->LastArgs("SetSink"));
  EXPECT_EQ(MediaSourceInterface::kEnded, track->GetSource()->state());
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, track->state());
  // The track outlives the receiver; its sinks go nowhere.
  receiver = nullptr;
  // The calls below have no expectation. They only have to complete on a track whose receiver is
  // gone, kept alive by the test's own reference.
  struct NullSink : rtc::VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame&) override {}
  } sink;
  track->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  track->RemoveSink(&sink);
}

// A failure is filtered by SSRC, so 8 is ignored and 7 reported. It is then replayed to each new
// observer until a null observer resets it.
TEST_F(VideoRtpReceiverTest, SrtpFailureIsReportedOnceAndToLateObservers) {
  rtc::scoped_refptr<VideoRtpReceiver> receiver(new rtc::RefCountedObject<VideoRtpReceiver>(
      "v", worker_.get(), 7, f_.channel_.get()));
  EventRecorder observer;
  receiver->SetObserver(&observer);
  f_.channel_->SignalSrtpAuthenticationCheckFailed(f_.channel_.get(), 8);
  EXPECT_TRUE(observer.events.empty());
  f_.channel_->SignalSrtpAuthenticationCheckFailed(f_.channel_.get(), 7);
  EXPECT_EQ(std::vector<std::string>{"srtp 1 7"}, observer.events);

  EventRecorder late;
  receiver->SetObserver(&late);
  EXPECT_EQ(std::vector<std::string>{"srtp 1 7"}, late.events);
  // No observer forgets it; the channel reports a failure only once.
  receiver->SetObserver(nullptr);
  EventRecorder after;
  receiver->SetObserver(&after);
  EXPECT_TRUE(after.events.empty());
}

TEST_F(VideoRtpReceiverTest, WithoutChannelItIsBuiltAndStoppedWithItsLines) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  rtc::scoped_refptr<VideoRtpReceiver> receiver(
      new rtc::RefCountedObject<VideoRtpReceiver>("v", worker_.get(), 7, nullptr));
  EXPECT_EQ(1, log.CountExact("VideoRtpReceiver::VideoRtpReceiver: No video channel exists."));
  EXPECT_EQ(RtpParameters().degradation_preference,
            receiver->GetParameters().degradation_preference);
  // Stop runs twice but its warning is counted once, so the second call must return before it
  // logs.
  receiver->Stop();
  receiver->Stop();
  EXPECT_EQ(1, log.CountExact("VideoRtpReceiver::Stop: No video channel exists."));
}

TEST_F(VideoRtpReceiverTest, SettingParametersIsATraceScopeOfEitherKind) {
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> voice;
  rtc::scoped_refptr<AudioRtpReceiver> audio(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, voice.channel_.get()));
  rtc::scoped_refptr<VideoRtpReceiver> video(new rtc::RefCountedObject<VideoRtpReceiver>(
      "v", worker_.get(), 7, f_.channel_.get()));
  // Recording starts after both receivers exist, so their construction is not in the list. Begin
  // and end events print as B and E, and a refused call still yields the pair.
  kiv_test::RecordedTraceEvents events;
  audio->SetParameters(RtpParameters());
  video->Stop();
  video->SetParameters(RtpParameters());  // refused when stopped, still traced
  EXPECT_EQ((std::vector<std::string>{"B webrtc AudioRtpReceiver::SetParameters",
                                      "E webrtc AudioRtpReceiver::SetParameters",
                                      "B webrtc VideoRtpReceiver::SetParameters",
                                      "E webrtc VideoRtpReceiver::SetParameters"}),
            events.TextsNamed("RtpReceiver::"));
}

// Remote tracks are handed to the application, which may call them from
// any thread: they run where the receivers live.
TEST_F(VideoRtpReceiverTest, RemoteTracksRunOnTheSignallingThreadWhoeverCalls) {
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> voice;
  rtc::scoped_refptr<AudioRtpReceiver> audio(
      new rtc::RefCountedObject<AudioRtpReceiver>("a", 5, voice.channel_.get()));
  // Empties the record of the construction volume, so the check at the end sees just the call made
  // from the other thread.
  TakeArgs(voice.media_, "SetOutputVolume");
  rtc::scoped_refptr<VideoRtpReceiver> video(new rtc::RefCountedObject<VideoRtpReceiver>(
      "v", worker_.get(), 7, f_.channel_.get()));
  struct ThreadRecorder : ChangeObserver {
    void OnChanged() override { thread = rtc::Thread::Current(); }
    std::atomic<rtc::Thread*> thread{nullptr};
  } audio_changes, video_changes;
  audio->audio_track()->RegisterObserver(&audio_changes);
  video->video_track()->RegisterObserver(&video_changes);

  std::atomic<bool> done{false};
  std::atomic<bool> source_remote{false};
  std::thread caller([&] {
    audio->audio_track()->set_enabled(false);
    video->video_track()->set_enabled(false);
    source_remote = video->video_track()->GetSource()->remote();
    done = true;
  });
  // This thread has to pump rather than join at once: the caller's track calls wait to be run
  // here, and a plain join would leave both threads waiting for each other.
  EXPECT_TRUE(kiv_test::PumpUntil([&] { return done.load(); }));
  caller.join();
  EXPECT_EQ(rtc::Thread::Current(), audio_changes.thread.load());
  EXPECT_EQ(rtc::Thread::Current(), video_changes.thread.load());
  EXPECT_TRUE(source_remote.load());
  EXPECT_EQ(std::vector<std::string>{"5 0.000000"}, TakeArgs(voice.media_, "SetOutputVolume"));
  // The recorders are declared after the receivers and so are destroyed first; they must be
  // unregistered while they still exist.
  audio->audio_track()->UnregisterObserver(&audio_changes);
  video->video_track()->UnregisterObserver(&video_changes);
}

}  // namespace
}  // namespace webrtc
