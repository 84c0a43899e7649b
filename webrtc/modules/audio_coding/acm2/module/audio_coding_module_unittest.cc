/*
 * Tests the audio coding module from single calls up to whole conversations between two modules.
 * The send tests push 10 ms frames in and look at the packets that RecordingTransport collected.
 * The receive tests insert hand-made packets, either through the module or straight into an
 * AcmReceiver, and look at decoders, statistics and played samples. The end-to-end tests connect
 * two modules with LoopbackTransport and let SendAndPlay drive both in 10 ms steps. Tests that
 * depend on time install a fake clock and set it before they create a module or receiver.
 */
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_receiver.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_resampler.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module_impl.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_decoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/test/ogg_opus_file.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// 10^12 ns, or 1000 s. The int64_t factor matters: the product of two plain ints would overflow.
constexpr int64_t kStartNs = int64_t{1000000} * 1000000;

CodecInst Inst(int pltype, const char* name, int plfreq, int pacsize, size_t channels, int rate) {
  CodecInst inst = {pltype, "", plfreq, pacsize, channels, rate};
  // The copy leaves the last byte of the zeroed array untouched, so the name stays terminated
  // whatever its length.
  strncpy(inst.plname, name, sizeof(inst.plname) - 1);
  return inst;
}

// The fourth value is the packet size in samples per channel, and the tests derive their frame
// counts from it: 160 at 8 kHz is 20 ms or two Add10MsData calls, 640 at 16 kHz is 40 ms or four,
// 320 at 32 kHz is 10 ms or one.
const CodecInst kPcmu = Inst(0, "PCMU", 8000, 160, 1, 64000);
const CodecInst kPcma = Inst(8, "PCMA", 8000, 160, 1, 64000);
const CodecInst kOpus16 = Inst(120, "opus", 16000, 640, 1, 16000);
const CodecInst kOpus48 = Inst(121, "opus", 48000, 960, 1, 64000);
const CodecInst kL16Mono32 = Inst(109, "L16", 32000, 320, 1, 512000);
const CodecInst kRed = Inst(127, "red", 8000, 0, 1, 0);
const CodecInst kIlbc30 = Inst(102, "ILBC", 8000, 240, 1, 13300);

// Every packet the module delivers.
struct SentPacket {
  AudioPacketFrameType frame_type;
  uint8_t payload_type;
  uint32_t timestamp;
  int64_t capture_time_ms;
  std::vector<uint8_t> payload;
  // The three fragment vectors run in parallel, one entry a block, and stay empty for a packet
  // without a fragmentation header.
  std::vector<size_t> fragment_lengths;
  std::vector<uint16_t> fragment_time_diffs;
  std::vector<uint8_t> fragment_payload_types;
};

// Copies the payload and the fragmentation lists, so a test can look at packets after SendData has
// returned, whatever happens to the buffers behind the pointers.
class RecordingTransport : public PacketizationCallback {
 public:
  int32_t SendData(AudioPacketFrameType frame_type, uint8_t payload_type, uint32_t timestamp,
                   int64_t capture_time_ms, const uint8_t* payload_data, float, size_t payload_len_bytes,
                   const RTPFragmentationHeader* fragmentation) override {
    SentPacket p{frame_type, payload_type, timestamp, capture_time_ms, {}, {}, {}, {}};
    // An empty packet must not depend on payload_data, which has no bytes to offer then.
    if (payload_len_bytes > 0)
      p.payload.assign(payload_data, payload_data + payload_len_bytes);
    if (fragmentation) {
      for (uint16_t i = 0; i < fragmentation->fragmentation_count; ++i) {
        p.fragment_lengths.push_back(fragmentation->fragmentation_length[i]);
        p.fragment_time_diffs.push_back(fragmentation->fragmentation_time_diff[i]);
        p.fragment_payload_types.push_back(fragmentation->fragmentation_pl_type[i]);
      }
    }
    packets.push_back(std::move(p));
    return 0;
  }
  std::vector<SentPacket> packets;
};

std::unique_ptr<AudioCodingModule> MakeModule() {
  AcmConfig config;
  return AudioCodingModule::Create(config);
}

// 10 ms of `channels` x rate / 100 samples, each channel its own ramp.
void Fill(AudioFrame* frame, int rate, size_t channels, uint32_t timestamp, int16_t left = 1000,
          int16_t right = 3000) {
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  // Exact for the rates used here: 441 samples at 44100 Hz, 480 at 48000 Hz. These are per
  // channel, so a stereo frame holds twice as many values.
  frame->samples_per_channel_ = static_cast<size_t>(rate / 100);
  frame->timestamp_ = timestamp;
  int16_t* data = frame->mutable_data();
  for (size_t i = 0; i < frame->samples_per_channel_; ++i) {
    // Channels are interleaved: in stereo, sample i of the left channel sits at 2i and that of the
    // right at 2i + 1.
    data[i * channels] = left;
    if (channels == 2)
      data[i * channels + 1] = right;
  }
}

TEST(AudioCodingModuleSendTest, RefusesFramesItCannotEncodeWithTheirTexts) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  AudioFrame frame;
  kiv_test::CapturingLogSink log;
  // A well-formed frame, so the missing codec is what makes the call fail.
  Fill(&frame, 48000, 1, 0);
  EXPECT_EQ(-1, acm->Add10MsData(frame));
  EXPECT_EQ(1, log.CountExact("Add10MsData failed: No send codec is registered."));

  ASSERT_EQ(0, acm->RegisterSendCodec(kPcmu));
  struct Case {
    int rate;
    size_t samples;
    size_t channels;
    const char* text;
  };
  // 48001 still gives 480 samples in integer division, so that case is wrong in its rate alone. A
  // length of 0 does not match the rate either, so the zero check has to report before the check
  // of rate against length.
  const Case kCases[] = {
      {48000, 0, 1, "Cannot Add 10 ms audio, payload length is zero"},
      {48001, 480, 1, "Cannot Add 10 ms audio, input frequency not valid"},
      {44100, 480, 1, "Cannot Add 10 ms audio, input frequency and length doesn't match"},
      {48000, 480, 3, "Cannot Add 10 ms audio, invalid number of channels."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    frame.sample_rate_hz_ = c.rate;
    frame.samples_per_channel_ = c.samples;
    frame.num_channels_ = c.channels;
    // Clearing between cases makes the count of 1 belong to the call that follows.
    log.Clear();
    EXPECT_EQ(-1, acm->Add10MsData(frame));
    EXPECT_EQ(1, log.CountExact(c.text));
  }
  // 441 samples at 44.1 kHz are 10 ms: resampled to the encoder's 8 kHz.
  RecordingTransport transport;
  acm->SetPacketizationCallback(&transport);
  // Two frames fill one 20 ms PCMU packet: 441 samples become 80 at 8 kHz, and 2 x 80 samples at
  // one byte each are the 160 bytes expected below.
  for (uint32_t i = 0; i < 2; ++i) {
    Fill(&frame, 44100, 1, i * 441);
    EXPECT_GE(acm->Add10MsData(frame), 0);
  }
  ASSERT_EQ(1u, transport.packets.size());
  EXPECT_EQ(160u, transport.packets[0].payload.size());
}

