/*
 * Drives the send stream through its public interface and checks what reaches the fixture's
 * recording channel, congestion controllers and bitrate allocator. A test usually adjusts
 * BaseConfig, builds the stream with MakeStream, then reconfigures it or feeds it bitrates, report
 * blocks or packet feedback. Construction already configures the channel, so tests that count
 * later calls first clear the channel's records. The encoder factory keeps its call count and the
 * targets of its encoders in one place, so they can be read after an encoder has been replaced.
 * Time comes from the fixture's clock and moves when a test advances it.
 */
#include "webrtc/audio/audio_send_stream.h"

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/audio/audio_stream_test_fixture_for_test.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1234;
constexpr int kTransportSequenceNumberId = 5;

// A speech encoder that records the targets it is told.
class RecordingEncoder : public AudioEncoder {
 public:
  // The vector is borrowed from the factory, so successive encoders append to one list and it
  // survives the replacement of any of them.
  explicit RecordingEncoder(std::vector<int>* targets) : targets_(targets) {}
  int SampleRateHz() const override { return 48000; }
  size_t NumChannels() const override { return 1; }
  size_t Num10MsFramesInNextPacket() const override { return 2; }
  size_t Max10MsFramesInAPacket() const override { return 2; }
  int GetTargetBitrate() const override { return 32000; }
  void Reset() override {}
  void OnReceivedTargetAudioBitrate(int target_bps) override { targets_->push_back(target_bps); }

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t, const int16_t*, size_t, rtc::Buffer*) override {
    // Nothing is encoded: the tests examine which encoder is installed and what it is told, not
    // its output.
    return AudioEncodedInfo();
  }

 private:
  std::vector<int>* const targets_;
};

// Makes recording encoders for every format but "unknown".
class CountingEncoderFactory : public AudioEncoderFactory {
 public:
  std::vector<AudioCodecSpec> GetSupportedEncoders() override { return {}; }
  std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat&) override {
    return std::nullopt;
  }
  std::unique_ptr<AudioEncoder> MakeAudioEncoder(int, const AudioSdpFormat& format) override {
    // Counted before the format is examined, so a refused format counts as a call too.
    ++made;
    if (format.name == "unknown") return nullptr;
    return std::make_unique<RecordingEncoder>(&targets);
  }
  int made = 0;
  std::vector<int> targets;
};

// The flag is passed on to the fixture to choose the controller in charge: delay-based by default,
// BBR in the derived fixture below.
class AudioSendStreamTest : public test::AudioStreamTest {
 protected:
  explicit AudioSendStreamTest(bool use_bbr = false)
      : AudioStreamTest(use_bbr), factory_(new rtc::RefCountedObject<CountingEncoderFactory>()) {}

  // A complete configuration with both bitrate limits and a codec the factory can make. It has no
  // header extensions, so a test that wants packet feedback must add the transport-wide sequence
  // number itself.
  webrtc::AudioSendStream::Config BaseConfig() {
    webrtc::AudioSendStream::Config config;
    config.rtp.ssrc = kSsrc;
    config.rtp.c_name = "caller";
    config.rtp.nack.rtp_history_ms = 5000;
    config.voe_channel_id = channel_id_;
    config.min_bitrate_bps = 6000;
    config.max_bitrate_bps = 64000;
    config.send_codec_spec.emplace(111, AudioSdpFormat("opus", 48000, 2));
    config.encoder_factory = factory_;
    return config;
  }

  // No suspended RTP state is passed, so the stream starts afresh. It shares the fixture's clock,
  // which makes send rates and the loss window deterministic.
  std::unique_ptr<internal::AudioSendStream> MakeStream(
      const webrtc::AudioSendStream::Config& config) {
    return std::make_unique<internal::AudioSendStream>(config, audio_state_.get(), Proxy(),
                                                       context_, nullptr, &clock_);
  }

  rtc::scoped_refptr<CountingEncoderFactory> factory_;
};

