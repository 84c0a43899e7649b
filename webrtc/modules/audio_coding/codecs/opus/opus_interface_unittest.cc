/*
 * Runs the wrapper against the real libopus, with synthetic tones, voice-like buzzes and silence
 * as input. Small owner structs create and free the instances, and EncodeAll turns a signal into
 * packets that the tests inspect or feed to a decoder. Several tests also look inside the instance
 * record or query libopus directly, to check state that return values do not show. Encoder and
 * decoder state carries over from frame to frame, so the order and number of frames in each test
 * matter.
 */
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

#include <math.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_inst.h"

namespace {

std::vector<int16_t> Tone(int rate, double hz, size_t samples, double amplitude = 8000) {
  std::vector<int16_t> out(samples);
  for (size_t i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(amplitude * sin(2 * M_PI * hz * i / rate));
  return out;
}

// A voiced-like buzz: the harmonics of f0 up to 3 kHz.
std::vector<int16_t> Buzz(int rate, double f0, size_t samples) {
  std::vector<int16_t> out(samples);
  for (size_t i = 0; i < samples; ++i) {
    double v = 0;
    // Strictly below 3 kHz, so an f0 of 100 gives harmonics 1 to 29. With the 1/h weights the sum
    // stays under 1.86, and 4000 times that fits in 16 bits.
    for (int h = 1; h * f0 < 3000; ++h)
      v += sin(2 * M_PI * h * f0 * i / rate) / h;
    out[i] = static_cast<int16_t>(4000 * v);
  }
  return out;
}

// Owns one encoder for the length of a scope. If creation fails, the expectation is recorded and
// inst stays null, which WebRtcOpus_EncoderFree accepts.
struct Encoder {
  Encoder(size_t channels, int application, int rate) {
    EXPECT_EQ(0, WebRtcOpus_EncoderCreate(&inst, channels, application, rate));
  }
  ~Encoder() { WebRtcOpus_EncoderFree(inst); }
  OpusEncInst* inst = nullptr;
};

// Owns one decoder and an output buffer large enough for the longest decode. audio_type and pitch
// start at -1, so a test can tell a written result from an untouched one.
struct Decoder {
  Decoder(size_t channels, int rate) : out(kOpusMaxDecodeSamplesPerChannel * channels) {
    EXPECT_EQ(0, WebRtcOpus_DecoderCreate(&inst, channels, rate));
  }
  ~Decoder() { WebRtcOpus_DecoderFree(inst); }
  // An empty vector has length 0 and so asks for loss concealment.
  int Decode(const std::vector<uint8_t>& packet) {
    return WebRtcOpus_Decode(inst, packet.data(), packet.size(), out.data(), &audio_type, &pitch);
  }
  OpusDecInst* inst = nullptr;
  std::vector<int16_t> out;
  int16_t audio_type = -1;
  int pitch = -1;
};

// Encodes signal in frames of frame_samples (mono); each result's packet.
std::vector<std::vector<uint8_t>> EncodeAll(OpusEncInst* inst, const std::vector<int16_t>& signal,
                                            size_t frame_samples, std::vector<int>* results = nullptr) {
  std::vector<std::vector<uint8_t>> packets;
  // A tail shorter than a frame is dropped. results gets every return value but packets only those
  // with bytes, so with DTX the two can differ in length and index.
  for (size_t at = 0; at + frame_samples <= signal.size(); at += frame_samples) {
    uint8_t buffer[1500];
    float pitch[2];
    const int n = WebRtcOpus_Encode(inst, signal.data() + at, frame_samples, sizeof(buffer), buffer,
                                    pitch);
    if (results)
      results->push_back(n);
    if (n > 0)
      packets.emplace_back(buffer, buffer + n);
  }
  return packets;
}

TEST(OpusInterfaceTest, CreationRefusesBadArgumentsAndFreesNull) {
  OpusEncInst* enc = nullptr;
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(nullptr, 1, 0, 16000));
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(&enc, 1, 2, 16000));
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(&enc, 1, 0, 44100));
  // Three channels pass the wrapper's own argument checks, so this call reaches the cleanup of a
  // record whose encoder was never created.
  EXPECT_EQ(-1, WebRtcOpus_EncoderCreate(&enc, 3, 0, 16000));  // libopus refuses
  EXPECT_EQ(nullptr, enc);
  OpusDecInst* dec = nullptr;
  EXPECT_EQ(-1, WebRtcOpus_DecoderCreate(&dec, 1, 32000));
  EXPECT_EQ(-1, WebRtcOpus_DecoderCreate(nullptr, 1, 48000));
  EXPECT_EQ(nullptr, dec);
  EXPECT_EQ(-1, WebRtcOpus_EncoderFree(nullptr));
  EXPECT_EQ(-1, WebRtcOpus_DecoderFree(nullptr));
  EXPECT_EQ(-1, WebRtcOpus_SetBitRate(nullptr, 32000));
  EXPECT_EQ(-1, WebRtcOpus_EnableDtx(nullptr));
  EXPECT_EQ(-1, WebRtcOpus_SetForceChannels(nullptr, 1));
}