TEST(AudioCodingModuleSendTest, RtpTimestampsFollowTheEncoderRate) {
  struct Case {
    CodecInst codec;
    int input_rate;
    uint32_t step;  // Between packets.
  };
  // The steps are packet durations in the encoder's samples. Four 48 kHz frames advance the input
  // by 1920, which is 640 at 16 kHz; two advance it by 960, which is 160 at 8 kHz.
  for (const Case& c : {Case{kOpus48, 48000, 960}, Case{kOpus16, 48000, 640}, Case{kPcmu, 48000, 160}}) {
    SCOPED_TRACE(c.codec.pltype);
    std::unique_ptr<AudioCodingModule> acm = MakeModule();
    ASSERT_EQ(0, acm->RegisterSendCodec(c.codec));
    RecordingTransport transport;
    acm->SetPacketizationCallback(&transport);
    AudioFrame frame;
    // The first packet carries this value unscaled; the conversion to the encoder's rate applies
    // to the advance from there.
    const uint32_t first = 0x10000;
    // 200 ms of audio: ten packets of 20 ms or five of 40 ms, enough for several differences.
    for (uint32_t i = 0; i < 20; ++i) {
      Fill(&frame, c.input_rate, 1, first + i * 480);
      ASSERT_GE(acm->Add10MsData(frame), 0);
    }
    ASSERT_GE(transport.packets.size(), 3u);
    EXPECT_EQ(first, transport.packets[0].timestamp);
    for (size_t i = 1; i < transport.packets.size(); ++i) {
      // Unsigned subtraction, so the difference would hold across a 32-bit timestamp wrap as well.
      EXPECT_EQ(c.step, transport.packets[i].timestamp - transport.packets[i - 1].timestamp);
      EXPECT_EQ(c.codec.pltype, transport.packets[i].payload_type);
    }
  }
}

TEST(AudioCodingModuleSendTest, AnInputGapMovesTheRtpTimestampsInEncoderSamples) {
  // (T - X) x Fe / frame rate in 64 bits: 480 input samples are 480 at
  // 48 kHz and 160 at 16 kHz (truncating the ratio 1/3 first gave 0).
  struct Case {
    CodecInst codec;
    uint32_t expected_jump;  // Packet-to-packet step across the gap.
  };
  for (const Case& c : {Case{kOpus48, 960 + 480}, Case{kOpus16, 640 + 160}}) {
    SCOPED_TRACE(c.codec.pltype);
    std::unique_ptr<AudioCodingModule> acm = MakeModule();
    ASSERT_EQ(0, acm->RegisterSendCodec(c.codec));
    RecordingTransport transport;
    acm->SetPacketizationCallback(&transport);
    kiv_test::CapturingLogSink log;
    AudioFrame frame;
    // 960 / 480 = 2 frames for 48 kHz opus, 640 / 160 = 4 for 16 kHz opus.
    const size_t frames_per_packet = static_cast<size_t>(c.codec.pacsize / (c.codec.plfreq / 100));
    uint32_t ts = 0;
    for (size_t i = 0; i < 3 * frames_per_packet; ++i) {
      // Placed at a packet boundary, the gap falls between two packets and not inside one. For 16
      // kHz opus the frame expected at 4 x 480 = 1920 arrives as 2400.
      if (i == frames_per_packet)
        ts += 480;  // One 10 ms frame missing at the start of the second packet.
      Fill(&frame, 48000, 1, ts);
      ASSERT_GE(acm->Add10MsData(frame), 0);
      ts += 480;
    }
    // One line for the whole run: after the gap the module expects timestamps that follow the new
    // value, so the later frames raise no further report of this one.
    EXPECT_EQ(1, log.CountExact("Unexpected input timestamp: " + std::to_string(frames_per_packet * 480 + 480) +
                                ", expected: " + std::to_string(frames_per_packet * 480)));
    ASSERT_EQ(3u, transport.packets.size());
    EXPECT_EQ(c.expected_jump, transport.packets[1].timestamp - transport.packets[0].timestamp);
  }
}

// The big-endian samples of an L16 payload.
std::vector<int16_t> L16Samples(const std::vector<uint8_t>& payload) {
  std::vector<int16_t> samples;
  // Testing i + 1 against the size drops an odd trailing byte and also copes with an empty
  // payload, where size() - 1 would wrap.
  for (size_t i = 0; i + 1 < payload.size(); i += 2)
    samples.push_back(static_cast<int16_t>((payload[i] << 8) | payload[i + 1]));
  return samples;
}

TEST(AudioCodingModuleSendTest, StereoIntoAMonoEncoderIsDownMixedAndMutedIsZeros) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  // L16 carries the samples unchanged and this entry has 10 ms packets, so each Add10MsData call
  // yields a packet whose samples can be compared exactly.
  ASSERT_EQ(0, acm->RegisterSendCodec(kL16Mono32));
  RecordingTransport transport;
  acm->SetPacketizationCallback(&transport);
  AudioFrame frame;
  // The sum, -1999, is odd and negative on purpose of the comparison below: a shift rounds it down
  // to -1000, a division by two would give -999.
  Fill(&frame, 32000, 2, 0, 1001, -3000);
  ASSERT_GT(acm->Add10MsData(frame), 0);
  Fill(&frame, 32000, 2, 320);
  // Mute has to follow Fill, because Fill writes through mutable_data, which ends the muted state.
  // The nonzero samples written before must not reach the packet.
  frame.Mute();
  ASSERT_GT(acm->Add10MsData(frame), 0);
  ASSERT_EQ(2u, transport.packets.size());
  const std::vector<int16_t> mixed = L16Samples(transport.packets[0].payload);
  ASSERT_EQ(320u, mixed.size());
  for (int16_t s : mixed)
    ASSERT_EQ((1001 - 3000) >> 1, s);  // Arithmetic shift: -1000.
  for (int16_t s : L16Samples(transport.packets[1].payload))
    ASSERT_EQ(0, s);
}

TEST(AudioCodingModuleSendTest, ABufferingEncoderSendsOnItsSecondCall) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  ASSERT_EQ(0, acm->RegisterSendCodec(kPcmu));  // 20 ms packets.
  RecordingTransport transport;
  acm->SetPacketizationCallback(&transport);
  AudioFrame frame;
  Fill(&frame, 8000, 1, 0);
  frame.capture_time_ms_ = 777;
  // The first 10 ms stay in the encoder: success is 0 here, with no packet sent.
  EXPECT_EQ(0, acm->Add10MsData(frame));
  EXPECT_TRUE(transport.packets.empty());
  Fill(&frame, 8000, 1, 80);
  // Differs from the first frame's 777, so the check at the end can tell which frame gave the
  // packet its capture time.
  frame.capture_time_ms_ = 787;
  EXPECT_EQ(160, acm->Add10MsData(frame));
  ASSERT_EQ(1u, transport.packets.size());
  EXPECT_EQ(kAudioFrameSpeech, transport.packets[0].frame_type);
  EXPECT_EQ(777, transport.packets[0].capture_time_ms) << "the capture time of its first sample";
}