class AudioSendStreamBbrTest : public AudioSendStreamTest {
 protected:
  AudioSendStreamBbrTest() : AudioSendStreamTest(true) {}
};

TEST_F(AudioSendStreamTest, ACnameOnlyChangeTouchesNeitherSsrcTransportNorCongestionControl) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, kTransportSequenceNumberId});
  auto stream = MakeStream(config);
  // Construction makes several of the calls listed below, so without this the zero counts would
  // fail.
  channel_.calls.clear();
  config.rtp.c_name = "renamed";
  stream->Reconfigure(config);
  EXPECT_EQ(1, channel_.Count("SetRTCP_CNAME"));
  for (const char* untouched :
       {"SetLocalSSRC", "RegisterExternalTransport", "DeRegisterExternalTransport",
        "RegisterSenderCongestionControlObjects", "ResetSenderCongestionControlObjects",
        "SetNACKStatus", "SetEncoder", "EnableSendTransportSequenceNumber"}) {
    EXPECT_EQ(0, channel_.Count(untouched)) << untouched;
  }
  // Still exactly one registration: the stream neither left the controller nor joined it a second
  // time.
  EXPECT_EQ(1u, gcc_->feedback_observers.size());
}

TEST_F(AudioSendStreamTest, TheChannelHasTheCallsEventLogWhileTheStreamLives) {
  RtcEventLogNullImpl event_log;
  // Must precede MakeStream, because the stream takes its context at construction.
  context_.event_log = &event_log;
  auto stream = MakeStream(BaseConfig());
  EXPECT_EQ(&event_log, channel_.event_log);
  stream.reset();
  // The log is borrowed, so the channel must not keep a pointer to it once the stream is gone.
  EXPECT_EQ(nullptr, channel_.event_log);
}

TEST_F(AudioSendStreamTest, WithoutATransportWideIdTheChannelGetsNoBandwidthObserver) {
  auto stream = MakeStream(BaseConfig());
  // Congestion control is attached even without the extension; only the bandwidth observer and the
  // packet feedback depend on the id.
  EXPECT_TRUE(channel_.congestion_control_attached);
  EXPECT_EQ(nullptr, channel_.bandwidth_observer);
  EXPECT_EQ(0, channel_.Count("EnableSendTransportSequenceNumber"));
  EXPECT_TRUE(gcc_->feedback_observers.empty());
}

TEST_F(AudioSendStreamTest, TheDelayBasedControllersObserverIsMadeForTheStream) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, kTransportSequenceNumberId});
  auto stream = MakeStream(config);
  ASSERT_NE(nullptr, channel_.bandwidth_observer);
  // The cast gives both sides the same interface type, so the comparison is of the same base
  // pointer. A difference means the observer is not the one the fixture lends on the BBR path.
  EXPECT_NE(static_cast<RtcpBandwidthObserver*>(&lent_observer_), channel_.bandwidth_observer);
  // Registered as packet feedback observer while the id is configured.
  ASSERT_EQ(1u, gcc_->feedback_observers.size());
  EXPECT_EQ(stream.get(), gcc_->feedback_observers[0]);

  // Dropping the extension takes the id away, which must undo both the feedback registration and
  // the bandwidth observer.
  config.rtp.extensions.clear();
  stream->Reconfigure(config);
  EXPECT_TRUE(gcc_->feedback_observers.empty()) << "left on detach";
  EXPECT_EQ(nullptr, channel_.bandwidth_observer);

  // A different id after a detach must attach again, and just once, so that the destruction below
  // has one registration to remove.
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, 7});
  stream->Reconfigure(config);
  EXPECT_EQ(1u, gcc_->feedback_observers.size());
  stream.reset();
  EXPECT_TRUE(gcc_->feedback_observers.empty()) << "left on destruction";
}