TEST(OpusInterfaceTest, EncodeInputLimitAndPitchPairOnCreation) {
  Encoder enc(1, 1, 48000);
  std::vector<int16_t> input(2881, 0);
  uint8_t out[4000];
  float pitch[2] = {7.0f, 7.0f};
  // One sample over the limit returns before the pair is written, so the sevens survive. The 2880
  // samples below, 60 ms at 48 kHz, are accepted and replace them with zeros, as silence has no
  // pitch.
  EXPECT_EQ(-1, WebRtcOpus_Encode(enc.inst, input.data(), 2881, sizeof(out), out, pitch));
  EXPECT_EQ(7.0f, pitch[0]);
  EXPECT_EQ(7.0f, pitch[1]);
  EXPECT_GT(WebRtcOpus_Encode(enc.inst, input.data(), 2880, sizeof(out), out, pitch), 0);
  EXPECT_EQ(0.0f, pitch[0]);
  EXPECT_EQ(0.0f, pitch[1]);
  // A failed encode (no room) leaves the DTX state and still hands out the pair.
  pitch[0] = 7.0f;
  EXPECT_EQ(-1, WebRtcOpus_Encode(enc.inst, input.data(), 960, 0, out, pitch));
  EXPECT_EQ(0.0f, pitch[0]);
  EXPECT_EQ(0, enc.inst->in_dtx_mode);
}

TEST(OpusInterfaceTest, MaxPlaybackRateSelectsBandwidth) {
  Encoder enc(1, 0, 48000);
  // The cases sit on each limit and one hertz above it, which shows that a limit belongs to the
  // lower band: 12000 still gives 1102, 12001 gives 1103.
  const struct {
    int32_t hz;
    opus_int32 bandwidth;
  } cases[] = {{8000, 1101},  {8001, 1102},  {12000, 1102}, {12001, 1103},
               {16000, 1103}, {16001, 1104}, {24000, 1104}, {24001, 1105}};
  for (const auto& c : cases) {
    EXPECT_EQ(0, WebRtcOpus_SetMaxPlaybackRate(enc.inst, c.hz));
    opus_int32 bandwidth = 0;
    opus_encoder_ctl(enc.inst->encoder, OPUS_GET_MAX_BANDWIDTH(&bandwidth));
    EXPECT_EQ(c.bandwidth, bandwidth) << c.hz;
  }
}