// An encoder that asks to send even when it made no bytes.
class EmptyPacketEncoder : public AudioEncoder {
 public:
  int SampleRateHz() const override { return 8000; }
  size_t NumChannels() const override { return 1; }
  // One frame a packet, so a single Add10MsData call brings the encoder to a sending decision.
  size_t Num10MsFramesInNextPacket() const override { return 1; }
  size_t Max10MsFramesInAPacket() const override { return 1; }
  int GetTargetBitrate() const override { return 8000; }
  void Reset() override {}

 protected:
  // Writes nothing to the buffer and leaves the byte count of the returned info at its default.
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t*, size_t, rtc::Buffer*) override {
    AudioEncodedInfo info;
    info.encoded_timestamp = rtp_timestamp;
    // The module must not use this type for an empty packet; the test expects 255 in its place.
    info.payload_type = 99;
    info.send_even_if_empty = true;
    return info;
  }
};

TEST(AudioCodingModuleSendTest, AnEmptyPacketToSendGoesWithTheLastPayloadType) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  EmptyPacketEncoder encoder;
  acm->SetExternalEncoder(&encoder);
  RecordingTransport transport;
  acm->SetPacketizationCallback(&transport);
  AudioFrame frame;
  Fill(&frame, 8000, 1, 0);
  // The return value counts payload bytes, so it is 0 even though a packet does go out.
  EXPECT_EQ(0, acm->Add10MsData(frame));
  ASSERT_EQ(1u, transport.packets.size());
  EXPECT_EQ(kAudioFrameEmpty, transport.packets[0].frame_type);
  EXPECT_EQ(255, transport.packets[0].payload_type);  // No packet before.
  EXPECT_TRUE(transport.packets[0].payload.empty());
}

TEST(AudioCodingModuleSendTest, CodecTypeHistogramTakesOneSampleEvery500Packets) {
  metrics::Enable();
  // The metrics are shared by the whole process; the reset drops samples that earlier tests may
  // have left.
  metrics::Reset();
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  ASSERT_EQ(0, acm->RegisterSendCodec(kPcmu));
  AudioFrame frame;
  // Two 10 ms frames make a PCMU packet, so this sends 499 packets, one short of a sample. No
  // transport is registered: the counting does not depend on one.
  for (uint32_t i = 0; i < 2 * 499; ++i) {
    Fill(&frame, 8000, 1, i * 80);
    acm->Add10MsData(frame);
  }
  EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.Encoder.CodecType"));
  // The last two frames complete packet 500.
  for (uint32_t i = 2 * 499; i < 2 * 500; ++i) {
    Fill(&frame, 8000, 1, i * 80);
    acm->Add10MsData(frame);
  }
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.Encoder.CodecType", 4));  // mu-law.
  // One bitrate sample for the whole 10 s, not one a packet.
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Audio.TargetBitrateInKbps"));
}

TEST(AudioCodingModuleSendTest, CallsThatNeedACodecWithoutOne) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  kiv_test::CapturingLogSink log;
  // Returns 0 although nothing was set; the log line is the sign that no codec was there. The Opus
  // calls below report the same condition with -1.
  EXPECT_EQ(0, acm->SetPacketLossRate(10));
  EXPECT_EQ(1, log.CountExact("SetPacketLossRate failed: No send codec is registered."));
  EXPECT_EQ(-1, acm->SetOpusApplication(0));
  EXPECT_EQ(1, log.CountExact("SetOpusApplication failed: No send codec is registered."));
  EXPECT_EQ(-1, acm->SetOpusMaxPlaybackRate(16000));
  EXPECT_EQ(-1, acm->EnableOpusDtx());
  EXPECT_EQ(-1, acm->DisableOpusDtx());
  EXPECT_EQ(-1, acm->SendFrequency());
  EXPECT_FALSE(acm->CurrentSendCodec());
  ASSERT_EQ(0, acm->RegisterSendCodec(kOpus16));
  EXPECT_EQ(16000, acm->SendFrequency());
  EXPECT_EQ(0, acm->SetOpusApplication(1));
  // Here the codec exists and the mode is refused, so this -1 has another cause than those above.
  EXPECT_EQ(-1, acm->SetOpusApplication(2));
  EXPECT_EQ(0, acm->EnableOpusDtx());
  EXPECT_EQ(120, acm->CurrentSendCodec()->pltype);
}

TEST(AudioCodingModuleSendTest, RedOverPcmuListsItsBlocksInTheFragmentation) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  ASSERT_EQ(0, acm->RegisterSendCodec(kPcmu));
  // RED joins the speech codec and does not replace it: the blocks in the packet below still have
  // payload type 0, while the packet itself has 127.
  ASSERT_EQ(0, acm->RegisterSendCodec(kRed));
  ASSERT_EQ(0, acm->SetRedEnabled(true));
  EXPECT_TRUE(acm->RedEnabled());
  RecordingTransport transport;
  acm->SetPacketizationCallback(&transport);
  AudioFrame frame;
  // Six frames make three packets. The third is examined, when an earlier block is at hand to
  // repeat.
  for (uint32_t i = 0; i < 6; ++i) {
    Fill(&frame, 8000, 1, i * 80);
    acm->Add10MsData(frame);
  }
  ASSERT_EQ(3u, transport.packets.size());
  const SentPacket& third = transport.packets[2];
  EXPECT_EQ(127, third.payload_type);
  ASSERT_EQ(2u, third.fragment_lengths.size());
  // The payload holds just the two blocks, 160 + 160 = 320 bytes. Their layout is told by the
  // fragmentation lists and not by headers inside the payload.
  EXPECT_EQ((std::vector<size_t>{160, 160}), third.fragment_lengths);
  // In the RED encoder's list order: the new block, then the one before.
  EXPECT_EQ((std::vector<uint16_t>{0, 160}), third.fragment_time_diffs);
  EXPECT_EQ((std::vector<uint8_t>{0, 0}), third.fragment_payload_types);
  EXPECT_EQ(320u, third.payload.size());
}

// Receive side.

RtpHeaderInfo Header(uint8_t payload_type, uint16_t sequence_number, uint32_t timestamp, uint32_t ssrc = 1) {
  // The fields not set here keep the defaults of RtpHeaderInfo. Tests give another ssrc to start a
  // separate stream.
  RtpHeaderInfo header;
  header.payload_type = payload_type;
  header.sequence_number = sequence_number;
  header.timestamp = timestamp;
  header.ssrc = ssrc;
  return header;
}

// For receivers built directly, without a module around them; the decoder factory is set
// explicitly here, while MakeModule passes a default config.
AcmConfig ReceiverConfig() {
  AcmConfig config;
  config.decoder_factory = CreateAudioDecoderFactory();
  return config;
}

