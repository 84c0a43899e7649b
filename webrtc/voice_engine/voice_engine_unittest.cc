#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/live_threads.h"
#include "test/support/recorded_lines.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_processing/audio_processing_impl.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/recording_submodules.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_codec.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voe_network.h"
#include "webrtc/voice_engine/include/voe_rtp_rtcp.h"
#include "webrtc/voice_engine/trace_recorder_for_test.h"

namespace webrtc {
namespace {

class NullTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// Keeps the last sample of every L16 packet sent (big-endian): the primary
// block's, whether the packet is plain or redundant audio.
class L16LastSamples : public Transport {
 public:
  bool SendRtp(const uint8_t* packet, size_t length, const PacketOptions&) override {
    if (length >= 14)
      samples.Add(static_cast<int16_t>(packet[length - 2] << 8 | packet[length - 1]));
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
  kiv_test::Recorded<int16_t> samples;
};

// One engine and every interface of it.
class VoiceEngineTest : public ::testing::Test {
 protected:
  VoiceEngineTest()
      : engine_(VoiceEngine::Create()),
        base_(VoEBase::GetInterface(engine_)),
        codec_(VoECodec::GetInterface(engine_)),
        network_(VoENetwork::GetInterface(engine_)),
        rtp_(VoERTP_RTCP::GetInterface(engine_)),
        file_(VoEFile::GetInterface(engine_)) {}
  ~VoiceEngineTest() override {
    file_->Release();
    rtp_->Release();
    network_->Release();
    codec_->Release();
    base_->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine_));
  }

  VoiceEngine* engine_;
  VoEBase* base_;
  VoECodec* codec_;
  VoENetwork* network_;
  VoERTP_RTCP* rtp_;
  VoEFile* file_;
};

TEST_F(VoiceEngineTest, VersionAndRepeatedInit) {
  char version[1024];
  memset(version, 'x', sizeof(version));
  ASSERT_EQ(0, base_->GetVersion(version));
  EXPECT_EQ(0, memcmp(version, "VoiceEngine 4.1.0\n", 19)) << "text, line feed and zero";
  EXPECT_EQ(-1, base_->GetVersion(nullptr));
  EXPECT_EQ(8005, base_->LastError());
  ASSERT_EQ(0, base_->Init());
  AudioDeviceModuleImpl* adm = base_->audio_device_module();
  EXPECT_EQ(0, base_->Init()) << "a second Init changes nothing";
  EXPECT_EQ(adm, base_->audio_device_module());
}

// Init sets the processing defaults in order; a refused noise suppression
// level stops it with 8097 left as the last error.
TEST_F(VoiceEngineTest, InitConfiguresProcessingAndStopsAtARefusedSetting) {
  for (int ns_result : {0, -1}) {
    SubmoduleScript script;
    script.ns_level_result = ns_result;
    rtc::scoped_refptr<AudioProcessing> apm =
        AudioProcessingImpl::Create(OptionConfig(), RecordingSubmodules(&script));
    VoiceEngine* engine = VoiceEngine::Create();
    VoEBase* base = VoEBase::GetInterface(engine);
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    if (ns_result == 0) {
      EXPECT_EQ(0, base->Init(nullptr, apm.get()));
      EXPECT_EQ(0, base->LastError());
      EXPECT_NE(script.calls.end(), std::find(script.calls.begin(), script.calls.end(),
                                              "agc.mode " + std::to_string(GainControl::kAnalogAdaptive)));
      EXPECT_TRUE(apm->gain_control()->enabled());
    } else {
      EXPECT_EQ(-1, base->Init(nullptr, apm.get()));
      EXPECT_EQ(8097, base->LastError());
      EXPECT_TRUE(log.Contains("Failed to set noise suppression level: 1"));
      EXPECT_FALSE(apm->gain_control()->enabled()) << "set-up stops at the refusal";
    }
    EXPECT_NE(script.calls.end(), std::find(script.calls.begin(), script.calls.end(), "ns.level 1"));
    base->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine));
  }
}