// Reads each value back from libopus, since a return value of 0 alone would not show that the
// right request was sent.
TEST(OpusInterfaceTest, ForceChannelsAndOtherSettersReachTheEncoder) {
  Encoder enc(2, 0, 48000);
  opus_int32 value = 0;
  EXPECT_EQ(0, WebRtcOpus_SetForceChannels(enc.inst, 1));
  EXPECT_EQ(-1, WebRtcOpus_SetForceChannels(enc.inst, 3));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_FORCE_CHANNELS(&value));
  EXPECT_EQ(1, value);  // the refused request sent nothing
  EXPECT_EQ(0, WebRtcOpus_SetForceChannels(enc.inst, 0));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_FORCE_CHANNELS(&value));
  EXPECT_EQ(OPUS_AUTO, value);

  EXPECT_EQ(0, WebRtcOpus_EnableDtx(enc.inst));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_SIGNAL(&value));
  EXPECT_EQ(OPUS_SIGNAL_VOICE, value);
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_DTX(&value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(0, WebRtcOpus_DisableDtx(enc.inst));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_SIGNAL(&value));
  EXPECT_EQ(OPUS_AUTO, value);
  EXPECT_EQ(0, WebRtcOpus_EnableCbr(enc.inst));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_VBR(&value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(0, WebRtcOpus_EnableFec(enc.inst));
  opus_encoder_ctl(enc.inst->encoder, OPUS_GET_INBAND_FEC(&value));
  EXPECT_EQ(1, value);
  // The wrapper does not check these two values itself, so the results are libopus's own, passed
  // through.
  EXPECT_EQ(OPUS_BAD_ARG, WebRtcOpus_SetComplexity(enc.inst, 11));
  EXPECT_EQ(OPUS_BAD_ARG, WebRtcOpus_SetBitRate(enc.inst, 0));
  EXPECT_EQ(0, WebRtcOpus_SetPacketLossRate(enc.inst, 20));
}

// Measured with this libopus: 16 kHz VoIP at 16 kbps CBR with DTX.
TEST(OpusInterfaceTest, DtxAfterToneStopsSendsOneHeaderThenRefreshes) {
  // Frames of 320 samples last 20 ms at 16 kHz, so a constant 16 kbps makes 40-byte packets.
  Encoder enc(1, 0, 16000);
  WebRtcOpus_SetBitRate(enc.inst, 16000);
  WebRtcOpus_EnableCbr(enc.inst);
  WebRtcOpus_EnableDtx(enc.inst);
  std::vector<int16_t> signal = Tone(16000, 1000, 16000);
  std::vector<int> warmup;
  EncodeAll(enc.inst, signal, 320, &warmup);
  std::vector<int> results;
  EncodeAll(enc.inst, std::vector<int16_t>(320 * 40, 0), 320, &results);
  // Ten full packets, 200 ms of silence, come before DTX starts. Then follow 20 header-only
  // packets, of which the wrapper reports the first as 1 and the other 19 as 0. The full refresh
  // packet clears the DTX flag, so the next header-only packet is reported as 1 again.
  std::vector<int> expected(10, 40);
  expected.push_back(1);
  expected.insert(expected.end(), 19, 0);
  expected.push_back(40);
  expected.push_back(1);
  // Compares the first 32 of the 40 results.
  results.resize(expected.size());
  EXPECT_EQ(expected, results);
}

TEST(OpusInterfaceTest, CeltOnlyFollowsTheTocOfTheLastPacket) {
  Encoder audio(1, 1, 48000);
  EXPECT_EQ(0, WebRtcOpus_LastFrameCeltOnly(audio.inst));
  WebRtcOpus_SetBitRate(audio.inst, 64000);
  // Measured with this libopus over the first 200 ms of a tone; the VoIP
  // encoder turns to CELT-only itself after about half a second of it.
  auto packets = EncodeAll(audio.inst, Tone(48000, 1000, 9600), 960);
  EXPECT_EQ(1, WebRtcOpus_LastFrameCeltOnly(audio.inst));
  // 0xF8 has bit 7 set, which marks CELT-only. The VoIP encoder's 0x78 below has it clear, so the
  // same tone gives opposite answers from the two encoders.
  EXPECT_EQ(0xF8, packets.back()[0]);

  Encoder voip(1, 0, 48000);
  WebRtcOpus_SetBitRate(voip.inst, 32000);
  packets = EncodeAll(voip.inst, Tone(48000, 1000, 9600), 960);
  EXPECT_EQ(0, WebRtcOpus_LastFrameCeltOnly(voip.inst));
  EXPECT_EQ(0x78, packets.back()[0]);
}

