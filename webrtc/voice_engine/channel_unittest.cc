#include "webrtc/voice_engine/channel.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/proc_stat.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/voice_engine/output_mixer.h"
#include "webrtc/voice_engine/recording_event_log_for_test.h"
#include "webrtc/voice_engine/scripted_channel_audio_coding.h"
#include "webrtc/voice_engine/trace_recorder_for_test.h"

namespace webrtc {
namespace voe {
namespace {

// One channel with its engine links; a scripted coding module and a
// recording transport stand for the codec and the network.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest()
      : statistics_(1),
        output_mixer_(OutputMixer::Create(1)),
        adm_(AudioDeviceModuleImpl::Create(99, AudioDeviceModuleImpl::kPlatformLinux)),
        encoder_queue_("AudioEncoderQueue") {
    ChannelConfig config;
    config.audio_coding_factory = test::ScriptedChannelAudioCoding::Factory(&coding_);
    channel_.reset(new Channel(0, 1, config));
  }
  ~ChannelTest() override {
    channel_->Terminate();
    channel_.reset();
  }

  // The process clock is a fake one from now until the fixture ends.
  rtc::ScopedFakeClock& UseFakeClock() {
    fake_clock_ = std::make_unique<rtc::ScopedFakeClock>();
    return *fake_clock_;
  }

  void Connect() {
    ASSERT_EQ(0, channel_->SetEngineInformation(statistics_, *output_mixer_, process_thread_, *adm_,
                                                nullptr, nullptr, &encoder_queue_));
    ASSERT_EQ(0, channel_->Init());
    ASSERT_EQ(0, channel_->RegisterExternalTransport(&transport_));
  }

  // Connected, every built-in codec received, playing.
  void ConnectPlaying() {
    Connect();
    channel_->RegisterDefaultReceiveCodecs();
    ASSERT_EQ(0, channel_->StartPlayout());
  }

  // A 10 ms frame of 16 kHz mono, as the transmit mixer hands it over.
  void Capture(int frames) {
    AudioFrame frame;
    std::vector<int16_t> samples(160, 500);
    for (int i = 0; i < frames; ++i) {
      frame.UpdateFrame(0, samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadActive, 1);
      channel_->EncodeCapturedFrame(frame);
    }
  }

  // Stereo 32 kHz capture frames of `value` everywhere.
  void CaptureStereo(int frames, int16_t value) {
    AudioFrame frame;
    std::vector<int16_t> stereo(2 * 320, value);
    for (int i = 0; i < frames; ++i) {
      frame.UpdateFrame(0, stereo.data(), 320, 32000, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadActive, 2);
      channel_->EncodeCapturedFrame(frame);
    }
  }