TEST_F(AudioSendStreamBbrTest, TheBbrControllersObserverIsLentAndOutlivesTheStream) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, kTransportSequenceNumberId});
  auto stream = MakeStream(config);
  EXPECT_EQ(static_cast<RtcpBandwidthObserver*>(&lent_observer_), channel_.bandwidth_observer);
  EXPECT_EQ(1u, bbr_->feedback_observers.size());
  EXPECT_TRUE(gcc_->feedback_observers.empty());
  // Destruction must remove the feedback registration but leave the lent observer alone; the use
  // count after the next call shows that it still responds.
  stream.reset();
  // Still usable: the stream did not delete it (ASan would name a free).
  lent_observer_.OnReceivedEstimatedBitrate(1);
  EXPECT_EQ(1, lent_observer_.uses);
  EXPECT_TRUE(bbr_->feedback_observers.empty());
}

TEST_F(AudioSendStreamTest, AllocatedBitratesAreHeldToTheLimits) {
  auto stream = MakeStream(BaseConfig());
  channel_.bitrates.clear();  // The allocator's first share, at registration.
  const struct {
    uint32_t allocated;
    int sent;
  } cases[] = {{0, 6000}, {20000, 20000}, {64000, 64000}, {64001, 64000}, {4000000000u, 64000}};
  std::vector<int> expected;
  for (const auto& c : cases) {
    // The return value is the protection bitrate, which stays 0 for whatever was allocated.
    EXPECT_EQ(0u, stream->OnBitrateUpdated(c.allocated, 0, 0, 0, 50, 3000));
    expected.push_back(c.sent);
  }
  EXPECT_EQ(expected, channel_.bitrates);
  EXPECT_EQ(3000, channel_.probing_intervals.back());
}

TEST_F(AudioSendStreamTest, StartRegistersWithTheAllocatorOnlyWithBothLimits) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  // A value of -1 stands for a limit that is not set; with one limit missing, Start must not
  // register, even though the maximum is present.
  config.min_bitrate_bps = -1;
  auto unlimited = MakeStream(config);
  unlimited->Start();
  EXPECT_EQ(0u, allocator_.ObserverCount());
  unlimited->Stop();

  auto limited = MakeStream(BaseConfig());
  limited->Start();
  EXPECT_EQ(1u, allocator_.ObserverCount());
  // The minimum is enforced: wait behind the allocator's queue.
  rtc::Event done(false, false);
  worker_queue_.PostTask([&done] { done.Set(); });
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(6000u, limits_.min_send_bps.load());
  EXPECT_LE(6000u, allocator_.StartBitrateFor(limited.get()));
  limited->Stop();
  EXPECT_EQ(0u, allocator_.ObserverCount());
}

TEST_F(AudioSendStreamTest, MediaRateComesFromTheBytesSinceTheLastStats) {
  auto stream = MakeStream(BaseConfig());
  channel_.byte_counts.media_bytes = 1000;
  // The first call has no earlier reading to compare with, so it reports 0 and only stores the
  // counters as the baseline.
  EXPECT_EQ(0u, stream->GetStats().media_bitrate_bps) << "first call";
  clock_.AdvanceTimeMilliseconds(1000);
  channel_.byte_counts.media_bytes = 13500;
  channel_.byte_counts.padding_bytes = 250;
  const webrtc::AudioSendStream::Stats stats = stream->GetStats();
  // 13500 - 1000 = 12500 bytes in 1000 ms, which is 12500 * 8 = 100000 bits per second. The
  // padding goes from 0 to 250 bytes, giving 2000.
  EXPECT_EQ(100000u, stats.media_bitrate_bps);
  EXPECT_EQ(2000u, stats.padding_bitrate_bps);
  // With no time elapsed there is nothing to divide by, so the rate must be 0 and not the previous
  // value.
  EXPECT_EQ(0u, stream->GetStats().media_bitrate_bps) << "no time passed";
}

