/*
 * Tests the channel manager against fake engines and fake transports, with worker, network and
 * signaling threads supplied by a shared helper. The fixture hands the fakes to the manager but
 * keeps plain pointers to them, through which tests arrange codec lists or failures and read back
 * which thread did the work. Log lines and trace events are captured where the effect cannot be
 * seen through a return value.
 */
#include "webrtc/pc/channelmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/pc/channeltestutil.h"

namespace cricket {
namespace {

// Initialized at namespace scope, so that the hooks are installed ahead of the test bodies that
// record trace events.
const bool kChannelManagerTraceHooks = kiv_test::InstallTraceRecordingHooks();

// Member order matters: members are destroyed in reverse, so the manager goes first, while the
// transports and threads its channels point to still exist.
class ChannelManagerTest : public testing::Test {
 protected:
  ChannelManagerTest() {
    auto engine = std::make_unique<FakeMediaEngine>();
    auto data = std::make_unique<FakeDataEngine>();
    // Taken before the moves below, which leave the local unique_ptrs empty. Both pointers are
    // good only while the manager holds the engines.
    engine_ = engine.get();
    data_engine_ = data.get();
    // The fake writes its destruction thread into the fixture rather than into itself, so the
    // value can be read after the engine is gone.
    engine_->ReportDestructionTo(&engine_destroyed_on_);
    manager_ = std::make_unique<ChannelManager>(
        std::move(engine), std::move(data), threads_.worker.get(),
        threads_.network.get());
  }
  // The flag belongs to no single manager, so a test that sets it would otherwise change the codec
  // lists of later tests.
  ~ChannelManagerTest() override { SetH5CompatibleFlag(false); }