  // Raw 16-bit PCM of `samples` samples of `value`.
  static std::string ConstantPcm(int samples, int16_t value) {
    std::string pcm;
    for (int i = 0; i < samples; ++i) {
      pcm.append(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    return pcm;
  }

  void WaitForEncoderQueue() {
    rtc::Event done(false, false);
    encoder_queue_.PostTask([&done] { done.Set(); });
    ASSERT_TRUE(done.Wait(10000));
  }

  std::atomic<bool> h5_compatible_{false};
  // A test's fake clock, first so that it goes last: the device buffer's and
  // the encoder's task queue threads read the clock until they are stopped.
  std::unique_ptr<rtc::ScopedFakeClock> fake_clock_;
  test::ScriptedCodingLog coding_;
  VoiceStatistics statistics_;
  std::unique_ptr<OutputMixer> output_mixer_;
  test::RecordingProcessThread process_thread_;
  rtc::scoped_refptr<AudioDeviceModuleImpl> adm_;
  rtc::TaskQueue encoder_queue_;
  test::RecordingTransport transport_;
  std::unique_ptr<Channel> channel_;
};

TEST_F(ChannelTest, InitWithoutEngineInformationRegistersNothing) {
  test::TraceRecorder traces;
  EXPECT_EQ(-1, channel_->Init());
  EXPECT_TRUE(traces.Contains("Channel::Init() must call SetEngineInformation() first"));
  EXPECT_TRUE(process_thread_.modules.empty());
  EXPECT_TRUE(coding_.send_codecs.empty());
}

TEST_F(ChannelTest, InitRegistersTwoModulesAndInstallsPcmuAndComfortNoise) {
  Connect();
  EXPECT_EQ(2u, process_thread_.modules.size());
  CodecInst codec;
  ASSERT_EQ(0, channel_->GetSendCodec(codec));
  EXPECT_STRCASEEQ("PCMU", codec.plname);
  EXPECT_EQ(1u, codec.channels);
  int comfort_noise = 0;
  for (const CodecInst& registered : coding_.send_codecs) {
    if (strcasecmp(registered.plname, "CN") == 0) ++comfort_noise;
  }
  EXPECT_GE(comfort_noise, 1) << "every built-in CN goes to the codec manager";
  channel_->Terminate();
  EXPECT_TRUE(process_thread_.modules.empty());
}

TEST_F(ChannelTest, InitFailsWhenTheCodingModuleRefusesTheReceiver) {
  coding_.init_receiver_result = -1;
  ASSERT_EQ(0, channel_->SetEngineInformation(statistics_, *output_mixer_, process_thread_, *adm_,
                                              nullptr, nullptr, &encoder_queue_));
  EXPECT_EQ(-1, channel_->Init());
  EXPECT_EQ(10027, statistics_.LastError());
}

TEST_F(ChannelTest, LocalSsrcIsRefusedWhileSending) {
  Connect();
  ASSERT_EQ(0, channel_->SetLocalSSRC(0x1234));
  ASSERT_EQ(0, channel_->StartSend());
  EXPECT_EQ(-1, channel_->SetLocalSSRC(0x5678));
  EXPECT_EQ(8018, statistics_.LastError());
  unsigned int ssrc = 0;
  channel_->GetLocalSSRC(ssrc);
  EXPECT_EQ(0x1234u, ssrc);
}

TEST_F(ChannelTest, HeaderExtensionSwitches) {
  Connect();
  RtpRtcpModule* module = nullptr;
  RtpReceiverImpl* receiver = nullptr;
  channel_->GetRtpRtcp(&module, &receiver);
  struct Case {
    int (Channel::*send)(bool, unsigned char);
    int (Channel::*receive)(bool, unsigned char);
    RTPExtensionType type;
  };
  const Case cases[] = {
      {&Channel::SetSendAudioLevelIndicationStatus, &Channel::SetReceiveAudioLevelIndicationStatus,
       kRtpExtensionAudioLevel},
      {&Channel::SetSendAudioRankingLevelStatus, &Channel::SetReceiveAudioRankingLevelStatus,
       kRtpExtensionAudioRankingLevel},
      {&Channel::SetSendMediaExtensionDataStatus, &Channel::SetReceiveMediaExtensionDataStatus,
       kRtpExtensionMediaExtensionData},
  };
  uint8_t id = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(0, (channel_.get()->*c.send)(true, id));
    EXPECT_EQ(0, (channel_.get()->*c.receive)(true, id));
    // A second id replaces the first (deregister, then register).
    EXPECT_EQ(0, (channel_.get()->*c.send)(true, id + 1));
    EXPECT_EQ(0, (channel_.get()->*c.send)(false, 0));
    EXPECT_EQ(0, (channel_.get()->*c.receive)(false, 0));
    id += 2;
  }
  channel_->EnableSendTransportSequenceNumber(12);
  channel_->EnableReceiveTransportSequenceNumber(12);

  // On the wire: the audio level goes out under its id only while it is on.
  transport_.extensions.Register<AudioLevel>(7);
  ASSERT_EQ(0, channel_->SetSendAudioLevelIndicationStatus(true, 7));
  ASSERT_EQ(0, channel_->StartSend());
  Capture(1);
  WaitForEncoderQueue();
  ASSERT_EQ(0, channel_->SetSendAudioLevelIndicationStatus(false, 0));
  Capture(1);
  channel_->StopSend();
  ASSERT_EQ(2u, transport_.packets.size());
  EXPECT_TRUE(transport_.packets[0].HasExtension<AudioLevel>());
  EXPECT_FALSE(transport_.packets[1].HasExtension<AudioLevel>());
}

TEST_F(ChannelTest, StopSendRunsQueuedEncodeTasksAndNoneAfter) {
  Connect();
  ASSERT_EQ(0, channel_->StartSend());
  // Hold the queue so that the frames wait behind the test's task.
  rtc::Event release(false, false);
  encoder_queue_.PostTask([&release] { release.Wait(rtc::Event::kForever); });
  Capture(5);
  rtc::Event stopped(false, false);
  rtc::TaskQueue stopper("stopper");
  stopper.PostTask([&] {
    channel_->StopSend();
    stopped.Set();
  });
  EXPECT_FALSE(stopped.Wait(50)) << "StopSend waits for the queued frames";
  release.Set();
  ASSERT_TRUE(stopped.Wait(10000));
  EXPECT_EQ(5, coding_.frames_encoded);
  Capture(3);
  WaitForEncoderQueue();
  EXPECT_EQ(5, coding_.frames_encoded) << "no frame is taken after StopSend";
}

TEST_F(ChannelTest, SequenceNumbersContinueOverStopAndStart) {
  Connect();
  ASSERT_EQ(0, channel_->StartSend());
  Capture(3);
  channel_->StopSend();
  ASSERT_EQ(0, channel_->StartSend());
  Capture(2);
  channel_->StopSend();
  ASSERT_EQ(5u, transport_.packets.size());
  for (size_t i = 1; i < transport_.packets.size(); ++i) {
    EXPECT_EQ(static_cast<uint16_t>(transport_.packets[i - 1].SequenceNumber() + 1),
              transport_.packets[i].SequenceNumber());
  }
  EXPECT_EQ(transport_.packets[2].Timestamp() + 160, transport_.packets[3].Timestamp());
}

TEST_F(ChannelTest, WebCompatibleModeSendsPlainPacketsWithoutRed) {
  for (bool h5 : {false, true}) {
    SCOPED_TRACE(h5);
    h5_compatible_ = h5;
    ChannelConfig config;
    config.audio_coding_factory = test::ScriptedChannelAudioCoding::Factory(&coding_);
    config.h5_compatible = &h5_compatible_;
    channel_->Terminate();
    channel_.reset(new Channel(0, 1, config));
    transport_.packets.clear();
    Connect();
    ASSERT_EQ(0, channel_->StartSend());
    Capture(3);
    channel_->StopSend();
    ASSERT_EQ(3u, transport_.packets.size());
    for (const rtp::Packet& packet : transport_.packets) {
      EXPECT_EQ(h5 ? 0 : 127, packet.PayloadType()) << "PCMU alone, or inside RED";
    }
  }
}

TEST_F(ChannelTest, TelephoneEventWhileNotSendingFailsWithoutACode) {
  Connect();
  statistics_.SetLastError(0);
  EXPECT_EQ(-1, channel_->SendTelephoneEventOutband(5, 100));
  EXPECT_EQ(0, statistics_.LastError());
}

TEST_F(ChannelTest, SendRtcpAnswersWhatTheTransportAnswered) {
  Connect();
  struct RefusingTransport : Transport {
    bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return false; }
    bool SendRtcp(const uint8_t*, size_t) override { return false; }
  } refusing;
  const uint8_t rtcp[8] = {0x80, 201, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(channel_->SendRtcp(rtcp, sizeof(rtcp)));
  channel_->DeRegisterExternalTransport();
  EXPECT_FALSE(channel_->SendRtcp(rtcp, sizeof(rtcp))) << "no transport";
  channel_->RegisterExternalTransport(&refusing);
  EXPECT_FALSE(channel_->SendRtcp(rtcp, sizeof(rtcp)));
  EXPECT_FALSE(channel_->SendRtp(rtcp, sizeof(rtcp), PacketOptions()));
}

// Receive side: packets of payload type 0 (PCMU) from SSRC 0x11.
std::vector<uint8_t> MediaPacket(uint16_t sequence_number, uint32_t timestamp, size_t payload) {
  rtp::Packet packet;
  packet.SetPayloadType(0);
  packet.SetSequenceNumber(sequence_number);
  packet.SetTimestamp(timestamp);
  packet.SetSsrc(0x11);
  uint8_t* bytes = packet.AllocatePayload(payload);
  std::fill(bytes, bytes + payload, 0x7f);
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

// A RED packet (type 127) carrying `redundant` blocks of PCMU before the
// primary: block k is the packet `offsets[k]` sequence numbers earlier.
// With `padding`, the padding bit is set and block k's last byte, its
// padding count, is `padding[k]` (the primary's is 1).
std::vector<uint8_t> RedPacket(uint16_t sequence_number, uint32_t timestamp,
                               const std::vector<uint8_t>& offsets,
                               const std::vector<uint8_t>& padding = {}) {
  const uint8_t first_byte = padding.empty() ? 0x80 : 0xa0;
  std::vector<uint8_t> packet = {first_byte, 127, static_cast<uint8_t>(sequence_number >> 8),
                                 static_cast<uint8_t>(sequence_number),
                                 static_cast<uint8_t>(timestamp >> 24),
                                 static_cast<uint8_t>(timestamp >> 16),
                                 static_cast<uint8_t>(timestamp >> 8),
                                 static_cast<uint8_t>(timestamp), 0, 0, 0, 0x11};
  for (size_t k = 0; k < offsets.size(); ++k) {
    const uint32_t timestamp_offset = 160u * offsets[k];
    packet.insert(packet.end(), {0x80, static_cast<uint8_t>(timestamp_offset >> 6),
                                 static_cast<uint8_t>((timestamp_offset & 0x3f) << 2), 4,
                                 offsets[k]});
    packet.insert(packet.end(), {1, 2, 3, padding.empty() ? uint8_t{4} : padding[k]});
  }
  packet.insert(packet.end(), {0, 9, 9, 9, padding.empty() ? uint8_t{9} : uint8_t{1}});
  return packet;
}

TEST_F(ChannelTest, RedPacketsReachTheCodingModuleOnlySplit) {
  ConnectPlaying();
  const std::vector<uint8_t> plain = MediaPacket(10, 1600, 20);
  EXPECT_EQ(0, channel_->ReceivedRTPPacket(plain.data(), plain.size(), rtc::PacketTime()));
  const std::vector<uint8_t> red = RedPacket(13, 2080, {2, 1});
  EXPECT_EQ(0, channel_->ReceivedRTPPacket(red.data(), red.size(), rtc::PacketTime()));
  EXPECT_EQ((std::vector<uint16_t>{10, 11, 12, 13}), coding_.incoming_sequence);
  // A block recovered from RED names the RED packet that carried it; a
  // packet that came by itself names itself.
  EXPECT_EQ((std::vector<uint16_t>{10, 13, 13, 13}), coding_.incoming_carrier);
}

// A RED packet with padding: every block it carries keeps the padding bit,
// so a block whose last byte claims more padding than it holds cannot be
// parsed. The blocks before it are delivered, none after.
TEST_F(ChannelTest, RedPacketStopsAtTheFirstBlockThatFailsToParse) {
  ConnectPlaying();
  // The block one back claims 200 bytes of padding in its four.
  const std::vector<uint8_t> red = RedPacket(20, 3200, {3, 2, 1}, {1, 1, 200});
  EXPECT_EQ(-1, channel_->ReceivedRTPPacket(red.data(), red.size(), rtc::PacketTime()));
  EXPECT_EQ((std::vector<uint16_t>{17, 18}), coding_.incoming_sequence);
}

// RTX packets from the media SSRC itself: what one restores is RTX again.
TEST_F(ChannelTest, RtxRestoreDropsOversizedAndNestedPackets) {
  ConnectPlaying();
  const std::vector<uint8_t> media = MediaPacket(100, 16000, 20);
  ASSERT_EQ(0, channel_->ReceivedRTPPacket(media.data(), media.size(), rtc::PacketTime()));
  constexpr uint32_t kRtxSsrc = 0x22;
  channel_->payload_registry().SetRtxSsrc(kRtxSsrc);
  channel_->payload_registry().SetRtxPayloadType(105, 0);
  const CodecInst rtx = {105, "rtx", 8000, 0, 1, 0};
  bool created = false;
  ASSERT_EQ(0, channel_->payload_registry().RegisterReceivePayload(rtx, &created));
  // An RTX packet: type 105 from `ssrc`, the original sequence number
  // ahead of the original payload.
  auto rtx_packet = [](uint32_t ssrc, uint16_t rtx_sequence, uint16_t original_sequence,
                       size_t length) {
    std::vector<uint8_t> packet = {0x80, 105, static_cast<uint8_t>(rtx_sequence >> 8),
                                   static_cast<uint8_t>(rtx_sequence), 0, 0, 0x3e, 0x80, 0, 0, 0,
                                   static_cast<uint8_t>(ssrc),
                                   static_cast<uint8_t>(original_sequence >> 8),
                                   static_cast<uint8_t>(original_sequence)};
    packet.resize(length, 0x7f);
    return packet;
  };
  struct Case {
    const char* what;
    size_t length;
    bool restored;
  };
  const Case cases[] = {
      {"1500 bytes restore", 1500, true},
      {"1501 bytes are dropped", 1501, false},
  };
  uint16_t sequence = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    coding_.incoming_sequence.clear();
    const uint16_t original = static_cast<uint16_t>(100 + sequence);
    const std::vector<uint8_t> packet = rtx_packet(kRtxSsrc, sequence++, original, c.length);
    channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime());
    EXPECT_EQ(c.restored ? std::vector<uint16_t>{original} : std::vector<uint16_t>{},
              coding_.incoming_sequence);
  }