TEST(AcmReceiverTest, RegistersBuiltInDecodersByKind) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  AcmReceiver receiver(ReceiverConfig());
  AudioSdpFormat opus_stereo("opus", 48000, 2);
  // Both opus formats at 48 kHz say two channels, so this parameter is what tells a stereo decoder
  // from a mono one.
  opus_stereo.parameters["stereo"] = "1";
  struct Case {
    CodecInst codec;
    AudioSdpFormat format;
  };
  // The order matters. The second entry reuses payload type 0 and the fourth reuses 121, so each
  // has to replace the decoder registered there before.
  const Case kCases[] = {
      {kPcmu, AudioSdpFormat("pcmu", 8000, 1)},                            // kind 0
      {Inst(0, "PCMA", 8000, 160, 1, 64000), AudioSdpFormat("pcma", 8000, 1)},  // replaces PCMU on 0
      {Inst(121, "opus", 48000, 960, 2, 64000), opus_stereo},              // kind 30
      {Inst(121, "opus", 48000, 960, 1, 64000), AudioSdpFormat("opus", 48000, 2)},  // kind 28
      {kOpus16, AudioSdpFormat("opus", 16000, 1)},                         // kind 29
      {kIlbc30, AudioSdpFormat("ilbc", 8000, 1)},                          // kind 4
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.codec.plname) + " " + std::to_string(c.codec.channels));
    const std::optional<int> index = RentACodec::FindCodecIndex(c.codec.plname, c.codec.plfreq, c.codec.channels);
    // Has to hold before the index is dereferenced below.
    ASSERT_TRUE(index);
    ASSERT_EQ(0, receiver.AddCodec(*index, static_cast<uint8_t>(c.codec.pltype), c.codec.channels,
                                   c.codec.plfreq, nullptr, c.codec.plname));
    EXPECT_EQ(c.format, receiver.neteq()->GetDecoderFormat(c.codec.pltype));
  }
  // The same format again changes nothing: a buffered packet stays.
  const uint8_t payload[160] = {0xFF};
  // Payload type 0 belongs to PCMA by now, as the second case replaced PCMU. Registering PCMA
  // again must be recognized as no change; replacing the decoder could cost the packet waiting for
  // it.
  ASSERT_EQ(0, receiver.InsertPacket(Header(0, 1, 160), payload, sizeof(payload)));
  ASSERT_EQ(0, receiver.AddCodec(*RentACodec::FindCodecIndex("PCMA", 8000, 1), 0, 1, 8000, nullptr, "PCMA"));
  int packets = 0, maximum = 0;
  receiver.neteq()->PacketBufferStatistics(&packets, &maximum);
  EXPECT_EQ(1, packets);
}

TEST(AudioCodingModuleReceiveTest, RefusesBadReceiveCodecsWithTheirTexts) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  kiv_test::CapturingLogSink log;
  // In the first three calls one value is wrong each time: the channel count, then the name, then
  // the payload type, where 128 is the first beyond the range.
  EXPECT_EQ(-1, acm->RegisterReceiveCodec(Inst(0, "PCMU", 8000, 160, 3, 64000)));
  EXPECT_EQ(1, log.CountExact("RegisterReceiveCodecUnlocked: Unsupported number of channels: 3"));
  EXPECT_EQ(-1, acm->RegisterReceiveCodec(Inst(0, "nosuch", 8000, 160, 1, 64000)));
  EXPECT_EQ(1, log.CountExact("RegisterReceiveCodecUnlocked: Wrong codec params to be registered as receive codec"));
  EXPECT_EQ(-1, acm->RegisterReceiveCodec(Inst(128, "PCMU", 8000, 160, 1, 64000)));
  EXPECT_EQ(1, log.CountExact("RegisterReceiveCodecUnlocked: Invalid payload type 128 for PCMU"));
  // This overload answers with a bool, not with 0 or -1.
  EXPECT_FALSE(acm->RegisterReceiveCodec(-1, AudioSdpFormat("pcmu", 8000, 1)));
  EXPECT_EQ(1, log.CountExact("RegisterReceiveCodec: Invalid payload-type -1 for decoder."));
  // The decoder is null as well, yet the text names the channels: the count is refused before the
  // decoder comes into play.
  EXPECT_EQ(-1, acm->RegisterExternalReceiveCodec(100, nullptr, 8000, 3, "x"));
  EXPECT_EQ(1, log.CountExact("RegisterExternalReceiveCodec: Unsupported number of channels: 3"));
}

TEST(AudioCodingModuleReceiveTest, RedTakesThePrimaryBlocksDecoder) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  ASSERT_EQ(0, acm->RegisterReceiveCodec(kPcmu));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(kPcma));
  // The block types inside a RED payload are looked up among the registered codecs, so all three
  // registrations come before the packet.
  ASSERT_EQ(0, acm->RegisterReceiveCodec(kRed));
  // One redundant block of PCMA (4-byte header), then the primary PCMU: the
  // final header names the primary; the first is the oldest redundancy.
  std::vector<uint8_t> red = {0x80 | 8, 0x00, 0xA0, 0x0A, 0};
  // The blocks follow in the order of their headers: ten bytes of redundancy, then the primary.
  // The primary's one-byte header has no length field; its block is what remains of the payload,
  // 160 bytes.
  red.insert(red.end(), 10, 0xD5);
  red.insert(red.end(), 160, 0xFF);
  ASSERT_EQ(0, acm->InsertReceivedPacket(red.data(), red.size(), Header(127, 10, 1600)));
  CodecInst last;
  ASSERT_EQ(0, acm->LastReceiveCodec(&last));
  // Neither RED, the packet's own type, nor PCMA, the redundant block, counts as the last codec.
  EXPECT_STREQ("PCMU", last.plname);
  // A header list that runs past the payload names nothing.
  const uint8_t truncated[] = {0x80 | 8, 0x00, 0xA0};
  // The first header announces another one after it, but the payload ends within the first header
  // itself.
  EXPECT_EQ(-1, acm->InsertReceivedPacket(truncated, sizeof(truncated), Header(127, 11, 1760)));
}

TEST(AudioCodingModuleReceiveTest, ComfortNoiseOfAStereoStreamIsDropped) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  // Two channels on payload type 121 and one on 120, so the packet's type decides whether the
  // stream counts as stereo.
  ASSERT_EQ(0, acm->RegisterReceiveCodec(Inst(121, "opus", 48000, 960, 2, 64000)));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(kOpus16));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(Inst(13, "CN", 8000, 240, 1, 0)));
  const uint8_t opus_frame[] = {0xFC, 0xFF, 0xFE};  // A 20 ms SILK frame header.
  const uint8_t sid[] = {40, 1, 2, 3};
  ASSERT_EQ(0, acm->InsertReceivedPacket(opus_frame, sizeof(opus_frame), Header(121, 1, 960)));
  // Dropping the noise is not an error to the caller: the call returns 0, and the last codec stays
  // 121.
  EXPECT_EQ(0, acm->InsertReceivedPacket(sid, sizeof(sid), Header(13, 2, 1920)));
  CodecInst last;
  ASSERT_EQ(0, acm->LastReceiveCodec(&last));
  EXPECT_EQ(121, last.pltype);
  // After a mono packet the noise is taken and the mono codec stays the last.
  ASSERT_EQ(0, acm->InsertReceivedPacket(opus_frame, sizeof(opus_frame), Header(120, 3, 640, 2)));
  // Same noise payload as before; what differs is the mono packet ahead of it and the new ssrc.
  EXPECT_EQ(0, acm->InsertReceivedPacket(sid, sizeof(sid), Header(13, 4, 1280, 2)));
  ASSERT_EQ(0, acm->LastReceiveCodec(&last));
  EXPECT_EQ(120, last.pltype);
}