TEST(OpusInterfaceTest, PitchActivityOfAHundredHertzVoice) {
  Encoder enc(1, 0, 16000);
  WebRtcOpus_SetBitRate(enc.inst, 20000);
  const std::vector<int16_t> buzz = Buzz(16000, 100, 3200);
  uint8_t out[1500];
  float pitch[2] = {0, 0};
  // Ten frames of 20 ms, of which only the last pair is checked. Requiring more than 2 bytes rules
  // out header-only packets, which would report a pitch of 0.
  for (size_t at = 0; at + 320 <= buzz.size(); at += 320)
    ASSERT_GT(WebRtcOpus_Encode(enc.inst, buzz.data() + at, 320, sizeof(out), out, pitch), 2);
  EXPECT_EQ(8.0f, pitch[0]);  // a 10 ms period: 480 samples at 48 kHz
  EXPECT_EQ(0.0f, pitch[1]);
}

// The pitch the encoder reports equals what a decoder at the encoder's own
// rate, fed every packet, reads back (the mode from the TOC, 0 for header-only
// packets, a CELT-only packet leaving it as it was), through voiced stretches
// of changing pitch and digital-silence gaps of one frame and longer.
TEST(OpusInterfaceTest, PitchActivityEqualsAFullRateDecoderOfEveryPacket) {
  struct Case {
    int rate;
    size_t channels;
    int application;
    size_t frame_ms;
    int bitrate;
    bool dtx;
    bool silk;  // SILK or hybrid packets, which carry a pitch
  };
  for (const Case c :
       {Case{48000, 1, 0, 20, 32000, false, true}, Case{48000, 1, 0, 10, 32000, false, true},
        Case{16000, 1, 0, 20, 20000, false, true}, Case{48000, 1, 0, 20, 32000, true, true},
        Case{48000, 2, 0, 20, 40000, false, true}, Case{48000, 1, 1, 20, 64000, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, application "
                                    << c.application << ", " << c.frame_ms << " ms, dtx " << c.dtx);
    Encoder enc(c.channels, c.application, c.rate);
    WebRtcOpus_SetBitRate(enc.inst, c.bitrate);
    if (c.dtx)
      WebRtcOpus_EnableDtx(enc.inst);
    int error = 0;
    // Runs at the encoder's rate, unlike the 8 kHz shadow decoder, so equal values show that the
    // output rate does not change the pitch. It also decodes the silent packets that the shadow
    // decoder skips.
    OpusDecoder* reference = opus_decoder_create(c.rate, static_cast<int>(c.channels), &error);
    ASSERT_EQ(OPUS_OK, error);
    std::vector<int16_t> pcm(kOpusMaxDecodeSamplesPerChannel * c.channels);
    const size_t frame = static_cast<size_t>(c.rate / 1000) * c.frame_ms;
    // Voiced stretches at a changing f0, gaps of 1, 2, 5 and 30 frames.
    std::vector<int16_t> signal;
    const size_t gaps[] = {1, 2, 5, 30, 3};
    // Five rounds at 110, 135, 160, 185 and 210 Hz, with 12 to 16 sounding frames each: 70
    // sounding and 41 silent frames in all. The one-frame gap is too short for the encoder side's
    // silence shortcut, which needs two silent frames in a row; the longer gaps reach it.
    for (int k = 0; k < 5; ++k) {
      // The right channel a third quieter: a stereo frame is silent only whole.
      for (int16_t v : Buzz(c.rate, 110 + 25 * k, frame * (12 + k))) {
        signal.push_back(v);
        if (c.channels == 2)
          signal.push_back(static_cast<int16_t>(v * 2 / 3));
      }
      signal.insert(signal.end(), frame * gaps[k] * c.channels, 0);
    }
    // Declared outside the loop because a CELT-only packet must leave the earlier pitch in place.
    float expected = 0.0f;
    size_t voiced = 0;
    for (size_t at = 0; at + frame * c.channels <= signal.size(); at += frame * c.channels) {
      uint8_t out[1500];
      float pitch[2] = {-1, -1};
      const int n = WebRtcOpus_Encode(enc.inst, signal.data() + at, frame, sizeof(out), out, pitch);
      ASSERT_GE(n, 0);
      if (n == 0)  // a DTX frame that is not sent: nothing to follow
        continue;
      ASSERT_GE(opus_decode(reference, out, n, pcm.data(),
                            static_cast<int>(kOpusMaxDecodeSamplesPerChannel), 0),
                0);
      opus_int32 period = 0;
      opus_decoder_ctl(reference, OPUS_GET_PITCH(&period));
      if (n <= 2)
        expected = 0.0f;
      else if ((out[0] & 0x80) == 0)
        expected = period == 0 ? 0.0f : static_cast<float>(period) / 48.0f - 2.0f;
      EXPECT_EQ(expected, pitch[0]) << "frame " << at / (frame * c.channels);
      voiced += expected != 0.0f;
    }
    // Keeps the comparison from passing on zeros alone: the SILK cases need more than 20 packets
    // with a pitch, while the CELT-only case must have none.
    if (c.silk)
      EXPECT_GT(voiced, 20u);
    else
      EXPECT_EQ(0u, voiced);
    opus_decoder_destroy(reference);
  }
}

TEST(OpusInterfaceTest, DtxPacketsOnTheEncoderSide) {
  Encoder enc(1, 0, 16000);
  WebRtcOpus_EnableDtx(enc.inst);
  std::vector<int> results;
  EncodeAll(enc.inst, std::vector<int16_t>(320 * 30, 0), 320, &results);
  // Header-only packets: the first is sent (1 or 2 bytes), the next not.
  size_t first = 0;
  // Skips the full packets sent before DTX starts. A 0 or -1 would end this loop too, which is why
  // the first short result is then required to be at least 1.
  while (first < results.size() && results[first] > 2)
    ++first;
  ASSERT_LT(first + 1, results.size());
  EXPECT_GE(results[first], 1);
  EXPECT_EQ(0, results[first + 1]);
  EXPECT_EQ(1, enc.inst->in_dtx_mode);
}

TEST(OpusInterfaceTest, LossConcealmentAndDtxOnTheDecoderSide) {
  Decoder dec(1, 16000);
  EXPECT_EQ(960, WebRtcOpus_DurationEst(dec.inst, nullptr, 0, 16000));
  EXPECT_EQ(960, dec.Decode({}));  // 960 asked right after creation
  EXPECT_EQ(0, dec.audio_type);
  EXPECT_EQ(0, dec.pitch);

  Encoder enc(1, 0, 16000);
  WebRtcOpus_EnableDtx(enc.inst);
  auto packets = EncodeAll(enc.inst, std::vector<int16_t>(320 * 30, 0), 320);
  ASSERT_LE(packets.back().size(), 2u);
  // The header alone gives the duration: one 20 ms frame is 320 samples at 16 kHz. That replaces
  // the initial 960 as the length of the next concealment.
  EXPECT_EQ(320, dec.Decode(packets.back()));
  EXPECT_EQ(2, dec.audio_type);
  EXPECT_EQ(320, dec.Decode({}));
  EXPECT_EQ(2, dec.audio_type);  // DTX survives concealment
  WebRtcOpus_DecoderInit(dec.inst);
  EXPECT_EQ(320, dec.Decode({}));  // the duration survives the reset
  EXPECT_EQ(0, dec.audio_type);
  // The low six bits of 0xFF ask for 63 frames. At 10 ms, or 160 samples, each, that makes 10080
  // samples, above the limit of 5760, so the estimate is 0 and the packet is refused.
  EXPECT_EQ(-1, dec.Decode({0x03, 0xFF}));  // code 3 without its frame count byte
}

TEST(OpusInterfaceTest, SquelchLooksAtTheWholeFrame) {
  // A peak of exactly 15, of either sign, still counts as silence.
  std::vector<int16_t> frame(1920, 15);
  frame[1] = -15;
  WebRtcOpus_SquelchQuietFrame(frame.data(), frame.size());
  EXPECT_EQ(std::vector<int16_t>(1920, 0), frame);
  frame.assign(1920, 3);
  // One sample of 16 at the very end saves the whole frame, including the 3s that lie below the
  // limit.
  frame[1919] = 16;  // in the second half of a stereo frame
  WebRtcOpus_SquelchQuietFrame(frame.data(), frame.size());
  EXPECT_EQ(16, frame[1919]);
  EXPECT_EQ(3, frame[0]);
}

TEST(OpusInterfaceTest, DurationEstimates) {
  Decoder dec48(1, 48000);
  const std::vector<uint8_t> celt_2_5ms = {0x80, 0x00};  // config 16: CELT NB 2.5 ms
  // One 2.5 ms frame is 120 samples at 48 kHz, the smallest estimate accepted. At 16 kHz it is
  // only 40 samples, so the result is 0.
  EXPECT_EQ(120, WebRtcOpus_DurationEst(dec48.inst, celt_2_5ms.data(), 2, 48000));
  EXPECT_EQ(0, WebRtcOpus_DurationEst(dec48.inst, celt_2_5ms.data(), 2, 16000));
  const std::vector<uint8_t> bad_code3 = {0x03};
  EXPECT_EQ(0, WebRtcOpus_DurationEst(dec48.inst, bad_code3.data(), 1, 48000));
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(celt_2_5ms.data(), 2));
  EXPECT_EQ(0, WebRtcOpus_FecDurationEst(celt_2_5ms.data(), 2, 48000));
  EXPECT_EQ(0, WebRtcOpus_PacketHasFec(nullptr, 3));
}