  // The media SSRC as RTX SSRC: the restored packet is RTX too.
  test::TraceRecorder traces;
  coding_.incoming_sequence.clear();
  channel_->payload_registry().SetRtxSsrc(0x11);
  const std::vector<uint8_t> nested = rtx_packet(0x11, 50, 120, 40);
  EXPECT_EQ(-1, channel_->ReceivedRTPPacket(nested.data(), nested.size(), rtc::PacketTime()));
  EXPECT_TRUE(traces.Contains("Multiple RTX headers detected, dropping packet"));
  EXPECT_TRUE(coding_.incoming_sequence.empty());
}

// The receive stream's parsed packets take the same road as the network
// interface's bytes.
TEST_F(ChannelTest, StreamPacketsAreSplitLikeNetworkPackets) {
  ConnectPlaying();
  for (const std::vector<uint8_t>& bytes : {MediaPacket(10, 1600, 20), RedPacket(13, 2080, {2, 1})}) {
    rtp::Packet packet;
    ASSERT_TRUE(packet.Parse(bytes.data(), bytes.size()));
    channel_->OnRtpPacket(packet);
  }
  EXPECT_EQ((std::vector<uint16_t>{10, 11, 12, 13}), coding_.incoming_sequence);
  EXPECT_EQ((std::vector<uint16_t>{10, 13, 13, 13}), coding_.incoming_carrier);
}

// The call's event log, once set, hears the headers the channel sends and
// the remote SSRC of each 10 ms it plays out.
TEST_F(ChannelTest, TheCallsEventLogHearsSentHeadersAndPlayout) {
  test::RecordingEventLog log;
  ConnectPlaying();
  channel_->SetRtcEventLog(&log);
  ASSERT_EQ(0, channel_->StartSend());
  Capture(1);
  channel_->StopSend();
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(std::vector<size_t>{transport_.packets[0].HeadersSize()}, log.header_lengths);
  EXPECT_EQ(std::vector<int>{-1}, log.probe_cluster_ids);
  const std::vector<uint8_t> packet = MediaPacket(1, 160, 20);
  channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime());
  AudioFrame frame;
  channel_->GetAudioFrameWithInfo(16000, &frame);
  channel_->SetRtcEventLog(nullptr);
  channel_->GetAudioFrameWithInfo(16000, &frame);
  EXPECT_EQ(std::vector<uint32_t>{0x11}, log.playout_ssrcs);
}

TEST_F(ChannelTest, PayloadsWhileNotPlayingAreCountedButNotDecoded) {
  Connect();
  channel_->RegisterDefaultReceiveCodecs();
  for (uint16_t seq = 1; seq <= 3; ++seq) {
    const std::vector<uint8_t> packet = MediaPacket(seq, 160u * seq, 20);
    channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime());
  }
  EXPECT_TRUE(coding_.incoming_sequence.empty());
  CallStatistics stats;
  ASSERT_EQ(0, channel_->GetRTPStatistics(stats));
  EXPECT_EQ(3, stats.packetsReceived);
}

