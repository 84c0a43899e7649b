// Our audio files measured from outside, and theirs played by us: soxi and
// ffprobe read the WAV files the recorder and the media file write; WAV
// files made by sox and ffmpeg play through the file player with the tone
// intact.

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"
#include "webrtc/voice_engine/file_player.h"
#include "webrtc/voice_engine/file_recorder.h"

namespace webrtc {
namespace {

using kiv_test::RunCommand;

// Interleaved 1 kHz sine with the same value in all channels of a frame. At 8000 Hz one period is
// 8 frames, so frame 2 holds the positive peak. The amplitude must stay within the int16_t range,
// because the cast does not clamp.
std::vector<int16_t> Tone(int rate, size_t channels, double seconds, double amplitude) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> samples(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (size_t ch = 0; ch < channels; ++ch) {
      samples[i * channels + ch] =
          static_cast<int16_t>(amplitude * sin(2 * M_PI * 1000.0 * i / rate));
    }
  }
  return samples;
}

// The value of "key=" in ffprobe's stream listing.
std::string FfprobeField(const std::string& listing, const std::string& key) {
  // The newline in front ties the key to the start of a line, so a key that merely ends in the
  // same word does not match. The listing must therefore begin with a newline too, or its first
  // field is not found.
  const size_t at = listing.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  // Skips the newline, the key and the equals sign: 10 + 2 characters for codec_name.
  const size_t start = at + key.size() + 2;
  // On a last line without a newline, find() gives npos, and substr() cuts the huge count down to
  // the end of the listing.
  return listing.substr(start, listing.find('\n', start) - start);
}

// Records one second per case and lets two independent readers judge the header. L16 covers the
// rates and channel counts, G.711 the encoded path.
TEST(MediaFileOutsideTest, OurWavsReadRightBySoxiAndFfprobe) {
  kiv_test::ScopedTempDir dir;
  struct Case {
    const char* codec;
    int rate;
    size_t channels;
    const char* soxi_encoding;
    const char* ffprobe_codec;
  } cases[] = {
      {"L16", 8000, 1, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 16000, 1, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 32000, 1, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 48000, 1, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 8000, 2, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 16000, 2, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 32000, 2, "Signed Integer PCM", "pcm_s16le"},
      {"L16", 48000, 2, "Signed Integer PCM", "pcm_s16le"},
      {"PCMU", 8000, 1, "u-law", "pcm_mulaw"},
      {"PCMA", 8000, 1, "A-law", "pcm_alaw"},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.codec) + "_" + std::to_string(c.rate) + "_" +
                             std::to_string(c.channels) + ".wav";
    const std::string path = dir.File(name);
    const std::vector<int16_t> tone = Tone(c.rate, c.channels, 1.0, 8000);
    // Samples of all channels in 10 ms: 960 for 48 kHz stereo. One second is exactly 100 such
    // blocks, so the loop below never reads past the end of the tone.
    const size_t block = static_cast<size_t>(c.rate / 100) * c.channels;
    // Every codec through the production recorder: L16 as it is, G.711 in
    // 20 ms packets of its private audio coding module.
    const bool l16 = std::string(c.codec) == "L16";
    // A G.711 packet of 160 samples is 20 ms at 8 kHz, so two recorded frames fill one. The 100
    // frames make 50 full packets with no remainder, which the exact duration check below depends
    // on.
    CodecInst codec = {l16 ? -1 : (std::string(c.codec) == "PCMU" ? 0 : 8), "", c.rate,
                       l16 ? c.rate / 100 : 160, c.channels, l16 ? c.rate * 16 : 64000};
    // The name is copied in afterwards because a char array member cannot be initialised from a
    // pointer.
    strcpy(codec.plname, c.codec);
    std::unique_ptr<FileRecorder> recorder = FileRecorder::CreateFileRecorder(1, kFileFormatWavFile);
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(path.c_str(), codec, 0)) << name;
    for (size_t at = 0; at < tone.size(); at += block) {
      AudioFrame frame;
      // UpdateFrame() takes the length per channel, while block counts the samples of all
      // channels.
      frame.UpdateFrame(0, &tone[at], block / c.channels, c.rate, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadActive, c.channels);
      ASSERT_EQ(0, recorder->RecordAudioToFile(frame)) << name;
    }
    // Recording stops before the tools run, so that they open a finished file.
    ASSERT_EQ(0, recorder->StopRecording());
    EXPECT_EQ(std::to_string(c.rate) + "\n", RunCommand("soxi -r " + path)) << name;
    EXPECT_EQ(std::to_string(c.channels) + "\n", RunCommand("soxi -c " + path)) << name;
    EXPECT_EQ(std::string(c.soxi_encoding) + "\n", RunCommand("soxi -e " + path)) << name;
    // A single 10 ms block missing from an L16 file would read as 0.990000, a missing G.711 packet
    // as 0.980000.
    EXPECT_EQ("1.000000\n", RunCommand("soxi -D " + path)) << name;
    // The added newline lets FfprobeField() find the first line as well; nw=1 leaves out the
    // section wrappers, so that plain key=value lines remain.
    const std::string listing =
        "\n" + RunCommand("ffprobe -v error -show_streams -of default=nw=1 " + path);
    EXPECT_EQ(c.ffprobe_codec, FfprobeField(listing, "codec_name")) << name;
    EXPECT_EQ(std::to_string(c.rate), FfprobeField(listing, "sample_rate")) << name;
    EXPECT_EQ(std::to_string(c.channels), FfprobeField(listing, "channels")) << name;
    EXPECT_EQ("1.000000", FfprobeField(listing, "duration")) << name;
  }
}