TEST(VoiceEngineObjectTest, DeleteWithASecondHolderKeepsTheEngine) {
  test::TraceRecorder traces;
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  VoiceEngine* owner = engine;
  EXPECT_TRUE(VoiceEngine::Delete(owner));
  EXPECT_EQ(nullptr, owner);
  EXPECT_TRUE(traces.Contains(
      "VoiceEngine::Delete did not release the very last reference.  1 references remain."));
  EXPECT_EQ(0, base->Init()) << "still alive for the holder";
  EXPECT_EQ(0, base->Release());
  EXPECT_TRUE(traces.Contains("VoiceEngineImpl self deleting"));
  VoiceEngine* none = nullptr;
  EXPECT_FALSE(VoiceEngine::Delete(none));
  EXPECT_EQ(nullptr, VoEBase::GetInterface(nullptr));
}

TEST_F(VoiceEngineTest, OperationsBeforeInitAnswerNotInitialised) {
  NullTransport transport;
  CodecInst codec;
  bool flag = false;
  unsigned int ssrc = 0;
  const std::vector<std::pair<const char*, std::function<int()>>> refused = {
      {"CreateChannel", [&] { return base_->CreateChannel(); }},
      {"StartPlayout", [&] { return base_->StartPlayout(0); }},
      {"StartSend", [&] { return base_->StartSend(0); }},
      {"SetSendCodec", [&] { codec_->GetCodec(0, codec); return codec_->SetSendCodec(0, codec); }},
      {"SetBitRate", [&] { return codec_->SetBitRate(0, 32000); }},
      {"GetFECStatus", [&] { return codec_->GetFECStatus(0, flag); }},
      {"SetLocalSSRC", [&] { return rtp_->SetLocalSSRC(0, 5); }},
      {"GetLocalSSRC", [&] { return rtp_->GetLocalSSRC(0, ssrc); }},
      {"StopPlayingFileLocally", [&] { return file_->StopPlayingFileLocally(0); }},
      {"StopRecordingMicrophone", [&] { return file_->StopRecordingMicrophone(); }},
  };
  for (const auto& op : refused) {
    SCOPED_TRACE(op.first);
    EXPECT_EQ(-1, op.second());
    EXPECT_EQ(8026, base_->LastError());
  }
  EXPECT_EQ(21, codec_->NumOfCodecs());
  EXPECT_EQ(0, codec_->GetCodec(0, codec));
  EXPECT_EQ(-1, codec_->GetCodec(21, codec));
  EXPECT_EQ(8004, base_->LastError());
  // No channel yet, but no initialisation check either: the lookup fails.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, network_->RegisterExternalTransport(0, transport));
  EXPECT_TRUE(log.Contains("RegisterExternalTransport: Failed to locate channel: 0"));
}

class InitializedEngineTest : public VoiceEngineTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, base_->Init());
    channel_ = base_->CreateChannel();
    ASSERT_EQ(0, channel_);
    ASSERT_EQ(0, network_->RegisterExternalTransport(channel_, transport_));
  }
  void TearDown() override { base_->DeleteChannel(channel_); }

  NullTransport transport_;
  int channel_ = -1;
};