TEST(AudioCodingModuleReceiveTest, DelaysPassTheModuleAndTheJitterBuffer) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  kiv_test::CapturingLogSink log;
  // 10000 is within the module's own limit, so it travels on to the receiver, which logs the
  // jitter buffer's refusal.
  EXPECT_EQ(-1, acm->SetMinimumDelay(10000));  // The jitter buffer takes 0..9999.
  EXPECT_EQ(1, log.CountExact("AcmReceiver::SetMinimumDelay 10000"));
  // The count below matches a prefix, so the receiver's line from the first call has to go.
  log.Clear();
  // Stopped in the module: no receiver line appears.
  EXPECT_EQ(-1, acm->SetMinimumDelay(10001));
  EXPECT_EQ(0, log.Count("AcmReceiver::"));
  EXPECT_EQ(0, acm->SetMinimumDelay(100));
  // The maximum lies above the minimum of 100 set just before, and the desired delay of 500
  // between the two.
  EXPECT_EQ(0, acm->SetMaximumDelay(9999));
  EXPECT_EQ(0, acm->SetSyncDesiredDelay(500));
}

TEST(AudioCodingModuleReceiveTest, NackListSizeMustFitTheTracker) {
  std::unique_ptr<AudioCodingModule> acm = MakeModule();
  EXPECT_EQ(-1, acm->EnableNack(0));
  // One above the largest accepted size; 500 itself passes below.
  EXPECT_EQ(-1, acm->EnableNack(501));
  EXPECT_EQ(0, acm->EnableNack(1));
  EXPECT_EQ(0, acm->EnableNack(500));
  // No packet has arrived, so none can be missing.
  EXPECT_TRUE(acm->GetNackList(100).empty());
}

TEST(AcmReceiverTest, PayloadsWithoutHeadersAreNumberedFrom4660) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  AcmConfig config = ReceiverConfig();
  auto receiver = std::make_unique<AcmReceiver>(config);
  // Kept before the move, since the module takes ownership. It stays usable as long as `acm`
  // lives.
  AcmReceiver* r = receiver.get();
  // The constructor for tests, which puts the module around this receiver and so gives access to
  // its jitter buffer.
  std::unique_ptr<AudioCodingModule> acm = std::make_unique<AudioCodingModuleImpl>(0, std::move(receiver));
  ASSERT_EQ(0, acm->RegisterReceiveCodec(kPcmu));
  const uint8_t payload[160] = {0xFF};
  EXPECT_EQ(0, acm->InsertReceivedPayload(payload, sizeof(payload), 0, 160));
  RtcpStatistics stats;
  // The variant without reset, so reading the statistics between the two payloads does not disturb
  // them.
  r->neteq()->GetRtcpStatisticsNoReset(&stats);
  // The extended number has the count of wraps in its upper 16 bits. With none so far it equals
  // the plain sequence number.
  EXPECT_EQ(4660u, stats.extended_highest_sequence_number);
  EXPECT_EQ(0, acm->InsertReceivedPayload(payload, sizeof(payload), 0, 320));
  r->neteq()->GetRtcpStatisticsNoReset(&stats);
  EXPECT_EQ(4661u, stats.extended_highest_sequence_number);
}

TEST(AcmReceiverTest, ReceiveTimestampsWrapAsRtpDoesAcrossThe26BitClockMark) {
  // Packets every 20 ms across the clock's 2^26 ms mark: the interarrival
  // jitter stays near 0 (a 26-bit mask made the receive time jump back).
  rtc::ScopedFakeClock clock;
  const int64_t mark_ms = int64_t{1} << 26;
  // Starts 200 ms before the mark; 20 packets at 20 ms span 400 ms, so the mark is crossed in the
  // middle of the run.
  clock.SetTimeNanos((mark_ms - 200) * 1000000);
  AcmReceiver receiver(ReceiverConfig());
  ASSERT_EQ(0, receiver.AddCodec(0, 0, 1, 8000, nullptr, "PCMU"));
  const uint8_t payload[160] = {0xFF};
  for (uint16_t i = 0; i < 20; ++i) {
    // The timestamp moves by 160, which is 20 ms at 8 kHz, in step with the clock. Sending and
    // arrival intervals thus agree and the ideal jitter is 0.
    ASSERT_EQ(0, receiver.InsertPacket(Header(0, i, i * 160u), payload, sizeof(payload)));
    clock.AdvanceTimeMillis(20);
  }
  RtcpStatistics stats;
  receiver.neteq()->GetRtcpStatisticsNoReset(&stats);
  // In timestamp units: 10 are 1.25 ms at 8 kHz.
  EXPECT_LT(stats.jitter, 10u);
}

TEST(AcmReceiverTest, ResamplingPrimesFromTheLastFrameAndCountsCallTypes) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  AcmReceiver receiver(ReceiverConfig());
  AudioFrame frame;
  bool muted = false;
  ASSERT_EQ(0, receiver.GetAudio(48000, &frame, &muted));  // NetEq runs at 16 kHz.
  EXPECT_EQ(48000, frame.sample_rate_hz_);
  EXPECT_EQ(480u, frame.samples_per_channel_);
  // -1 asks for the jitter buffer's own rate, so no resampling takes place.
  ASSERT_EQ(0, receiver.GetAudio(-1, &frame, &muted));
  EXPECT_EQ(16000, frame.sample_rate_hz_);
  EXPECT_EQ(160u, frame.samples_per_channel_);
  // Resampling begins again after a frame at the native rate, the case in which the last frame
  // primes the resampler.
  ASSERT_EQ(0, receiver.GetAudio(48000, &frame, &muted));
  EXPECT_EQ(480u, frame.samples_per_channel_);
  AudioDecodingCallStats stats;
  receiver.GetDecodingCallStatistics(&stats);
  EXPECT_EQ(3, stats.calls_to_neteq);
  EXPECT_EQ(0, stats.calls_to_silence_generator);
  // Each call falls under exactly one output type. Which one is left open, as no packet was
  // inserted; the sum has to match the three calls.
  EXPECT_EQ(3, stats.decoded_normal + stats.decoded_plc + stats.decoded_cng + stats.decoded_plc_cng);
}

// A jitter buffer whose statistics are scripted, one distinct value a field.
class ScriptedStatisticsNetEq : public NetEqImpl {
 public:
  // The base still gets a full set of dependencies, as it is a real jitter buffer in everything
  // but the statistics call.
  ScriptedStatisticsNetEq(const NetEqConfig& config, const NetEqNetworkStatistics& scripted)
      : NetEqImpl(config, Dependencies(config, CreateAudioDecoderFactory())), scripted_(scripted) {}
  int NetworkStatistics(NetEqNetworkStatistics* stats) override {
    *stats = scripted_;
    return 0;
  }