TEST_F(ChannelTest, HostileHeadersAreRefused) {
  ConnectPlaying();
  std::vector<uint8_t> packet = MediaPacket(1, 160, 20);
  packet[0] = 0x8f;  // 15 CSRCs that the packet does not hold.
  EXPECT_EQ(-1, channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime()));
  const std::vector<uint8_t> unknown_type = {0x80, 77, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x11, 1};
  EXPECT_EQ(-1, channel_->ReceivedRTPPacket(unknown_type.data(), unknown_type.size(),
                                            rtc::PacketTime()));
  EXPECT_TRUE(coding_.incoming_sequence.empty());
}

// Without NACK (a channel that only plays in the background) the pass waits
// for the process thread's longest wait; turning NACK on wakes it once.
TEST_F(ChannelTest, NackPassRunsAtOnceThenOnATwentyMillisecondGridWhileNackIsOn) {
  rtc::ScopedFakeClock& clock = UseFakeClock();
  clock.SetTimeNanos(1000 * rtc::kNumNanosecsPerMillisec);
  Connect();
  coding_.nack_list = {7, 9};
  EXPECT_EQ(0, channel_->TimeUntilNextProcess());
  channel_->Process();
  EXPECT_EQ(60000, channel_->TimeUntilNextProcess()) << "NACK is off";
  EXPECT_TRUE(process_thread_.woken.empty());
  channel_->SetNACKStatus(true, 250);
  EXPECT_EQ(std::vector<Module*>{channel_.get()}, process_thread_.woken);
  channel_->Process();
  EXPECT_EQ(20, channel_->TimeUntilNextProcess());
  clock.AdvanceTimeMillis(27);  // A late pass keeps the grid.
  EXPECT_EQ(0, channel_->TimeUntilNextProcess());
  channel_->Process();
  EXPECT_EQ(13, channel_->TimeUntilNextProcess());
  channel_->SetNACKStatus(true, 250);
  EXPECT_EQ(1u, process_thread_.woken.size()) << "already on";
  channel_->SetNACKStatus(false, 250);
  EXPECT_EQ(60000, channel_->TimeUntilNextProcess());
  EXPECT_EQ(1u, process_thread_.woken.size());
  EXPECT_EQ(3, coding_.nack_list_requests);
}