TEST_F(InitializedEngineTest, UnknownChannelsAreNamedByTheOperation) {
  bool flag;
  struct Case {
    const char* text;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"StartPlayout() failed to locate channel", [&] { return base_->StartPlayout(7); }},
      {"StartBackgroundPlayout() failed to locate channel",
       [&] { return base_->StartBackgroundPlayout(7); }},
      {"StartSend() failed to locate channel", [&] { return base_->StartSend(7); }},
      {"StartReceive() failed to locate channel", [&] { return base_->StartReceive(7); }},
      {"StopSend() failed to locate channel", [&] { return base_->StopSend(7); }},
      {"SetBitRate() failed to locate channel", [&] { return codec_->SetBitRate(7, 32000); }},
      {"GetFECStatus() failed to locate channel", [&] { return codec_->GetFECStatus(7, flag); }},
      {"SetRTCPStatus() failed to locate channel", [&] { return rtp_->SetRTCPStatus(7, true); }},
      {"StopPlayingFileLocally() failed to locate channel", [&] { return file_->StopPlayingFileLocally(7); }},
      {"StopPlayingFileLocally() failed to locate channel", [&] { return file_->LocalFilePlaying(7); }},
      {"StopPlayingFileLocally() failed to locate channel", [&] { return file_->SetLocalFileVolume(7, 0.5f); }},
      {"IsPlayingFileAsMicrophone() failed to locate channel", [&] { return file_->SetMicFileVolume(7, 0.5f); }},
      {"AssociateSendChannel() failed to locate accociate_send_channel",
       [&] { return base_->AssociateSendChannel(channel_, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Fresh per case: several operations share a text.
    test::TraceRecorder traces;
    EXPECT_EQ(-1, c.call());
    EXPECT_EQ(8002, base_->LastError());
    EXPECT_TRUE(traces.Contains(std::string(c.text) + " (error=8002)"));
  }
}

TEST_F(InitializedEngineTest, LegacyInterfaceChecks) {
  test::TraceRecorder traces;
  CodecInst l16 = {107, "l16", 16000, 960, 1, 256000};
  EXPECT_EQ(-1, codec_->SetSendCodec(channel_, l16));
  EXPECT_TRUE(traces.Contains("SetSendCodec() invalid L16 packet size (error=8005)"));
  l16.pacsize = 959;
  codec_->SetSendCodec(channel_, l16);
  EXPECT_TRUE(traces.Contains("SetSendCodec() invalid codec (error=8005)"))
      << "959 passes the size check and is refused by the codec table";
  for (const char* name : {"red", "cn", "telephone-event", "RED"}) {
    SCOPED_TRACE(name);
    CodecInst codec = {100, "", 8000, 160, 1, 64000};
    strncpy(codec.plname, name, sizeof(codec.plname) - 1);
    EXPECT_EQ(-1, codec_->SetSendCodec(channel_, codec));
    EXPECT_EQ(8005, base_->LastError());
  }
  for (size_t channels : {size_t{0}, size_t{3}}) {
    CodecInst codec = {0, "PCMU", 8000, 160, channels, 64000};
    EXPECT_EQ(-1, codec_->SetSendCodec(channel_, codec));
    EXPECT_TRUE(traces.Contains("SetSendCodec() invalid number of channels (error=8005)"));
  }
  CodecInst opus;
  ASSERT_EQ(0, AudioCodingModule::CodecByName("opus", &opus, 48000, 2));
  EXPECT_EQ(0, codec_->SetSendCodec(channel_, opus));

  struct CnCase {
    int type;
    int frequency;
    int error;
  };
  for (const CnCase& c : {CnCase{95, 16000, 8009}, CnCase{128, 16000, 8009},
                          CnCase{96, 8000, 8008}, CnCase{127, 8000, 8008}}) {
    EXPECT_EQ(-1, codec_->SetSendCNPayloadType(channel_, c.type, c.frequency));
    EXPECT_EQ(c.error, base_->LastError()) << c.type << "/" << c.frequency;
  }
  EXPECT_EQ(0, codec_->SetSendCNPayloadType(channel_, 96, 16000));
  EXPECT_EQ(0, codec_->SetSendCNPayloadType(channel_, 127, 32000));

  EXPECT_EQ(-1, rtp_->SetSendAudioLevelIndicationStatus(channel_, true, 0));
  EXPECT_EQ(-1, rtp_->SetSendAudioLevelIndicationStatus(channel_, true, 15));
  EXPECT_EQ(8005, base_->LastError());
  EXPECT_EQ(0, rtp_->SetSendAudioLevelIndicationStatus(channel_, false, 0));
  EXPECT_EQ(0, rtp_->SetSendAudioLevelIndicationStatus(channel_, true, 14));
}

TEST_F(InitializedEngineTest, NetworkInterfaceChecksPacketLengths) {
  kiv_test::CapturingLogSink log;
  std::vector<uint8_t> packet(1293, 0);
  packet[0] = 0x80;
  for (size_t length : {size_t{11}, size_t{1293}}) {
    EXPECT_EQ(-1, network_->ReceivedRTPPacket(channel_, packet.data(), length));
    EXPECT_TRUE(log.Contains("ReceivedRTPPacket: Invalid packet length: " + std::to_string(length)));
  }
  log.Clear();
  for (size_t length : {size_t{12}, size_t{1292}}) {
    network_->ReceivedRTPPacket(channel_, packet.data(), length);
  }
  EXPECT_FALSE(log.Contains("Invalid packet length"));
  EXPECT_EQ(-1, network_->ReceivedRTCPPacket(channel_, packet.data(), 3));
  EXPECT_TRUE(log.Contains("ReceivedRTCPPacket: Invalid packet length: 3"));
  log.Clear();
  network_->ReceivedRTCPPacket(channel_, packet.data(), 4);
  EXPECT_FALSE(log.Contains("Invalid packet length"));
  ASSERT_EQ(0, network_->DeRegisterExternalTransport(channel_));
  EXPECT_EQ(-1, network_->ReceivedRTPPacket(channel_, packet.data(), 20));
  EXPECT_TRUE(log.Contains("ReceivedRTPPacket: No external transport for channel: 0"));
  network_->RegisterExternalTransport(channel_, transport_);
}

TEST_F(InitializedEngineTest, DeviceRecordsWhileAChannelSendsOrTheMicrophoneIsRecorded) {
  kiv_test::CapturingLogSink log;
  AudioDeviceModuleImpl* adm = base_->audio_device_module();
  ASSERT_EQ(0, base_->StartSend(channel_));
  EXPECT_TRUE(adm->Recording());
  EXPECT_TRUE(base_->IsSending(channel_));
  EXPECT_EQ(0, base_->StartSend(channel_)) << "already sending";
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_FALSE(adm->Recording());

  const kiv_test::ScopedTempDir files("kiv_voe_microphone_");
  const std::string file = files.File("microphone.pcm");
  ASSERT_EQ(0, file_->StartRecordingMicrophone(file.c_str()));
  EXPECT_TRUE(adm->Recording());
  ASSERT_EQ(0, base_->StartSend(channel_));
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_TRUE(adm->Recording()) << "the microphone is still recorded";
  ASSERT_EQ(0, base_->StartSend(channel_));
  EXPECT_EQ(0, file_->StopRecordingMicrophone());
  EXPECT_TRUE(adm->Recording()) << "a channel still sends";
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_FALSE(adm->Recording());

  ASSERT_EQ(0, base_->StartPlayout(channel_));
  EXPECT_TRUE(adm->Playing());
  ASSERT_EQ(0, base_->StopPlayout(channel_));
  EXPECT_FALSE(adm->Playing());
  // Each device step is reported with its period and how long it took.
  for (int period : {1, 2, 4, 5}) {
    EXPECT_TRUE(log.Contains("Audio Device Period: " + std::to_string(period) +
                             " audioLayer: "))
        << period;
  }
  EXPECT_TRUE(log.Contains("rslt: 0 timeCost: "));
  remove(file.c_str());
}

// A channel playing in the background (the service's recording tap) runs
// the playout device, and its pump thread, only while a call does: from
// the first send (a publish) or while another channel plays (a subscribed
// stream). With only it left and nothing sending, the device stops: a
// joined participant with no call runs no playout pump.
TEST_F(InitializedEngineTest, BackgroundPlayoutRunsTheDeviceOnlyWhileACallDoes) {
  constexpr char kPlayoutPump[] = "webrtc_nexo_aud";
  AudioDeviceModuleImpl* adm = base_->audio_device_module();
  const int background = base_->CreateChannel();
  ASSERT_GE(background, 0);
  ASSERT_EQ(0, base_->StartBackgroundPlayout(background));
  EXPECT_EQ(0, base_->StartBackgroundPlayout(background)) << "already playing";
  EXPECT_TRUE(base_->IsPlaying(background));
  EXPECT_FALSE(adm->Playing());
  EXPECT_EQ(0, kiv_test::LiveThreadsNamed(kPlayoutPump));

  ASSERT_EQ(0, base_->StartSend(channel_));
  EXPECT_TRUE(adm->Playing()) << "a publish";
  EXPECT_EQ(1, kiv_test::LiveThreadsNamed(kPlayoutPump));
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_FALSE(adm->Playing());
  EXPECT_EQ(0, kiv_test::LiveThreadsNamed(kPlayoutPump));

  ASSERT_EQ(0, base_->StartPlayout(channel_));
  EXPECT_TRUE(adm->Playing()) << "a subscribed stream";
  ASSERT_EQ(0, base_->StopPlayout(channel_));
  EXPECT_FALSE(adm->Playing());
  EXPECT_TRUE(base_->IsPlaying(background));

  // Started while a channel sends, the device starts at once; the channel
  // deleted, it stops, since the sending channel does not play.
  ASSERT_EQ(0, base_->StopPlayout(background));
  ASSERT_EQ(0, base_->StartSend(channel_));
  EXPECT_FALSE(adm->Playing());
  ASSERT_EQ(0, base_->StartBackgroundPlayout(background));
  EXPECT_TRUE(adm->Playing());
  ASSERT_EQ(0, base_->DeleteChannel(background));
  EXPECT_FALSE(adm->Playing());
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_EQ(-1, base_->StartBackgroundPlayout(background)) << "deleted";
}

// A track source's PCM pushed through the engine's audio transport is
// encoded by the channel it names while that channel sends: its packets
// carry the pushed samples, resampled to the codec's rate; blocks of other
// sample sizes are refused with a line and encode nothing.
TEST_F(VoiceEngineTest, PushedCaptureDataIsEncodedOnTheSendingChannel) {
  ASSERT_EQ(0, base_->Init());
  const int channel = base_->CreateChannel();
  ASSERT_LE(0, channel);
  L16LastSamples transport;
  ASSERT_EQ(0, network_->RegisterExternalTransport(channel, transport));
  const CodecInst l16 = {96, "L16", 16000, 160, 1, 256000};
  ASSERT_EQ(0, codec_->SetSendCodec(channel, l16));
  // 10 ms at 48 kHz of three levels: one pushed before the channel sends,
  // one in 8-bit blocks, one that is encoded.
  const std::vector<int16_t> early(480, 2000), eight_bit(480, 3000), block(480, 1000);
  base_->audio_transport()->PushCaptureData(channel, early.data(), 16, 48000, 1, 480);
  ASSERT_EQ(0, base_->StartSend(channel));
  kiv_test::CapturingLogSink log;
  base_->audio_transport()->PushCaptureData(channel, eight_bit.data(), 8, 48000, 1, 480);
  EXPECT_TRUE(log.Contains("PushCaptureData: 8-bit samples refused"));
  for (int i = 0; i < 20; ++i)
    base_->audio_transport()->PushCaptureData(channel, block.data(), 16, 48000, 1, 480);
  // Past the resampler's first block the pushed level arrives whole; the
  // encoder queue keeps the order, so anything of the refused pushes would
  // have come before.
  EXPECT_TRUE(transport.samples.WaitForCountIf([](int16_t s) { return s == 1000; }, 19));
  ASSERT_EQ(0, base_->StopSend(channel));
  EXPECT_EQ(0u, transport.samples.CountIf([](int16_t s) { return s > 1100; }));
  network_->DeRegisterExternalTransport(channel);
  base_->DeleteChannel(channel);
}

}  // namespace
}  // namespace webrtc