// The frames have the file's own rate and channel count, so the recorder should change neither
// pitch nor level.
TEST(MediaFileOutsideTest, RecordedSoxToneKeepsFrequencyAndLevel) {
  kiv_test::ScopedTempDir dir;
  const std::string source = dir.File("source.wav");
  RunCommand("sox -n -r 16000 -b 16 -c 1 " + source + " synth 2 sine 1000 vol 0.5");
  kiv_test::WavAudio tone;
  ASSERT_TRUE(kiv_test::ReadWavFile(source, &tone));
  // Two seconds at 16 kHz. Being a multiple of 160, the count also keeps the last frame below
  // inside the vector.
  ASSERT_EQ(32000u, tone.samples.size());
  const std::string recorded = dir.File("recorded.wav");
  std::unique_ptr<FileRecorder> recorder = FileRecorder::CreateFileRecorder(1, kFileFormatWavFile);
  const CodecInst l16 = {-1, "L16", 16000, 160, 1, 256000};
  ASSERT_EQ(0, recorder->StartRecordingAudioFile(recorded.c_str(), l16, 0));
  for (size_t at = 0; at < tone.samples.size(); at += 160) {
    AudioFrame frame;
    frame.UpdateFrame(0, &tone.samples[at], 160, 16000, AudioFrame::kNormalSpeech,
                      AudioFrame::kVadActive);
    ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  }
  ASSERT_EQ(0, recorder->StopRecording());
  EXPECT_NEAR(1000.0, kiv_test::SoxPeakFrequency(recorded), 8.0);
  const auto source_stats = kiv_test::SoxStats(source);
  const auto recorded_stats = kiv_test::SoxStats(recorded);
  // 0.1 dB is a level change of about 1.2 %.
  EXPECT_NEAR(source_stats.at("RMS lev dB"), recorded_stats.at("RMS lev dB"), 0.1);
  EXPECT_NEAR(source_stats.at("Pk lev dB"), recorded_stats.at("Pk lev dB"), 0.1);
}