TEST_F(AudioSendStreamTest, OnlyTheStreamsOwnReportBlockFillsTheLossFields) {
  auto stream = MakeStream(BaseConfig());
  ReportBlock other;
  // A report can carry blocks about other senders; the SSRC decides whether a block concerns this
  // stream.
  other.source_SSRC = kSsrc + 1;
  other.cumulative_num_packets_lost = 9;
  channel_.report_blocks = {other};
  webrtc::AudioSendStream::Stats stats = stream->GetStats();
  // Without a matching block the loss fields keep -1, meaning unknown, which differs from a
  // reported loss of 0.
  EXPECT_EQ(-1, stats.packets_lost);
  EXPECT_EQ(-1.0f, stats.fraction_lost);
  EXPECT_EQ(-1, stats.jitter_ms);
  // The codec name comes from the configuration, so it is filled in even when no report block
  // matches.
  EXPECT_EQ("opus", stats.codec_name);

  ReportBlock own;
  own.source_SSRC = kSsrc;
  own.cumulative_num_packets_lost = 7;
  own.fraction_lost = 64;
  own.extended_highest_sequence_number = 70000;
  own.interarrival_jitter = 960;
  // The foreign block comes first, so taking simply the first block would yield 9 lost packets
  // instead of 7.
  channel_.report_blocks = {other, own};
  stats = stream->GetStats();
  EXPECT_EQ(7, stats.packets_lost);
  // The field is a fraction of 256: 64 / 256 = 0.25.
  EXPECT_EQ(0.25f, stats.fraction_lost);
  // Above 65535, so the count of sequence number wraps in the upper bits must be preserved.
  EXPECT_EQ(70000, stats.ext_seqnum);
  // Jitter arrives in RTP timestamp units. At 48000 Hz one millisecond is 48 units, so 960 / 48 =
  // 20 ms.
  EXPECT_EQ(20, stats.jitter_ms);
}

TEST_F(AudioSendStreamTest, TheEncoderIsRebuiltOnlyWhenTheFormatChanges) {
  RtpRtcpModuleConfig module_config;
  module_config.audio = true;
  module_config.clock = &clock_;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(module_config);
  // Set before the stream is made, so that it has a module in which to register the comfort noise
  // payload type. The module is declared before the stream and therefore outlives it.
  channel_.rtp_rtcp = module.get();
  webrtc::AudioSendStream::Config config = BaseConfig();
  auto stream = MakeStream(config);
  ASSERT_EQ(1, factory_->made);
  // Kept for comparing identity, not for use: the last step replaces this encoder, after which the
  // pointer must not be dereferenced.
  AudioEncoder* speech = channel_.encoder.get();

  struct Step {
    const char* name;
    std::function<void(webrtc::AudioSendStream::Config*)> change;
    int factory_calls;
    bool comfort_noise;
  };
  // The steps build on each other, since each changes the same config. The 24000 target of the
  // first step is thus still configured when the last one creates a new encoder.
  const Step steps[] = {
      {"bitrate only: in place", [](auto* c) { c->send_codec_spec->codec_bitrate_bps = 24000; }, 1,
       false},
      {"CN added: wrapped", [](auto* c) { c->send_codec_spec->cng_payload_type = 105; }, 1, true},
      {"CN dropped: unwrapped", [](auto* c) { c->send_codec_spec->cng_payload_type.reset(); }, 1,
       false},
      {"format: a new encoder",
       [](auto* c) { c->send_codec_spec->format = AudioSdpFormat("opus", 48000, 1); }, 2, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(&config);
    stream->Reconfigure(config);
    EXPECT_EQ(step.factory_calls, factory_->made);
    ASSERT_TRUE(channel_.encoder);
    // Wrapping shows as the type of the outermost encoder; the speech encoder then sits inside it
    // and the factory is not asked again.
    EXPECT_EQ(step.comfort_noise, dynamic_cast<AudioEncoderCng*>(channel_.encoder.get()) != nullptr);
    // Unwrapping must give back the very same speech encoder, with its state. The check stops at
    // the format change, where a different encoder is expected.
    if (step.factory_calls == 1 && !step.comfort_noise) EXPECT_EQ(speech, channel_.encoder.get());
  }
  // In place once, then the new encoder is told the configured target too.
  EXPECT_EQ((std::vector<int>{24000, 24000}), factory_->targets);
}

// The channel sends RED only under the answer's RED payload type, and only
// when that is the one our RED sender writes (127).
TEST_F(AudioSendStreamTest, RedFollowsTheAnswersRedPayloadType) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  auto stream = MakeStream(config);
  // Comparing with an optional that holds false demands that the channel was told no; never having
  // been told would not pass.
  EXPECT_EQ(std::optional<bool>(false), channel_.red_accepted) << "no RED answered";
  const struct {
    std::optional<int> red_payload_type;
    bool accepted;
  } steps[] = {{127, true}, {std::nullopt, false}, {100, false}, {127, true}};
  for (const auto& step : steps) {
    config.send_codec_spec->red_payload_type = step.red_payload_type;
    stream->Reconfigure(config);
    EXPECT_EQ(std::optional<bool>(step.accepted), channel_.red_accepted)
        << step.red_payload_type.value_or(-1);
  }
}