 private:
  // A copy, so changing `in` later in the test does not reach a receiver built earlier.
  const NetEqNetworkStatistics scripted_;
};

TEST(AcmReceiverTest, NetworkStatisticsCarryEveryFieldOfTheJitterBuffer) {
  // Distinct values make a swapped or forgotten field show up under its own name.
  NetEqNetworkStatistics in;
  in.current_buffer_size_ms = 11;
  in.preferred_buffer_size_ms = 22;
  in.jitter_peaks_found = 3;
  in.packet_loss_rate = 101;
  in.packet_discard_rate = 102;
  in.expand_rate = 103;
  in.speech_expand_rate = 104;
  in.max_consecutive_expands = 105;
  // 2^40 would turn into 0 if it passed through 32 bits; the same goes for the 2^33 added samples
  // below.
  in.outage_total_ms = int64_t{1} << 40;
  in.outage_count = 107;
  in.preemptive_rate = 108;
  in.accelerate_rate = 109;
  in.secondary_decoded_rate = 110;
  in.clockdrift_ppm = -111;
  in.mean_waiting_time_ms = 112;
  in.median_waiting_time_ms = 113;
  in.min_waiting_time_ms = 114;
  in.max_waiting_time_ms = 115;
  in.added_zero_samples = size_t{1} << 33;
  AcmReceiver receiver(std::make_unique<ScriptedStatisticsNetEq>(NetEqConfig(), in), Clock::GetRealTimeClock());
  VoiceNetworkStatistics out;
  receiver.GetNetworkStatistics(&out);
  struct Field {
    const char* name;
    int64_t expected;
    int64_t got;
  };
  // jitter_peaks_found goes in as 3 and is expected as 1, because the output field is a bool. The
  // other fields keep their value, including the negative clock drift.
  const Field kFields[] = {
      {"current_buffer_size_ms", 11, out.current_buffer_size_ms},
      {"preferred_buffer_size_ms", 22, out.preferred_buffer_size_ms},
      {"jitter_peaks_found", 1, out.jitter_peaks_found},
      {"packet_loss_rate", 101, out.packet_loss_rate},
      {"packet_discard_rate", 102, out.packet_discard_rate},
      {"expand_rate", 103, out.expand_rate},
      {"speech_expand_rate", 104, out.speech_expand_rate},
      {"max_consecutive_expands", 105, out.max_consecutive_expands},
      {"outage_total_ms", int64_t{1} << 40, out.outage_total_ms},
      {"outage_count", 107, out.outage_count},
      {"preemptive_rate", 108, out.preemptive_rate},
      {"accelerate_rate", 109, out.accelerate_rate},
      {"secondary_decoded_rate", 110, out.secondary_decoded_rate},
      {"clockdrift_ppm", -111, out.clockdrift_ppm},
      {"mean_waiting_time_ms", 112, out.mean_waiting_time_ms},
      {"median_waiting_time_ms", 113, out.median_waiting_time_ms},
      {"min_waiting_time_ms", 114, out.min_waiting_time_ms},
      {"max_waiting_time_ms", 115, out.max_waiting_time_ms},
      {"added_zero_samples", int64_t{1} << 33, static_cast<int64_t>(out.added_zero_samples)},
  };
  for (const Field& field : kFields)
    EXPECT_EQ(field.expected, field.got) << field.name;
  // No peaks: false.
  in.jitter_peaks_found = 0;
  // A new receiver is needed, since the first one's jitter buffer keeps the statistics it was
  // built with. `out` is reused and still holds true, so the false has to be written.
  AcmReceiver calm(std::make_unique<ScriptedStatisticsNetEq>(NetEqConfig(), in), Clock::GetRealTimeClock());
  calm.GetNetworkStatistics(&out);
  EXPECT_FALSE(out.jitter_peaks_found);
}

TEST(AcmReceiverTest, PrimingResamplesThePreviousFrameSampleForSample) {
  // Three receivers take the same 16 kHz stream. `plain` always plays at
  // the jitter buffer's rate. `fresh` asks for 48 kHz at once: a receiver
  // starts as if its last frame had been resampled, so nothing is primed
  // (a new resampler has no history to continue). `switching` plays at the
  // jitter buffer's rate, then 48 kHz (priming from the frame it played
  // last), then the jitter buffer's rate and 48 kHz again. Reference
  // resamplers fed the same blocks, primes included, give the same samples
  // exactly.
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  AcmReceiver plain(ReceiverConfig());
  AcmReceiver fresh(ReceiverConfig());
  AcmReceiver switching(ReceiverConfig());
  const int l16 = *RentACodec::FindCodecIndex("L16", 16000, 1);
  for (AcmReceiver* receiver : {&plain, &fresh, &switching})
    ASSERT_EQ(0, receiver->AddCodec(l16, 107, 1, 16000, nullptr, "L16"));
  // One second, longer than the 800 ms that the 80 pulls play.
  const std::vector<int16_t> tone = kiv_test::SoxSine(16000, 1000, 10000, 1);
  ASSERT_EQ(16000u, tone.size());
  // Two objects, because each must have seen exactly what its receiver's resampler has seen, and
  // `fresh` is never primed.
  AcmResampler reference, fresh_reference;
  // The previous 16 kHz block, with which the receiver is expected to prime.
  std::vector<int16_t> primed;
  // Pulls 1 to 29 play at 48 kHz, 30 to 59 at the native rate, and 60 to 79 at 48 kHz again.
  constexpr int kSwitchUp = 1, kSwitchBack = 30, kSwitchUpAgain = 60;
  AudioFrame plain_frame, switching_frame;
  bool muted = false;
  for (int pull = 0; pull < 80; ++pull) {
    SCOPED_TRACE(pull);
    // A packet holds 20 ms and a pull takes 10, so packets go in at even pulls. The second
    // condition keeps the block inside the tone.
    if (pull % 2 == 0 && pull * 160 + 320 <= 16000) {
      std::vector<uint8_t> payload;
      for (int i = 0; i < 320; ++i) {
        // Unsigned before the shift, so a negative sample splits into its two bytes; L16 sends the
        // high byte first.
        const uint16_t sample = static_cast<uint16_t>(tone[pull * 160 + i]);
        payload.push_back(static_cast<uint8_t>(sample >> 8));
        payload.push_back(static_cast<uint8_t>(sample & 0xFF));
      }
      // Pull 4 gives sequence number 2 and timestamp 640: one step a packet, 320 samples at 16
      // kHz.
      const RtpHeaderInfo header = Header(107, static_cast<uint16_t>(pull / 2), static_cast<uint32_t>(pull * 160));
      for (AcmReceiver* receiver : {&plain, &fresh, &switching})
        ASSERT_EQ(0, receiver->InsertPacket(header, payload.data(), payload.size()));
    }
    // Delivers the input for the references: all three receivers got the same packets, so this is
    // also the block that the other two resample.
    ASSERT_EQ(0, plain.GetAudio(-1, &plain_frame, &muted));
    ASSERT_EQ(160u, plain_frame.samples_per_channel_);
    const std::vector<int16_t> at_16k(plain_frame.data(), plain_frame.data() + 160);
    int16_t expected[480];
    // `fresh` is pulled once. Its reference starts with no priming block, and equality shows that
    // the receiver did not prime either.
    if (pull == 0) {
      AudioFrame fresh_frame;
      ASSERT_EQ(0, fresh.GetAudio(48000, &fresh_frame, &muted));
      ASSERT_EQ(480, fresh_reference.Resample10Ms(at_16k.data(), 16000, 48000, 1, 480, expected));
      EXPECT_EQ(std::vector<int16_t>(expected, expected + 480),
                std::vector<int16_t>(fresh_frame.data(), fresh_frame.data() + 480));
    }
    const bool up = (pull >= kSwitchUp && pull < kSwitchBack) || pull >= kSwitchUpAgain;
    ASSERT_EQ(0, switching.GetAudio(up ? 48000 : -1, &switching_frame, &muted));
    const std::vector<int16_t> got(switching_frame.data(),
                                   switching_frame.data() + switching_frame.samples_per_channel_);
    if (!up) {
      EXPECT_EQ(at_16k, got);
    } else {
      int16_t scratch[480];
      // The output goes to scratch; what counts is the history left behind. At pull 60 the
      // reference last saw the block of pull 29, so it needs that of pull 59 before it can
      // continue as the receiver does.
      if (pull == kSwitchUp || pull == kSwitchUpAgain) {
        ASSERT_EQ(480, reference.Resample10Ms(primed.data(), 16000, 48000, 1, 480, scratch));
      }
      ASSERT_EQ(480, reference.Resample10Ms(at_16k.data(), 16000, 48000, 1, 480, expected));
      EXPECT_EQ(std::vector<int16_t>(expected, expected + 480), got);
    }
    // After the comparison, so that the next pull finds the block before its own here.
    primed = at_16k;
  }
}