TEST(MediaFileOutsideTest, TheirWavsPlayThroughTheFilePlayerWithTheToneIntact) {
  kiv_test::ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string command;  // Writes $OUT.
    double amplitude;     // Of the tone, of 32768.
    // Rates that the resampler has a fixed ratio for. The 44.1 kHz file leaves out 48000, which
    // would play as silence.
    std::vector<int> output_rates;
    // 44.1 kHz plays as 44 kHz (whole samples per 10 ms), the tone 0.2 % low.
    double played_frequency = 1000.0;
  } cases[] = {
      {"sox s16",
       "sox -n -r 16000 -b 16 -e signed $OUT synth 1.5 sine 1000 vol 0.5",
       0.5,
       {16000, 48000}},
      {"sox 44.1 kHz",
       "sox -n -r 44100 -b 16 -e signed $OUT synth 1.5 sine 1000 vol 0.5",
       0.5,
       {16000, 32000},
       1000.0 * 44000 / 44100},
      {"ffmpeg s16 with LIST",
       "ffmpeg -v error -f lavfi -i sine=f=1000:r=16000:d=1.5 -c:a pcm_s16le -metadata title=x "
       "$OUT",
       0.125,
       {16000, 48000}},
      {"ffmpeg mu-law",
       "ffmpeg -v error -f lavfi -i sine=f=1000:r=8000:d=1.5 -c:a pcm_mulaw $OUT",
       0.125,
       {16000, 48000}},
      {"ffmpeg A-law",
       "ffmpeg -v error -f lavfi -i sine=f=1000:r=8000:d=1.5 -c:a pcm_alaw $OUT",
       0.125,
       {16000, 48000}},
      {"sox mu-law",
       "sox -n -r 8000 -e u-law $OUT synth 1.5 sine 1000 vol 0.5",
       0.5,
       {16000, 48000}},
  };
  int file_number = 0;
  for (const Case& c : cases) {
    const std::string path = dir.File("theirs" + std::to_string(file_number++) + ".wav");
    std::string command = c.command;
    // Replaces one occurrence, so a command must name $OUT exactly once; without it, replace()
    // would throw.
    command.replace(command.find("$OUT"), 4, path);
    RunCommand(command);
    // Makes sure that the file really carries the extra chunk, or the case would not show that the
    // reader gets past it.
    if (std::string(c.name).find("LIST") != std::string::npos) {
      ASSERT_NE(std::string::npos, kiv_test::ScopedTempDir::ReadFile(path).find("LIST")) << c.name;
    }
    for (int rate : c.output_rates) {
      std::unique_ptr<FilePlayer> player = FilePlayer::CreateFilePlayer(1, kFileFormatWavFile);
      // Scaling 1.0 keeps the file's level, which is compared below.
      ASSERT_EQ(0, player->StartPlayingFile(path.c_str(), false, 0, 1.0f, 0, 0, nullptr)) << c.name;
      kiv_test::WavAudio played;
      played.sample_rate = rate;
      played.channels = 1;
      int16_t out[1920];
      // Plays 1 s of a 1.5 s file, so the end is never reached and a short block is a failure. The
      // 44.1 kHz file gives up 44000 of its 66150 samples.
      for (int block = 0; block < 100; ++block) {
        size_t length = 0;
        ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, rate)) << c.name;
        ASSERT_EQ(static_cast<size_t>(rate / 100), length) << c.name << " at " << rate;
        // The first 50 ms hold the resamplers' settling.
        if (block >= 5) played.samples.insert(played.samples.end(), out, out + length);
      }
      const std::string played_path = dir.File("played.wav");
      ASSERT_TRUE(kiv_test::WriteWavFile(played_path, played));
      // The 8 Hz tolerance also takes in the 997.7 Hz of the 44.1 kHz case.
      EXPECT_NEAR(1000.0, kiv_test::SoxPeakFrequency(played_path), 8.0) << c.name << " at " << rate;
      // Measured at the frequency the tone should play at. Over the 0.95 s kept, sines of 1000 and
      // 997.7 Hz drift apart by about two cycles, which would spoil the level of the 44.1 kHz
      // case.
      const double amplitude = kiv_test::ToneAmplitude(played.samples.data(), played.samples.size(),
                                                       rate, c.played_frequency);
      // Compared in dB: amplitude 0.5 is 16384, or 84.3 dB, and 0.125 is 4096, or 72.2 dB. The 0.5
      // dB allowed is about 6 %.
      EXPECT_NEAR(20 * log10(c.amplitude * 32768), 20 * log10(amplitude), 0.5)
          << c.name << " at " << rate;
    }
  }
}

}  // namespace
}  // namespace webrtc