  // Declared first and so destroyed last: the manager's destructor still invokes on the worker.
  ChannelThreads threads_;
  // Transports outlive the channels of the manager.
  FakeDtlsTransport rtp_{"audio", 1};
  FakeDtlsTransport rtcp_{"audio", 2};
  FakeMediaEngine* engine_;
  FakeDataEngine* data_engine_;
  // Stays null until the engine is destroyed. It is declared ahead of manager_, so it still exists
  // if that happens during fixture teardown.
  rtc::Thread* engine_destroyed_on_ = nullptr;
  std::unique_ptr<ChannelManager> manager_;
};

TEST_F(ChannelManagerTest, RtxSwitchFreezesAtInit) {
  // Three spellings of rtx check that the filter ignores case. Of the five codecs 97, 98 and 99
  // must go, leaving 96 and 100.
  engine_->video_codecs_list = {VideoCodec(96, "VP8"), VideoCodec(97, "rtx"),
                                VideoCodec(98, "RTX"), VideoCodec(99, "Rtx"),
                                VideoCodec(100, "rsfec")};
  EXPECT_TRUE(manager_->SetVideoRtxEnabled(false));
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ASSERT_TRUE(manager_->Init());
  EXPECT_EQ(threads_.worker.get(), engine_->init_thread);
  // The second Init is turned away before it reaches the engine, hence the single init call
  // counted below.
  EXPECT_FALSE(manager_->Init());
  EXPECT_EQ(1, engine_->init_calls);
  // The refusal must also leave the value alone: had it become true, the three rtx entries would
  // appear in the list below.
  EXPECT_FALSE(manager_->SetVideoRtxEnabled(true));
  EXPECT_TRUE(log.Contains("Cannot toggle rtx after initialization!"));
  // A leftover entry shows that the list is replaced: appending would give three codecs, not two.
  std::vector<VideoCodec> codecs = {VideoCodec(1, "stale")};
  manager_->GetSupportedVideoCodecs(&codecs);
  ASSERT_EQ(2u, codecs.size());
  EXPECT_EQ("VP8", codecs[0].name);
  EXPECT_EQ("rsfec", codecs[1].name);
}

TEST_F(ChannelManagerTest, WebCompatibleModeDropsRsfecInAnyCase) {
  engine_->video_codecs_list = {VideoCodec(96, "VP8"), VideoCodec(97, "rtx"),
                                VideoCodec(98, "RSFEC"),
                                VideoCodec(99, "rsFec")};
  // With rtx enabled, whatever is missing from the result can only have been removed by the rsfec
  // rule.
  EXPECT_TRUE(manager_->SetVideoRtxEnabled(true));
  ASSERT_TRUE(manager_->Init());
  // Set after Init on purpose, since the flag is looked up when the list is requested and is not
  // frozen like the rtx switch.
  SetH5CompatibleFlag(true);
  std::vector<VideoCodec> codecs;
  manager_->GetSupportedVideoCodecs(&codecs);
  // Both spellings of rsfec are dropped, so four codecs become two and the order of the rest is
  // kept.
  ASSERT_EQ(2u, codecs.size());
  EXPECT_EQ("VP8", codecs[0].name);
  EXPECT_EQ("rtx", codecs[1].name);
}

TEST_F(ChannelManagerTest, ChannelsAreMadeAndDestroyedOnTheWorker) {
  ASSERT_TRUE(manager_->Init());
  VoiceChannel* voice = manager_->CreateVoiceChannel(
      nullptr, MediaConfig(), &rtp_, &rtcp_, threads_.signaling.get(), "audio",
      true, AudioOptions());
  ASSERT_NE(nullptr, voice);
  ASSERT_EQ(1u, engine_->voice_channels.size());
  // Owned by the voice channel, so this pointer is usable only until that channel is destroyed.
  FakeVoiceMediaChannel* media = engine_->voice_channels[0];
  ASSERT_FALSE(media->calls().empty());
  // The first call recorded on the media channel has to come from the worker, which shows where
  // the channel was set up.
  EXPECT_EQ("SetInterface", media->calls()[0].name);
  EXPECT_EQ(threads_.worker.get(), media->calls()[0].thread);
  // An RTCP transport was given: RTCP is not forced onto the RTP one.
  EXPECT_EQ(&rtcp_, threads_.network->Invoke<rtc::PacketTransportInternal*>(
                        RTC_FROM_HERE,
                        [&] { return voice->rtcp_packet_transport(); }));

  // No RTCP transport this time, so this channel and the data channel below require RTCP
  // multiplexing.
  VideoChannel* video = manager_->CreateVideoChannel(
      nullptr, MediaConfig(), &rtp_, nullptr, threads_.signaling.get(),
      "video", true, VideoOptions());
  ASSERT_NE(nullptr, video);
  RtpDataChannel* data = manager_->CreateRtpDataChannel(
      MediaConfig(), &rtp_, nullptr, threads_.signaling.get(), "data", true);
  ASSERT_NE(nullptr, data);

  // Another manager's channel, or none, is left alone.
  manager_->DestroyVoiceChannel(nullptr);
  // Never initialized, so its destructor skips the SRTP shutdown and leaves the library to
  // manager_. It shares the threads but has lists of its own.
  ChannelManager other(std::make_unique<FakeMediaEngine>(), nullptr,
                       threads_.worker.get(), threads_.network.get());
  other.DestroyVoiceChannel(voice);
  // Reading |media| relies on the voice channel having survived the call above; the count is
  // unchanged since creation.
  EXPECT_EQ(1u, media->CallsNamed("SetInterface").size());

  manager_->DestroyVoiceChannel(voice);
  manager_->DestroyVideoChannel(video);
  manager_->DestroyRtpDataChannel(data);
}

// A channel's content steps are spans; each destroy step is a span around
// its worker half, and that around the channel's own destruction.
TEST_F(ChannelManagerTest, ContentAndDestructionOfEachChannelAreTraceSpans) {
  ASSERT_TRUE(manager_->Init());
  // One row per channel kind. The functions deal in BaseChannel so a single loop serves all three,
  // and each destroy may cast back down because the create in its own row made exactly that type.
  struct Case {
    std::string kind;
    std::function<BaseChannel*()> create;
    std::unique_ptr<MediaContentDescription> content;
    std::function<void(BaseChannel*)> destroy;
  } cases[] = {
      {"Voice",
       [&] {
         return manager_->CreateVoiceChannel(
             nullptr, MediaConfig(), &rtp_, nullptr, threads_.signaling.get(),
             "audio", true, AudioOptions());
       },
       std::make_unique<AudioContentDescription>(),
       [&](BaseChannel* c) {
         manager_->DestroyVoiceChannel(static_cast<VoiceChannel*>(c));
       }},
      {"Video",
       [&] {
         return manager_->CreateVideoChannel(
             nullptr, MediaConfig(), &rtp_, nullptr, threads_.signaling.get(),
             "video", true, VideoOptions());
       },
       std::make_unique<VideoContentDescription>(),
       [&](BaseChannel* c) {
         manager_->DestroyVideoChannel(static_cast<VideoChannel*>(c));
       }},
      {"RtpData",
       [&] {
         return manager_->CreateRtpDataChannel(
             MediaConfig(), &rtp_, nullptr, threads_.signaling.get(), "data",
             true);
       },
       std::make_unique<DataContentDescription>(),
       [&](BaseChannel* c) {
         manager_->DestroyRtpDataChannel(static_cast<RtpDataChannel*>(c));
       }},
  };
  // Taken by reference, as the unique_ptr in each row makes Case impossible to copy.
  for (const Case& c : cases) {
    BaseChannel* channel = c.create();
    ASSERT_NE(nullptr, channel) << c.kind;
    // Lets work queued by the creation finish first, so its trace events do not land in the
    // recording below.
    threads_.FlushAll();
    const std::string name = c.kind + "Channel::";
    {
      // Whether the content is taken is for the channel tests; the step is
      // a span either way.
      kiv_test::RecordedTraceEvents events;
      channel->SetLocalContent(c.content.get(), CA_OFFER, nullptr);
      channel->SetRemoteContent(c.content.get(), CA_ANSWER, nullptr);
      // The filter, such as "VoiceChannel::Set", keeps just the content steps. Each begin is
      // followed by its own end, so the two steps must not overlap.
      EXPECT_EQ(std::vector<std::string>({"B webrtc " + name + "SetLocalContent_w",
                                          "E webrtc " + name + "SetLocalContent_w",
                                          "B webrtc " + name + "SetRemoteContent_w",
                                          "E webrtc " + name + "SetRemoteContent_w"}),
                events.TextsNamed(name + "Set"))
          << c.kind;
    }
    // A fresh recorder; the one above ended with its block, so no content spans mix into the
    // destruction.
    kiv_test::RecordedTraceEvents events;
    c.destroy(channel);
    threads_.FlushAll();
    // For "Voice" these become "webrtc ChannelManager::DestroyVoiceChannel" and "webrtc
    // VoiceChannel::~VoiceChannel".
    const std::string destroy = "webrtc ChannelManager::Destroy" + c.kind + "Channel";
    const std::string destructor = "webrtc " + name + "~" + c.kind + "Channel";
    // Read from the outside in: the caller's span, the worker's, then the destructors. The derived
    // destructor's span closes before the base one opens, as C++ runs them one after the other.
    EXPECT_EQ(std::vector<std::string>({"B " + destroy, "B " + destroy + "_w",
                                        "B " + destructor, "E " + destructor,
                                        "B webrtc BaseChannel::~BaseChannel",
                                        "E webrtc BaseChannel::~BaseChannel",
                                        "E " + destroy + "_w", "E " + destroy}),
              events.TextsNamed("Channel")) << c.kind;
  }
  // None to destroy: the outer span alone.
  kiv_test::RecordedTraceEvents events;
  manager_->DestroyVoiceChannel(nullptr);
  EXPECT_EQ(std::vector<std::string>({"B webrtc ChannelManager::DestroyVoiceChannel",
                                      "E webrtc ChannelManager::DestroyVoiceChannel"}),
            events.TextsNamed("Channel"));
}

TEST_F(ChannelManagerTest, CreationFailuresAnswerNull) {
  ASSERT_TRUE(manager_->Init());
  // Set through the kept pointers after the manager took the engines over, so Init succeeds and
  // only the making of media channels fails.
  engine_->fail_create = true;
  data_engine_->fail_create = true;
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_EQ(nullptr, manager_->CreateVoiceChannel(
                         nullptr, MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "audio", true,
                         AudioOptions()));
  EXPECT_EQ(nullptr, manager_->CreateVideoChannel(
                         nullptr, MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "video", true,
                         VideoOptions()));
  EXPECT_EQ(nullptr, manager_->CreateRtpDataChannel(
                         MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "data", true));
  // The data path alone is checked for a message, because the manager returns null without a log
  // line when the media engine yields no voice or video channel.
  EXPECT_TRUE(log.Contains("Failed to create RTP data channel."));
}

TEST_F(ChannelManagerTest, WithoutEnginesChannelsAreRefusedAndSaySo) {
  ChannelManager manager(nullptr, nullptr, threads_.worker.get(),
                         threads_.network.get());
  // Nothing to start is not a failure: Init reports success even with both engines missing.
  EXPECT_TRUE(manager.Init());
  // An entry put in beforehand tells an untouched list from a cleared one, which an empty list
  // could not.
  std::vector<AudioCodec> audio = {AudioCodec(0, "PCMU", 8000, 0, 1)};
  manager.GetSupportedAudioSendCodecs(&audio);
  EXPECT_EQ(1u, audio.size());  // untouched
  std::vector<VideoCodec> video;
  manager.GetSupportedVideoCodecs(&video);
  EXPECT_TRUE(video.empty());
  std::vector<DataCodec> data;
  manager.GetSupportedDataCodecs(&data);
  EXPECT_TRUE(data.empty());
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_EQ(nullptr, manager.CreateVoiceChannel(
                         nullptr, MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "audio", true,
                         AudioOptions()));
  EXPECT_EQ(nullptr, manager.CreateVideoChannel(
                         nullptr, MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "video", true,
                         VideoOptions()));
  EXPECT_EQ(nullptr, manager.CreateRtpDataChannel(
                         MediaConfig(), &rtp_, nullptr,
                         threads_.signaling.get(), "data", true));
  // One line from the voice attempt and one from the video attempt; the data attempt has its own
  // wording.
  EXPECT_EQ(2, log.Count(": the channel manager was made without a media engine"));
  EXPECT_EQ(1, log.Count("Cannot create data channel data: the channel manager was made without a data engine"));
  EXPECT_FALSE(manager.StartAecDump(3, 100));
}

TEST_F(ChannelManagerTest, PlainRtpOnlyWhenTestsAllowIt) {
  ASSERT_TRUE(manager_->Init());
  // Asks for no SRTP, but plain RTP has not been allowed yet, so the manager raises the
  // requirement to true.
  VoiceChannel* forced = manager_->CreateVoiceChannel(
      nullptr, MediaConfig(), &rtp_, nullptr, threads_.signaling.get(),
      "audio", false, AudioOptions());
  ASSERT_NE(nullptr, forced);
  // Sends on the network thread and returns the channel's answer. The transport is made writable
  // first, so a refusal cannot be blamed on that.
  auto send_plain = [&](VoiceChannel* channel) {
    return threads_.network->Invoke<bool>(RTC_FROM_HERE, [&] {
      rtp_.SetWritable(true);
      rtc::CopyOnWriteBuffer packet = RtpBuffer(1, 5, 20);
      return channel->SendPacket(&packet, rtc::PacketOptions());
    });
  };
  // No content was set and no keys were exchanged, so a channel that requires SRTP has no way to
  // protect the packet and refuses it.
  EXPECT_FALSE(send_plain(forced));
  threads_.FlushAll();
  manager_->DestroyVoiceChannel(forced);
  // Read when a channel is created, so it affects the next channel and would not have loosened the
  // one above.
  manager_->AllowPlainRtpForTesting();
  VoiceChannel* plain = manager_->CreateVoiceChannel(
      nullptr, MediaConfig(), &rtp_, nullptr, threads_.signaling.get(),
      "audio", false, AudioOptions());
  EXPECT_TRUE(send_plain(plain));
  threads_.FlushAll();
}

TEST_F(ChannelManagerTest, DestructorTearsDownEverythingOnTheWorker) {
  ASSERT_TRUE(manager_->Init());
  // The returned pointers are dropped because the manager owns the channels, and its destructor is
  // what is being tested.
  manager_->CreateVoiceChannel(nullptr, MediaConfig(), &rtp_, nullptr,
                               threads_.signaling.get(), "audio", true,
                               AudioOptions());
  manager_->CreateVideoChannel(nullptr, MediaConfig(), &rtp_, nullptr,
                               threads_.signaling.get(), "video", true,
                               VideoOptions());
  manager_->CreateRtpDataChannel(MediaConfig(), &rtp_, nullptr,
                                 threads_.signaling.get(), "data", true);
  // Opened at info level, lower than in the other tests, to pick up the lines that report each
  // destroyed channel.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  manager_.reset();
  // From here engine_ and data_engine_ dangle, so the check uses the thread noted in the fixture.
  EXPECT_EQ(threads_.worker.get(), engine_destroyed_on_);
  // Video first, then voice, then data; all before the engine went.
  std::vector<std::string> destroyed;
  for (const std::string& line : log.lines()) {
    size_t at = line.find("Destroyed channel: ");
    // 19 is the length of "Destroyed channel: ", so what is kept is the text after it, which names
    // the channel.
    if (at != std::string::npos)
      destroyed.push_back(line.substr(at + 19));
  }
  ASSERT_EQ(3u, destroyed.size());
  // The order goes by kind and not by age: voice was created first, yet video is destroyed before
  // it.
  EXPECT_NE(std::string::npos, destroyed[0].find("video"));
  EXPECT_NE(std::string::npos, destroyed[1].find("audio"));
  EXPECT_NE(std::string::npos, destroyed[2].find("data"));
}

TEST_F(ChannelManagerTest, EngineOperationsRunOnTheWorker) {
  // Init is not called in this test: these operations need only an engine. The values 7 and 1000
  // must reach the fake unchanged.
  EXPECT_TRUE(manager_->StartAecDump(7, 1000));
  EXPECT_EQ(7, engine_->aec_dump_file);
  EXPECT_EQ(1000, engine_->aec_dump_max_size);
  EXPECT_EQ(threads_.worker.get(), engine_->aec_thread);
  manager_->StopAecDump();
  // The fake goes back to the invalid file value once stopped, which shows that the stop got
  // through to the engine.
  EXPECT_EQ(rtc::kInvalidPlatformFileValue, engine_->aec_dump_file);
  manager_->ResetRoutingMode();
  EXPECT_EQ(1, engine_->routing_mode_resets);
}

}  // namespace
}  // namespace cricket