TEST_F(AudioSendStreamTest, ACnTheModuleRefusesIsLogged) {
  RtpRtcpModuleConfig module_config;
  module_config.audio = true;
  // Makes the module refuse to register a send payload type, which is the failure this test needs.
  module_config.receiver_only = true;
  module_config.clock = &clock_;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(module_config);
  channel_.rtp_rtcp = module.get();
  // Created before the stream, because the registration and its error happen during construction.
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.send_codec_spec->cng_payload_type = 105;
  auto stream = MakeStream(config);
  EXPECT_EQ(1, log.Count("RegisterCngPayloadType() failed to register CN to RTP/RTCP module"));
  // The refusal is logged but does not stop the encoder setup: the comfort noise wrapper is
  // installed all the same.
  EXPECT_NE(nullptr, dynamic_cast<AudioEncoderCng*>(channel_.encoder.get()));
}

// A renegotiation without a codec must not abort the service.
TEST_F(AudioSendStreamTest, AConfigurationWithoutACodecKeepsTheEncoder) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  auto stream = MakeStream(config);
  AudioEncoder* encoder = channel_.encoder.get();
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  config.send_codec_spec.reset();
  // Changed together with the missing codec, so the CNAME call shows that Reconfigure carries on
  // after the encoder step fails.
  config.rtp.c_name = "still applied";
  channel_.calls.clear();
  stream->Reconfigure(config);
  EXPECT_EQ(1, log.Count("Failed to set up send codec state."));
  EXPECT_EQ(encoder, channel_.encoder.get());
  EXPECT_EQ(1, channel_.Count("SetRTCP_CNAME")) << "the rest of the configuration applies";
}

TEST_F(AudioSendStreamTest, AnEncoderTheFactoryCannotMakeLeavesTheOldOne) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  auto stream = MakeStream(config);
  AudioEncoder* encoder = channel_.encoder.get();
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // The factory returns null for this name. The new encoder must exist before the old one is given
  // up, otherwise the channel would be left without any.
  config.send_codec_spec->format = AudioSdpFormat("unknown", 8000, 1);
  stream->Reconfigure(config);
  // Two messages are expected: one naming the cause, and one from the caller reporting that the
  // codec setup as a whole failed.
  EXPECT_EQ(1, log.Count("Unable to create encoder for "));
  EXPECT_EQ(1, log.Count("Failed to set up send codec state."));
  EXPECT_EQ(encoder, channel_.encoder.get());
}