// With NACK on and nothing missing the pass waits; a received packet that
// leaves a gap wakes it once, onto the grid's next point (where a pass that
// had not waited would have asked), and it keeps its 20 ms grid until
// nothing is missing again.
TEST_F(ChannelTest, IdleNackPassWaitsForAGapThatAReceivedPacketLeaves) {
  rtc::ScopedFakeClock& clock = UseFakeClock();
  clock.SetTimeNanos(1000 * rtc::kNumNanosecsPerMillisec);
  ConnectPlaying();
  channel_->SetNACKStatus(true, 250);
  process_thread_.woken.clear();
  channel_->Process();
  EXPECT_EQ(60000, channel_->TimeUntilNextProcess()) << "nothing missing";
  std::vector<uint8_t> packet = MediaPacket(1, 160, 20);
  ASSERT_EQ(0, channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime()));
  EXPECT_TRUE(process_thread_.woken.empty()) << "no gap";
  coding_.nack_list = {3};
  for (uint16_t seq : {4, 5}) {
    packet = MediaPacket(seq, 160u * seq, 20);
    ASSERT_EQ(0, channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime()));
  }
  EXPECT_EQ(std::vector<Module*>{channel_.get()}, process_thread_.woken) << "woken once";
  clock.AdvanceTimeMillis(7);
  channel_->Process();
  EXPECT_EQ(1, coding_.nack_list_requests) << "the woken pass waits for the grid";
  EXPECT_EQ(13, channel_->TimeUntilNextProcess());
  clock.AdvanceTimeMillis(13);
  channel_->Process();
  EXPECT_EQ(2, coding_.nack_list_requests);
  EXPECT_EQ(20, channel_->TimeUntilNextProcess()) << "still missing";
  coding_.nack_list.clear();
  clock.AdvanceTimeMillis(20);
  channel_->Process();
  EXPECT_EQ(60000, channel_->TimeUntilNextProcess());
  EXPECT_EQ(3, coding_.nack_list_requests);
}

