/*
 * Drives the encoder with real FFmpeg encoding of a generated tone and checks return codes, the
 * number of frames that reach a sink, and log lines. Chunks are 2048 bytes, one mono AAC frame.
 * The expected counts rest on the encoder's delay of one chunk: the first chunk yields nothing,
 * and each later one releases one frame.
 */
#include "ua/recorder/ff_audio_encoder.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/recorder/audio_encoder_factory.h"

namespace {

// Keeps only the length of each non-empty frame, so frames.size() is the number of frames
// delivered.
struct CountingSink : EncodedAudioSink {
  int OnEncodedAudio(const uint8_t* data, size_t length, int64_t /*pts*/) override {
    if (data && length > 0) frames.push_back(length);
    return 0;
  }
  std::vector<size_t> frames;
};

// Codec and channel count stay at the config's defaults; the tests need these to be AAC and mono,
// or the 2048-byte chunks would be refused.
AudioEncoderConfig AacConfig(int rate) {
  AudioEncoderConfig config;
  config.sample_rate = rate;
  config.bitrate = 80000;
  return config;
}

// One 1024-sample chunk of a 440 Hz tone.
std::vector<uint8_t> ToneChunk(int index, int rate) {
  std::vector<uint8_t> bytes(2048);
  for (int i = 0; i < 1024; ++i) {
    // Time runs on across chunks, so the tone has no phase jump at their borders: at 48000 Hz
    // chunk 1 starts at 1024 / 48000 s, about 21.3 ms.
    const double t = (index * 1024 + i) / static_cast<double>(rate);
    const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
    // Low byte first, the order of little-endian 16-bit PCM.
    bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
  }
  return bytes;
}

TEST(FFAudioEncoderTest, TheFactoryMakesEncodersOfAnyType) {
  AudioEncoderFactory factory;
  EXPECT_STREQ("FFmpegAudioEncoder", factory.Name());
  EXPECT_TRUE(factory.available());
  for (int type : {0, 1, 7, -3}) {
    FFAudioEncoder* encoder = factory.CreateAudioEncoder(type);
    ASSERT_NE(nullptr, encoder);
    EXPECT_EQ(0, encoder->Init(AacConfig(48000)));
    factory.DestroyAudioEncoder(encoder);
  }
  factory.DestroyAudioEncoder(nullptr);
}

TEST(FFAudioEncoderTest, AnotherCodecFailsWithoutALine) {
  kiv_test::CapturingLogSink log;
  FFAudioEncoder encoder;
  AudioEncoderConfig config = AacConfig(48000);
  config.codec = kAudioCodecWav;
  EXPECT_EQ(-1, encoder.Init(config));
  // Counted while the encoder is alive, since its destructor logs lines with this prefix.
  EXPECT_EQ(0, log.Count("[FFAudioCodec]: "));
  // Nothing to encode into: refused.
  const std::vector<uint8_t> chunk = ToneChunk(0, 48000);
  EXPECT_EQ(-1, encoder.Encode(chunk.data(), chunk.size(), AudioPcmFormat{1, 16, 48000}, 0));
}

TEST(FFAudioEncoderTest, TheFirstChunkYieldsNoFrameAndEachLaterOneFrame) {
  kiv_test::CapturingLogSink log;
  for (int rate : {8000, 16000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    FFAudioEncoder encoder;
    ASSERT_EQ(0, encoder.Init(AacConfig(rate)));
    CountingSink sink;
    ASSERT_EQ(0, encoder.RegisterEncodedCallback(&sink));
    const AudioPcmFormat format{1, 16, rate};
    for (int i = 0; i < 8; ++i) {
      const std::vector<uint8_t> chunk = ToneChunk(i, rate);
      ASSERT_EQ(0, encoder.Encode(chunk.data(), chunk.size(), format, i * 21));
      // The total after chunk i is i: 0 after the first chunk, 7 after the eighth.
      EXPECT_EQ(static_cast<size_t>(i), sink.frames.size());
    }
  }
  EXPECT_TRUE(log.Contains("[FFAudioCodec]: Init successed!"));
  EXPECT_TRUE(log.Contains("[FFAudioCodec]: resampler_init success!, inChannels :1"));
}

TEST(FFAudioEncoderTest, ChunksOfAnotherLengthAreRefused) {
  FFAudioEncoder encoder;
  ASSERT_EQ(0, encoder.Init(AacConfig(48000)));
  CountingSink sink;
  encoder.RegisterEncodedCallback(&sink);
  std::vector<uint8_t> big(4096);
  // 2046 and 2050 miss the right length by one sample either way, and 4096 is two whole frames.
  for (size_t length : {size_t{0}, size_t{2}, size_t{2046}, size_t{2050}, size_t{4096}})
    EXPECT_EQ(-1, encoder.Encode(big.data(), length, AudioPcmFormat{1, 16, 48000}, 0)) << length;
  // The length is right here, so only the null pointer can cause the refusal.
  EXPECT_EQ(-1, encoder.Encode(nullptr, 2048, AudioPcmFormat{1, 16, 48000}, 0));
}

TEST(FFAudioEncoderTest, ANullSinkKeepsTheEarlierOneAndDeregisterClearsIt) {
  FFAudioEncoder encoder;
  ASSERT_EQ(0, encoder.Init(AacConfig(48000)));
  CountingSink sink;
  ASSERT_EQ(0, encoder.RegisterEncodedCallback(&sink));
  EXPECT_EQ(-1, encoder.RegisterEncodedCallback(nullptr));
  const AudioPcmFormat format{1, 16, 48000};
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> chunk = ToneChunk(i, 48000);
    encoder.Encode(chunk.data(), chunk.size(), format, i);
  }
  // Three chunks less the delay of one give two frames, all at the sink the null registration left
  // in place.
  EXPECT_EQ(2u, sink.frames.size());
  EXPECT_EQ(0, encoder.DeregisterEncodedCallback());
  const std::vector<uint8_t> chunk = ToneChunk(3, 48000);
  // The codec still takes the chunk and Encode succeeds, but the frame it releases is dropped for
  // want of a sink.
  EXPECT_EQ(0, encoder.Encode(chunk.data(), chunk.size(), format, 3));
  EXPECT_EQ(2u, sink.frames.size());
  EXPECT_EQ(0, encoder.Uninit());
  EXPECT_EQ(-1, encoder.Encode(chunk.data(), chunk.size(), format, 4));
}

TEST(FFAudioEncoderTest, UninitAndTheDestructorSayWhatTheyRelease) {
  kiv_test::CapturingLogSink log;
  {
    FFAudioEncoder encoder;
    ASSERT_EQ(0, encoder.Init(AacConfig(48000)));
    EXPECT_EQ(0, encoder.Uninit());
    // Just one, although Init also releases earlier state: it does so through UninitLocked, which
    // logs nothing.
    EXPECT_EQ(1, log.Count("[FFAudioCodec]: resampler_destroy success"));
    EXPECT_EQ(1, log.Count("[FFAudioCodec]: Uninit success!"));
  }
  // The destructor runs Uninit again, with nothing left to release.
  EXPECT_EQ(2, log.Count("[FFAudioCodec]: resampler_destroy success"));
  EXPECT_EQ(2, log.Count("[FFAudioCodec]: Uninit success!"));
  EXPECT_EQ(1, log.Count("[FFAudioCodec]: ~FFAudioEncoder successed!"));
}

}  // namespace