// Hands every packet of module A to module B as an RTP packet, and keeps
// the payloads for an Ogg file.
class LoopbackTransport : public PacketizationCallback {
 public:
  explicit LoopbackTransport(AudioCodingModule* receiver) : receiver_(receiver) {}
  int32_t SendData(AudioPacketFrameType, uint8_t payload_type, uint32_t timestamp, int64_t,
                   const uint8_t* payload_data, float, size_t payload_len_bytes,
                   const RTPFragmentationHeader*) override {
    // Numbers go up by one from 1 in sending order, so the receiver sees no loss.
    RtpHeaderInfo header = Header(payload_type, sequence_number_++, timestamp, 0xABC);
    // Delivered from within the sender's Add10MsData, so the packet is in the receiver before the
    // next playout call. EXPECT and not ASSERT, since ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(0, receiver_->InsertReceivedPacket(payload_data, payload_len_bytes, header));
    payloads.emplace_back(payload_data, payload_data + payload_len_bytes);
    return 0;
  }
  std::vector<kiv_test::OpusPacket> payloads;

 private:
  // Not owned; the receiving module has to outlive the sending calls.
  AudioCodingModule* const receiver_;
  uint16_t sequence_number_ = 1;
};

// Every 10 ms: one block of `audio` (mono at `rate`) into `a`, then 10 ms
// played by `b` at the same rate; what `b` played, or less where a call
// failed.
std::vector<int16_t> SendAndPlay(AudioCodingModule* a, AudioCodingModule* b,
                                 rtc::ScopedFakeClock* clock, const std::vector<int16_t>& audio,
                                 int rate) {
  const size_t block = static_cast<size_t>(rate / 100);
  std::vector<int16_t> played;
  AudioFrame in;
  AudioFrame out;
  // A remainder shorter than 10 ms at the end is left out. The sample index doubles as the frame's
  // timestamp.
  for (size_t at = 0; at + block <= audio.size(); at += block) {
    in.UpdateFrame(static_cast<uint32_t>(at), &audio[at], block, rate, AudioFrame::kNormalSpeech,
                   AudioFrame::kVadActive, 1);
    // Sending comes first, and a failure there skips the playout call.
    if (a->Add10MsData(in) < 0 || b->PlayoutData10Ms(rate, &out) != 0 ||
        out.samples_per_channel_ != block) {
      // Records a failure without leaving the function, so the caller still gets the samples
      // played so far and sees the shorter length.
      ADD_FAILURE() << "10 ms at " << at << " not sent or played";
      break;
    }
    played.insert(played.end(), out.data(), out.data() + block);
    // Once a block, after sending and playing, so that the fake time and the audio advance
    // together.
    clock->AdvanceTimeMillis(10);
  }
  return played;
}

std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr) {
  kiv_test::ChildProcess tool(argv, true);
  EXPECT_TRUE(tool.started()) << argv[0];
  // The output is drained before waiting: a child blocked on a full pipe would not exit.
  const std::string out = tool.ReadAll(60000);
  const int result = tool.Wait(60000);
  if (status)
    *status = result;
  return out;
}

TEST(AudioCodingModuleEndToEndTest, AToneThroughOpus16kKeepsItsFrequencyAndLevel) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  std::unique_ptr<AudioCodingModule> a = MakeModule();
  std::unique_ptr<AudioCodingModule> b = MakeModule();
  // Encoder and decoder run at 16 kHz while the audio is 48 kHz, so the tone also passes the
  // resampling on both sides.
  ASSERT_EQ(0, a->RegisterSendCodec(kOpus16));
  ASSERT_EQ(0, b->RegisterReceiveCodec(kOpus16));
  LoopbackTransport transport(b.get());
  a->SetPacketizationCallback(&transport);

  const std::vector<int16_t> tone = kiv_test::SoxSine(48000, 1000, 10000, 4);
  ASSERT_EQ(4u * 48000, tone.size());
  const std::vector<int16_t> played = SendAndPlay(a.get(), b.get(), &clock, tone, 48000);
  ASSERT_EQ(tone.size(), played.size());
  const size_t skip = 48000;  // The first second settles.
  // Leaves out the first and the last second, which leaves two seconds in the middle. The levels
  // are in dB, so the tolerance of 1.0 is about 12 percent in amplitude.
  const double in_db = 20 * log10(kiv_test::ToneAmplitude(&tone[skip], tone.size() - 2 * skip, 48000, 1000));
  const double out_db =
      20 * log10(kiv_test::ToneAmplitude(&played[skip], played.size() - 2 * skip, 48000, 1000));
  EXPECT_NEAR(in_db, out_db, 1.0);
  const std::vector<double> power = kiv_test::PowerSpectrum(&played[skip], played.size() - skip, 4096);
  // Bin 0 is the constant part of the signal and cannot be the tone.
  size_t best = 1;
  for (size_t k = 1; k < power.size(); ++k)
    if (power[k] > power[best])
      best = k;
  // A bin is 48000 / 4096, about 11.7 Hz, wide. 1000 Hz falls between bins 85 and 86, so one bin
  // of tolerance is needed.
  EXPECT_NEAR(1000.0, best * 48000.0 / 4096, 48000.0 / 4096);

  // A's packets are valid Opus: opus-tools read them as a 16 kHz stream.
  ASSERT_GT(transport.payloads.size(), 90u);
  kiv_test::OggOpusStream stream;
  stream.channels = 1;
  stream.input_rate_hz = 16000;
  stream.pre_skip = 312;
  stream.packets = transport.payloads;
  kiv_test::ScopedTempDir dir;
  const std::string file = dir.File("a.opus");
  // The last argument is the packet duration in 48 kHz samples, 40 ms x 48 = 1920: Ogg Opus counts
  // positions at 48 kHz even for 16 kHz input.
  ASSERT_TRUE(kiv_test::WriteOggOpus(file, stream, 40 * 48));
  const std::string info = RunTool({"opusinfo", file});
  // The tool's report is shown on failure, as its text is the evidence.
  EXPECT_EQ(std::string::npos, info.find("WARNING")) << info;
  EXPECT_NE(std::string::npos, info.find("Original sample rate: 16000 Hz")) << info;
  EXPECT_NE(std::string::npos, info.find("Packet duration:   40.0ms (max),   40.0ms (avg),   40.0ms (min)")) << info;
  int status = -1;
  RunTool({"opusdec", "--quiet", "--rate", "48000", file, dir.File("a.wav")}, &status);
  EXPECT_EQ(0, status);
  kiv_test::WavAudio decoded;
  ASSERT_TRUE(kiv_test::ReadWavFile(dir.File("a.wav"), &decoded));
  // Must hold before the next check, which subtracts two seconds from the size; a shorter file
  // would make that unsigned value wrap.
  ASSERT_GT(decoded.samples.size(), 2u * 48000);
  EXPECT_NEAR(in_db,
              20 * log10(kiv_test::ToneAmplitude(&decoded.samples[skip], decoded.samples.size() - 2 * skip,
                                                 48000, 1000)),
              1.0);
}