// Files.

TEST_F(ChannelTest, FileOperationCodes) {
  Connect();
  test::TraceRecorder traces;
  struct Case {
    const char* what;
    std::function<int()> call;
    int expected_result;
    int expected_error;
  };
  const CodecInst stereo = {100, "L16", 16000, 320, 2, 512000};
  const CodecInst no_channels = {100, "L16", 16000, 320, 0, 256000};
  const kiv_test::ScopedTempDir files("kiv_channel_files_");
  // 100 ms of silence, a stream of its own for every start.
  std::vector<std::unique_ptr<test::MemoryInStream>> streams;
  auto pcm = [&] {
    streams.emplace_back(new test::MemoryInStream(std::string(3200, '\0')));
    return streams.back().get();
  };
  const Case cases[] = {
      {"unsupported format",
       [&] { return channel_->StartPlayingFileLocally("x", false, static_cast<FileFormats>(3), 0, 1.0f, 0, nullptr); },
       -1, 8005},
      {"missing file",
       [&] { return channel_->StartPlayingFileLocally("/nonexistent/file.pcm", false, kFileFormatPcm16kHzFile, 0, 1.0f, 0, nullptr); },
       -1, 10016},
      {"empty stream",
       [&] { return channel_->StartPlayingFileAsMicrophone(static_cast<InStream*>(nullptr), kFileFormatPcm16kHzFile, 0, 1.0f, 0, nullptr); },
       -1, 10016},
      {"recording with 0 channels",
       [&] { return channel_->StartRecordingPlayout(files.File("unused.wav").c_str(), &no_channels); }, -1, 10021},
      {"stereo recording to a file",
       [&] {
         const int result = channel_->StartRecordingPlayout(files.File("stereo_playout.wav").c_str(), &stereo);
         channel_->StopRecordingPlayout();
         return result;
       },
       0, 0},
      {"stereo recording to a stream",
       [&] {
         struct NullStream : OutStream {
           bool Write(const void*, size_t) override { return true; }
         } stream;
         return channel_->StartRecordingPlayout(&stream, &stereo);
       },
       -1, 10021},
      {"microphone file while one plays",
       [&] {
         channel_->StartPlayingFileAsMicrophone(pcm(), kFileFormatPcm16kHzFile, 0, 1.0f, 0, nullptr);
         return channel_->StartPlayingFileAsMicrophone(pcm(), kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                       nullptr);
       },
       0, 8020},
      {"local file while one plays",
       [&] {
         channel_->StartPlayingFileLocally(pcm(), kFileFormatPcm16kHzFile, 0, 1.0f, 0, nullptr);
         return channel_->StartPlayingFileLocally(pcm(), kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                  nullptr);
       },
       -1, 8020},
      {"the mixer refuses the file",
       [&] {
         channel_->StopPlayingFileLocally();
         channel_->StartPlayout();
         output_mixer_->SetMixabilityStatus(channel_.get(), false);  // Behind its back.
         return channel_->StartPlayingFileLocally(pcm(), kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                  nullptr);
       },
       -1, 10035},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    statistics_.SetLastError(0);
    EXPECT_EQ(c.expected_result, c.call());
    EXPECT_EQ(c.expected_error, statistics_.LastError());
  }
  EXPECT_EQ(0, channel_->IsPlayingFileLocally()) << "the refused file is gone";
  statistics_.SetLastError(0);
  EXPECT_EQ(-1, channel_->StopRecordingPlayout()) << "not recording";
  EXPECT_EQ(0, statistics_.LastError()) << "and no code for it";
}

// A file replacing the microphone makes a stereo 32 kHz capture frame a mono
// frame of file audio at the capture rate.
TEST_F(ChannelTest, MicrophoneFileReplacesStereoCaptureWithMono) {
  Connect();
  test::MemoryInStream stream(ConstantPcm(16000, 3000));
  ASSERT_EQ(0, channel_->StartPlayingFileAsMicrophone(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                      nullptr));
  EXPECT_EQ(0, channel_->StartPlayingFileAsMicrophone(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                      nullptr))
      << "a second start is answered with 0";
  EXPECT_EQ(8020, statistics_.LastError());
  ASSERT_EQ(0, channel_->StartSend());
  CaptureStereo(3, -7000);
  channel_->StopSend();
  EXPECT_EQ(32000, coding_.last_frame_rate);
  EXPECT_EQ(1u, coding_.last_frame_channels);
  EXPECT_NEAR(3000, coding_.last_frame_first_sample, 300) << "the file's audio, not the microphone's";
  EXPECT_EQ(0, channel_->StopPlayingFileAsMicrophone());
  EXPECT_EQ(0, channel_->IsPlayingFileAsMicrophone());
}