// Speech-like input under expected loss: libopus adds LBRR data.
std::vector<std::vector<uint8_t>> FecPackets(int rate, size_t frame_samples) {
  // libopus adds the redundant data only when in-band FEC is on and the expected loss is above 0,
  // so both are set. The input lasts 400 ms: at 48 kHz that is 40 packets of 480 samples, or 6 of
  // 2880.
  Encoder enc(1, 0, rate);
  WebRtcOpus_SetBitRate(enc.inst, 32000);
  WebRtcOpus_EnableFec(enc.inst);
  WebRtcOpus_SetPacketLossRate(enc.inst, 20);
  return EncodeAll(enc.inst, Buzz(rate, 140, rate * 2 / 5), frame_samples);
}

TEST(OpusInterfaceTest, FecIsFoundAndDecodedAtTheDecodersRate) {
  const struct {
    int rate;
    size_t frame;
  } cases[] = {{48000, 480}, {48000, 2880}, {16000, 320}, {16000, 960}, {8000, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.frame));
    const auto packets = FecPackets(c.rate, c.frame);
    int with_fec = 0;
    for (const auto& p : packets)
      with_fec += WebRtcOpus_PacketHasFec(p.data(), p.size());
    EXPECT_GT(with_fec, static_cast<int>(packets.size()) / 2);
    // Searches backwards for the last packet with FEC, so that as many packets as possible come
    // before it.
    size_t k = packets.size() - 1;
    while (k > 1 && !WebRtcOpus_PacketHasFec(packets[k].data(), packets[k].size()))
      --k;
    const auto& with = packets[k];
    EXPECT_EQ(static_cast<int>(c.frame), WebRtcOpus_FecDurationEst(with.data(), with.size(), c.rate));
    Decoder dec(1, c.rate);
    // Stops two short of k, so packet k - 1 counts as lost and is recovered from packet k. With k
    // = 39, packets 0 to 37 are decoded normally and 38 comes from the redundant data in 39.
    for (size_t i = 0; i + 1 < k; ++i)
      dec.Decode(packets[i]);
    int16_t type = -1;
    EXPECT_EQ(static_cast<int>(c.frame),
              WebRtcOpus_DecodeFec(dec.inst, with.data(), with.size(), dec.out.data(), &type));
    EXPECT_EQ(0, type);
  }
}

}  // namespace