// Speech through iLBC in 30 ms packets: the receiving module's jitter
// buffer decodes every packet as it comes, so that what it plays at 8 kHz is
// sample for sample what the decoder makes of the packets, a constant delay
// later, and nothing is concealed or stretched.
TEST(AudioCodingModuleEndToEndTest, SpeechThroughIlbcPlaysAsTheDecoderDecodesIt) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  std::unique_ptr<AudioCodingModule> a = MakeModule();
  std::unique_ptr<AudioCodingModule> b = MakeModule();
  ASSERT_EQ(0, a->RegisterSendCodec(kIlbc30));
  ASSERT_EQ(0, b->RegisterReceiveCodec(kIlbc30));
  LoopbackTransport transport(b.get());
  a->SetPacketizationCallback(&transport);

  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(
      8000, "Please call me back tomorrow morning at nine o'clock, I will be waiting by the phone.");
  // The comparison below needs two decoded seconds plus the playout delay.
  ASSERT_GT(speech.size(), 3u * 8000);
  const std::vector<int16_t> played = SendAndPlay(a.get(), b.get(), &clock, speech, 8000);
  // SendAndPlay works in whole blocks of 80 samples, so the division and multiplication cut off
  // the remainder.
  ASSERT_EQ(speech.size() / 80 * 80, played.size());
  ASSERT_EQ(speech.size() / 240, transport.payloads.size());
  // One decoder for the whole stream, fed in packet order, since its state passes from frame to
  // frame.
  AudioDecoderIlbcImpl decoder;
  std::vector<int16_t> decoded;
  for (const auto& payload : transport.payloads) {
    ASSERT_EQ(50u, payload.size());
    int16_t samples[240];
    AudioDecoder::SpeechType type;
    // The size argument is in bytes: 240 samples of two bytes make 480.
    ASSERT_EQ(240, decoder.Decode(payload.data(), payload.size(), 8000, sizeof(samples), samples, &type));
    decoded.insert(decoded.end(), samples, samples + 240);
  }
  // The delay: where the played speech first matches a decoded second.
  const std::vector<int16_t> second(decoded.begin() + 8000, decoded.begin() + 16000);
  const auto found = std::search(played.begin(), played.end(), second.begin(), second.end());
  ASSERT_NE(played.end(), found);
  // The search pattern starts at decoded sample 8000, so a match at 8240, for example, means a
  // delay of 240 samples or 30 ms.
  const size_t delay = static_cast<size_t>(found - played.begin()) - 8000;
  // From there on to the last packet played, each sample as decoded.
  const size_t length = std::min(decoded.size(), played.size() - delay);
  // A single concealed or stretched stretch would shift or alter the samples and break the
  // equality.
  EXPECT_TRUE(std::equal(decoded.begin() + 8000, decoded.begin() + length, played.begin() + delay + 8000));
  VoiceNetworkStatistics statistics;
  ASSERT_EQ(0, b->ReceiveNetworkStatistics(&statistics));
  EXPECT_EQ(0, statistics.packet_loss_rate);
}

// A peer's packets are hostile: after a PCMU packet of one byte the last
// frame length, by which the jitter buffer counts the packets it takes
// whose duration is unknown, is one sample; then iLBC packets one timestamp
// apart, each frame 240 samples. iLBC frames tell their duration, so the
// jitter buffer takes no more of them than its decode buffer holds (a
// write past it shows under ASan), and every pull plays its 10 ms.
TEST(AudioCodingModuleEndToEndTest, HostileIlbcPacketsStayWithinTheDecodeBuffer) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(kStartNs);
  std::unique_ptr<AudioCodingModule> b = MakeModule();
  ASSERT_EQ(0, b->RegisterReceiveCodec(kPcmu));
  ASSERT_EQ(0, b->RegisterReceiveCodec(kIlbc30));
  uint16_t sequence_number = 1;
  uint32_t timestamp = 1000;
  const uint8_t pcmu[1] = {0xFF};
  ASSERT_EQ(0, b->InsertReceivedPacket(pcmu, sizeof(pcmu), Header(0, sequence_number++, timestamp++)));
  // Its one sample leaves the pull short: the answers here do not count.
  AudioFrame out;
  // The results are ignored, but the pulls and the clock steps are needed so that the one-sample
  // packet is decoded and sets the last frame length.
  for (int pull = 0; pull < 3; ++pull) {
    b->PlayoutData10Ms(8000, &out);
    clock.AdvanceTimeMillis(10);
  }
  // Forty 30 ms frames hold 9600 samples, more than the 5760 of the decode
  // buffer; the packet buffer holds 50 packets.
  const std::vector<uint8_t> ilbc(50, 0x55);
  // All forty go in before the next pull, and forty stay below the 50 packets that the buffer
  // holds. Sequence numbers continue without a gap, so the packets look like consecutive ones.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(0, b->InsertReceivedPacket(ilbc.data(), ilbc.size(),
                                         Header(kIlbc30.pltype, sequence_number++, timestamp++)));
  }
  for (int pull = 0; pull < 20; ++pull) {
    SCOPED_TRACE(pull);
    ASSERT_EQ(0, b->PlayoutData10Ms(8000, &out));
    // 80 samples are 10 ms at 8 kHz, so the overlapping packets must not shorten a pull.
    EXPECT_EQ(80u, out.samples_per_channel_);
    clock.AdvanceTimeMillis(10);
  }
}

}  // namespace
}  // namespace webrtc