// A microphone file of 10 ms: the next frame finds it ended and goes on
// with the microphone's own audio.
TEST_F(ChannelTest, EndedMicrophoneFileLeavesTheFrame) {
  Connect();
  test::TraceRecorder traces;
  test::MemoryInStream stream(ConstantPcm(160, 3000), false);  // No rewind: it ends.
  ASSERT_EQ(0, channel_->StartPlayingFileAsMicrophone(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                      nullptr));
  ASSERT_EQ(0, channel_->StartSend());
  CaptureStereo(2, -7000);
  channel_->StopSend();
  EXPECT_TRUE(traces.Contains("Channel::MixOrReplaceAudioWithFile() file is ended"));
  EXPECT_EQ(2u, coding_.last_frame_channels) << "the microphone frame as it came";
  EXPECT_EQ(-7000, coding_.last_frame_first_sample);
}

TEST_F(ChannelTest, LocalFileWaitsForPlayoutToJoinTheMixer) {
  Connect();
  std::string pcm(32000, '\0');
  test::MemoryInStream stream(pcm);
  ASSERT_EQ(0, channel_->StartPlayingFileLocally(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                 nullptr));
  EXPECT_EQ(1, channel_->IsPlayingFileLocally());
  EXPECT_EQ(-1, channel_->StartPlayingFileLocally(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                  nullptr));
  EXPECT_EQ(8020, statistics_.LastError());
  ASSERT_EQ(0, channel_->StartPlayout());
  AudioFrame frame;
  EXPECT_EQ(MixerParticipant::kNormal, channel_->GetAudioFrameWithInfo(16000, &frame));
  EXPECT_EQ(0, channel_->StopPlayingFileLocally());
  EXPECT_EQ(0, channel_->IsPlayingFileLocally());
}