TEST_F(AudioSendStreamTest, TransportWideLossReachesTheChannelFromTheFiftiethAcknowledgement) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, kTransportSequenceNumberId});
  auto stream = MakeStream(config);
  for (uint16_t seq = 0; seq < 60; ++seq) {
    stream->OnPacketAdded(kSsrc, seq);
    // These must be ignored by SSRC; counted as well, they would distort the stream's own numbers.
    stream->OnPacketAdded(kSsrc + 1, static_cast<uint16_t>(seq + 1000));  // Another stream's.
    clock_.AdvanceTimeMilliseconds(20);
  }
  std::vector<SentPacketFeedback> records;
  // Reports 0 to 48, with 0, 10, 20, 30 and 40 lost. That is 49 packets, one short of the 50 the
  // loss rate needs, but they form 48 pairs, enough for the 40 that the recoverable rate needs.
  for (uint16_t seq = 0; seq < 49; ++seq)
    records.emplace_back(seq % 10 == 0 ? SentPacketFeedback::kNotReceived : 5000, seq);
  stream->OnFeedbackRecords(records);
  EXPECT_TRUE(channel_.loss_rates.empty()) << "49 acknowledged";
  EXPECT_EQ(1u, channel_.recoverable_loss_rates.size()) << "48 pairs";
  // The fiftieth record, a received packet, releases the first loss rate: 5 of 50. Packets 50 to
  // 59 were added but never reported, so they are not in the divisor.
  stream->OnFeedbackRecords({SentPacketFeedback(5000, 49)});
  ASSERT_EQ(1u, channel_.loss_rates.size());
  EXPECT_FLOAT_EQ(5.0f / 50, channel_.loss_rates[0]);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// The sending path adds packets while the feedback path reports on them and
// the owner reads statistics: every record counts once, under the lock.
TEST_F(AudioSendStreamTest, PacketsAndFeedbackFromTwoThreadsCountOnce) {
  webrtc::AudioSendStream::Config config = BaseConfig();
  config.rtp.extensions.push_back({RtpExtension::kTransportSequenceNumberUri, kTransportSequenceNumberId});
  auto stream = MakeStream(config);
  constexpr int kPackets = 2000;
  std::atomic<int> added{0};
  std::thread sender([&] {
    for (int seq = 0; seq < kPackets; ++seq) {
      stream->OnPacketAdded(kSsrc, static_cast<uint16_t>(seq));
      // Published only after OnPacketAdded has returned. The release store pairs with the acquire
      // load in the other thread, so feedback is never given for a packet the stream has not yet
      // been told of.
      added.store(seq + 1, std::memory_order_release);
    }
  });
  std::thread feedback([&] {
    int reported = 0;
    while (reported < kPackets) {
      const int available = added.load(std::memory_order_acquire);
      std::vector<SentPacketFeedback> records;
      // Batches of at most 100 make the two threads alternate on the lock many times instead of
      // reporting everything in one go.
      for (; reported < available && records.size() < 100; ++reported) {
        records.emplace_back(reported % 10 == 0 ? SentPacketFeedback::kNotReceived : 5000,
                             static_cast<uint16_t>(reported));
      }
      if (!records.empty()) stream->OnFeedbackRecords(records);
      std::this_thread::yield();
    }
  });
  // Statistics are read on the constructing thread, as the stream requires, while both other
  // threads are at work.
  for (int i = 0; i < 100; ++i) stream->GetStats();
  // Both threads must have ended before the channel's records are read, because the feedback
  // thread causes them to be written.
  sender.join();
  feedback.join();
  ASSERT_FALSE(channel_.loss_rates.empty());
  // Every tenth of 2000 packets is lost, so 200 / 2000 = 0.1. The clock stands still throughout,
  // so no packet ages out of the loss window, and a record lost or counted twice would shift the
  // result.
  EXPECT_FLOAT_EQ(0.1f, channel_.loss_rates.back());
  // Each of the 200 losses is followed by a received packet, the last being 1990 before 1991, and
  // 2000 packets form 1999 pairs.
  EXPECT_FLOAT_EQ(200.0f / (kPackets - 1), channel_.recoverable_loss_rates.back());
}

}  // namespace
}  // namespace webrtc