// A local file ends in a playout read while a stop waits for the file lock
// that read holds: the stop finds the file ended and succeeds, where it
// used to find a stopped player and fail with 8030.
TEST_F(ChannelTest, AStopRacingTheEndOfALocalFileSucceeds) {
  ConnectPlaying();
  // Silence until armed; then its next read waits for the test and ends
  // the stream.
  struct EndingStream : InStream {
    int Read(void* buffer, size_t length) override {
      if (!armed) {
        memset(buffer, 0, length);
        return static_cast<int>(length);
      }
      reading.Set();
      EXPECT_TRUE(release.Wait(10000));
      return 0;
    }
    std::atomic<bool> armed{false};
    rtc::Event reading{false, false};
    rtc::Event release{false, false};
  } stream;
  ASSERT_EQ(0, channel_->StartPlayingFileLocally(&stream, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                 nullptr));
  stream.armed = true;
  std::thread playout([&] {
    AudioFrame frame;
    channel_->GetAudioFrameWithInfo(16000, &frame);
  });
  ASSERT_TRUE(stream.reading.Wait(10000));
  statistics_.SetLastError(0);
  std::atomic<long> stopper_tid{0};
  std::atomic<int> stopped{1};
  std::thread stopper([&] {
    stopper_tid = syscall(SYS_gettid);
    stopped = channel_->StopPlayingFileLocally();
  });
  // The stop's only wait is the file lock: once its thread sleeps, it is
  // there.
  auto stopper_sleeps = [&] {
    const long tid = stopper_tid.load();
    if (tid == 0) return false;
    const std::string line =
        kiv_test::ProcStatLine("/proc/self/task/" + std::to_string(tid) + "/stat");
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() &&
           line[name_end + 2] == 'S';
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!stopper_sleeps() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(stopper_sleeps());
  stream.release.Set();
  playout.join();
  stopper.join();
  EXPECT_EQ(0, stopped.load());
  EXPECT_EQ(0, statistics_.LastError());
  EXPECT_EQ(0, channel_->IsPlayingFileLocally());
}

// Intake, the NACK pass, playout and settings from their own threads at
// once (run under TSan in CI): every packet is taken and counted, RED ones
// split, and reaches the coding module in its order; every playout frame is
// a frame; the settings hold what was set last.
TEST_F(ChannelTest, IntakeNackPlayoutAndSettingsRunTogether) {
  ConnectPlaying();
  std::atomic<bool> stop{false};
  // Written by the intake thread, read after it ended.
  std::vector<uint16_t> expected_sequence;
  int packets_sent = 0;
  int packets_refused = 0;
  std::thread intake([&] {
    // Every third packet is RED, its block one back a copy of the packet
    // before it (sequence numbers stay below the wrap).
    for (uint16_t seq = 1; !stop && seq < 60000; ++seq) {
      const bool red = seq % 3 == 0;
      const std::vector<uint8_t> packet =
          red ? RedPacket(seq, 160u * seq, {1}) : MediaPacket(seq, 160u * seq, 20);
      if (red) expected_sequence.push_back(seq - 1);
      expected_sequence.push_back(seq);
      if (channel_->ReceivedRTPPacket(packet.data(), packet.size(), rtc::PacketTime()) != 0)
        ++packets_refused;
      ++packets_sent;
    }
  });
  std::thread nack([&] {
    while (!stop) {
      channel_->TimeUntilNextProcess();
      channel_->Process();
    }
  });
  std::atomic<int> frames_played{0};
  int frames_wrong = 0;  // Written by the playout thread, read after it ended.
  std::thread playout([&] {
    AudioFrame frame;
    while (!stop) {
      const MixerParticipant::AudioFrameInfo info = channel_->GetAudioFrameWithInfo(16000, &frame);
      if (info == MixerParticipant::kError || frame.sample_rate_hz_ != 16000 ||
          frame.samples_per_channel_ != 160) {
        ++frames_wrong;
      }
      ++frames_played;
    }
  });
  // Settings keep changing until every other thread has done its work.
  auto others_ran = [&] {
    std::lock_guard<std::mutex> lock(coding_.lock);
    return coding_.nack_list_requests > 0 && !coding_.incoming_sequence.empty() &&
           frames_played > 0;
  };
  int i = 0;
  for (; i < 300 || !others_ran(); ++i) {
    channel_->SetChannelPlayoutGain(i % 2 ? 0.5f : 1.0f);
    channel_->SetInputMute(i % 2 == 0);
    channel_->SetRTCPStatus(i % 3 != 0);
    channel_->SetReceiveAudioLevelIndicationStatus(i % 2 == 0, 1);
    channel_->SetNACKStatus(i % 2 == 0, 250);
    CallStatistics stats;
    channel_->GetRTPStatistics(stats);
  }
  const int last = i - 1;
  stop = true;
  intake.join();
  nack.join();
  playout.join();

  EXPECT_EQ(0, packets_refused);
  CallStatistics stats;
  ASSERT_EQ(0, channel_->GetRTPStatistics(stats));
  EXPECT_EQ(packets_sent, stats.packetsReceived);
  {
    std::lock_guard<std::mutex> lock(coding_.lock);
    EXPECT_EQ(expected_sequence, coding_.incoming_sequence);
  }
  EXPECT_EQ(0, frames_wrong);
  EXPECT_EQ(last % 2 == 0, channel_->InputMute());
  bool rtcp = false;
  ASSERT_EQ(0, channel_->GetRTCPStatus(rtcp));
  EXPECT_EQ(last % 3 != 0, rtcp);
}

TEST_F(ChannelTest, DetachedSendCongestionControlStoresNoPackets) {
  Connect();
  RtpRtcpModule* module = nullptr;
  RtpReceiverImpl* receiver = nullptr;
  channel_->GetRtpRtcp(&module, &receiver);
  test::RecordingPacer pacer;
  channel_->AttachSendCongestionControl(&pacer, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(module->StorePackets());
  channel_->DetachSendCongestionControl();
  EXPECT_FALSE(module->StorePackets());
}

TEST_F(ChannelTest, ReportsReachTheEncoderUnlessTransportWideLossIsUsed) {
  for (const char* trial : {"", "UseTwccPlrForAna/Enabled/"}) {
    SCOPED_TRACE(trial);
    kiv_test::ScopedFieldTrials trials(trial);
    ChannelConfig config;
    test::ScriptedCodingLog coding;
    config.audio_coding_factory = test::ScriptedChannelAudioCoding::Factory(&coding);
    Channel channel(1, 1, config);
    struct LossEncoder : AudioEncoder {
      int SampleRateHz() const override { return 16000; }
      size_t NumChannels() const override { return 1; }
      size_t Num10MsFramesInNextPacket() const override { return 1; }
      size_t Max10MsFramesInAPacket() const override { return 1; }
      int GetTargetBitrate() const override { return 32000; }
      void Reset() override {}
      void OnReceivedUplinkPacketLossFraction(float fraction) override { losses.push_back(fraction); }
      AudioEncodedInfo EncodeImpl(uint32_t, const int16_t*, size_t, rtc::Buffer*) override {
        return AudioEncodedInfo();
      }
      std::vector<float> losses;
    };
    auto encoder = std::make_unique<LossEncoder>();
    LossEncoder* raw = encoder.get();
    ASSERT_TRUE(channel.SetEncoder(111, std::move(encoder)));
    channel.OnUplinkPacketLossRate(0.25f);  // Direct: always.
    channel.OnTransportWideUplinkLoss(0.5f);
    const bool transport_wide = std::string(trial).empty() == false;
    EXPECT_EQ(transport_wide ? (std::vector<float>{0.25f, 0.5f}) : std::vector<float>{0.25f},
              raw->losses);
  }
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
