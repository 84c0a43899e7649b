// Our iLBC against ffmpeg's own iLBC decoder, an independent implementation.
#include <math.h>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/ilbc_reference/ilbc_reference.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

using kiv_test::ChildProcess;
using kiv_test::ScopedTempDir;

// ffmpeg's decode of the frames, which it takes silently.
std::vector<int16_t> FfmpegDecode(int frame_ms, const std::string& frames) {
  std::string error;
  const std::vector<int16_t> samples = kiv_test::FfmpegIlbcDecode(frame_ms, frames, &error);
  EXPECT_EQ("", error);
  return samples;
}

// ffprobe's codec, rate, channels and bit rate of the storage file.
std::string FfprobeStream(int frame_ms, const std::string& frames) {
  ScopedTempDir dir;
  const std::string in =
      dir.Write("in.lbc", std::string("#!iLBC") + std::to_string(frame_ms) + "\n" + frames);
  ChildProcess tool({"ffprobe", "-v", "error", "-show_entries",
                     "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=nw=1", in});
  EXPECT_TRUE(tool.started());
  const std::string out = tool.ReadAll(60000);
  EXPECT_EQ(0, tool.Wait(60000));
  return out;
}

// One frame of the parameters, packed as it travels.
std::string FrameOf(IlbcBits bits, const IlbcFrameMode& mode) {
  WebRtcIlbcfix_IndexConvEnc(bits.cb_index);
  uint16_t words[kIlbcMaxFrameWords], wire[kIlbcMaxFrameWords];
  WebRtcIlbcfix_PackBits(words, &bits, mode);
  WebRtcIlbcfix_SwapBytes(words, mode.no_of_words, wire);
  return std::string(reinterpret_cast<const char*>(wire), mode.no_of_bytes);
}

// The split vectors nearest to the LSFs of the flat filter, k pi / 11.
void NearlyFlatLsfs(IlbcBits* bits) {
  auto nearest = [](auto table, size_t rows, size_t dim, size_t first) {
    int16_t best = 0;
    double best_error = 1e30;
    for (size_t r = 0; r < rows; ++r) {
      double error = 0;
      for (size_t k = 0; k < dim; ++k) {
        const double d = table[r][k] - (first + k + 1) * M_PI / 11 * 8192;
        error += d * d;
      }
      if (error < best_error) {
        best_error = error;
        best = static_cast<int16_t>(r);
      }
    }
    return best;
  };
  bits->lsf[0] = bits->lsf[3] = nearest(kIlbcLsfCbSplit1, 64, 3, 0);
  bits->lsf[1] = bits->lsf[4] = nearest(kIlbcLsfCbSplit2, 128, 3, 3);
  bits->lsf[2] = bits->lsf[5] = nearest(kIlbcLsfCbSplit3, 128, 4, 6);
}

// Frames of every start block and half, with codebook vectors of each
// section in every stage, decode in ffmpeg as in ours, each one after three
// quiet frames (so that ffmpeg's first-frame filters, whatever they start
// from, no longer matter). The two are the same signal but not equal sample
// for sample: a start state alone agrees within 25 to 35 dB, one codebook
// stage of any section within 21 to 29 dB, whole frames of large gains (each
// subframe predicted from the last) within 9.6 to 20 dB; the bound is set
// below that.
TEST(IlbcFfmpegTest, DecodesHandMadeFramesAsFfmpegDoes) {
  const int16_t kSections[4] = {10, 110, 130, 240};  // plain, augmented, filtered, both
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    for (int16_t start = 1; start <= (mode->mode == 20 ? 3 : 5); ++start) {
      for (int variant = 0; variant < 8; ++variant) {
        IlbcBits bits{};
        NearlyFlatLsfs(&bits);
        bits.startIdx = start;
        bits.state_first = static_cast<int16_t>(variant % 2);
        bits.idxForMax = 40;
        for (size_t i = 0; i < kIlbcMaxStateSamples; ++i) bits.idxVec[i] = static_cast<int16_t>(i * 5 % 8);
        IlbcBits quiet = bits;
        quiet.idxForMax = 0;
        for (size_t i = 0; i < kIlbcMaxCbIndices; ++i) {
          bits.cb_index[i] = i < 3 ? static_cast<int16_t>(5 + 20 * (i % 3)) : kSections[(i + variant) % 4];
          bits.gain_index[i] = static_cast<int16_t>(i % 3 == 0 ? 24 : i % 3 == 1 ? 12 : 6);
        }
        const std::string frames = FrameOf(quiet, *mode) + FrameOf(quiet, *mode) +
                                   FrameOf(quiet, *mode) + FrameOf(bits, *mode);
        const std::vector<int16_t> ours = kiv_test::IlbcDecodeFrames(mode->mode, frames, false);
        const std::vector<int16_t> theirs = FfmpegDecode(mode->mode, frames);
        ASSERT_EQ(ours.size(), theirs.size());
        const size_t last = 3 * mode->blockl;
        EXPECT_GT(kiv_test::SnrDb(theirs.data() + last, ours.data() + last, mode->blockl), 8)
            << mode->mode << " ms, start " << start << ", variant " << variant;
      }
    }
  }
}

// About 20 s of espeak-ng speech at 8 kHz: four sentences, each followed by
// a second of silence.
std::vector<int16_t> Speech() {
  const char* kSentences[] = {
      "The quick brown fox jumps over the lazy dog, and then it runs far away into the woods.",
      "Please call me back tomorrow morning at nine o'clock, I will be waiting by the phone.",
      "Speech coding turns the voice into a few bits, and the decoder makes it sound again.",
      "We hope that the weather will be fine this weekend, so that we can go to the sea."};
  std::vector<int16_t> speech;
  for (const char* sentence : kSentences) {
    const std::vector<int16_t> spoken = kiv_test::EspeakSpeech(8000, sentence);
    speech.insert(speech.end(), spoken.begin(), spoken.end());
    speech.insert(speech.end(), 8000, 0);
  }
  return speech;
}

// Our encoder's frames of the speech, concatenated.
std::string OurEncode(const IlbcFrameMode& mode, const std::vector<int16_t>& speech) {
  IlbcEncoderInstance* encoder = nullptr;
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderCreate(&encoder));
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder, mode.mode));
  std::string stream;
  for (size_t at = 0; at + mode.blockl <= speech.size(); at += mode.blockl) {
    uint8_t bytes[50];
    EXPECT_EQ(static_cast<int>(mode.no_of_bytes),
              WebRtcIlbcfix_Encode(encoder, &speech[at], mode.blockl, bytes));
    EXPECT_EQ(0, bytes[mode.no_of_bytes - 1] & 1) << "empty-frame bit in the frame at " << at;
    stream.append(reinterpret_cast<const char*>(bytes), mode.no_of_bytes);
  }
  WebRtcIlbcfix_EncoderFree(encoder);
  return stream;
}

TEST(IlbcFfmpegTest, EnhancedOutputLagsThePlainPathByOneOrTwoSubframes) {
  const std::vector<int16_t> speech = Speech();
  ASSERT_GT(speech.size(), 15u * 8000);
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    const std::string stream = OurEncode(*mode, speech);
    const std::vector<int16_t> plain = kiv_test::IlbcDecodeFrames(mode->mode, stream, false);
    const std::vector<int16_t> enhanced = kiv_test::IlbcDecodeFrames(mode->mode, stream, true);
    const int lag = kiv_test::IlbcBestLag(plain, enhanced);
    const double against_plain = kiv_test::IlbcSegmentalSnrDb(plain, enhanced, lag, speech);
    const double against_input = kiv_test::IlbcSegmentalSnrDb(speech, enhanced, kiv_test::IlbcBestLag(speech, enhanced), speech);
    const double plain_against_input = kiv_test::IlbcSegmentalSnrDb(speech, plain, kiv_test::IlbcBestLag(speech, plain), speech);
    printf("%d ms: enhanced lags %d, %.1f dB from the plain path; against the input %.1f dB (plain %.1f dB)\n",
           mode->mode, lag, against_plain, against_input, plain_against_input);
    EXPECT_EQ(mode->mode == 20 ? 40 : 80, lag);
  }
}

// ffmpeg decodes our frames of espeak-ng speech, silently and to the full
// length, as our decoder does. ffmpeg's output lines up with our decoder's
// plain path (at lag 0, so it runs no enhancer), against which the 20 dB
// bound holds; beside our enhanced output (40 or 80 samples later) it is
// about 14.5 dB, the enhancer's own change of the waveform.
TEST(IlbcFfmpegTest, EncodedSpeechDecodesInFfmpegAsInOurDecoder) {
  const std::vector<int16_t> speech = Speech();
  ASSERT_GT(speech.size(), 15u * 8000);
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    const std::string stream = OurEncode(*mode, speech);
    const size_t frames = stream.size() / mode->no_of_bytes;
    const std::vector<int16_t> ours = kiv_test::IlbcDecodeFrames(mode->mode, stream, false);
    const std::vector<int16_t> theirs = FfmpegDecode(mode->mode, stream);
    ASSERT_EQ(frames * mode->blockl, theirs.size());
    EXPECT_EQ("codec_name=ilbc\nsample_rate=8000\nchannels=1\nbit_rate=" +
                  std::string(mode->mode == 20 ? "15200" : "13333") + "\n",
              FfprobeStream(mode->mode, stream));
    const int lag = kiv_test::IlbcBestLag(ours, theirs);
    const double between = kiv_test::IlbcSegmentalSnrDb(ours, theirs, lag, speech);
    const double ours_vs_input = kiv_test::IlbcSegmentalSnrDb(speech, ours, kiv_test::IlbcBestLag(speech, ours), speech);
    const double theirs_vs_input = kiv_test::IlbcSegmentalSnrDb(speech, theirs, kiv_test::IlbcBestLag(speech, theirs), speech);
    const std::vector<int16_t> enhanced = kiv_test::IlbcDecodeFrames(mode->mode, stream, true);
    const int enhanced_lag = kiv_test::IlbcBestLag(enhanced, theirs);
    printf("%d ms: ffmpeg vs ours %.1f dB (lag %d), vs ours enhanced %.1f dB (lag %d); against the "
           "input: ours %.1f dB, ffmpeg %.1f dB\n",
           mode->mode, between, lag, kiv_test::IlbcSegmentalSnrDb(enhanced, theirs, enhanced_lag, speech), enhanced_lag,
           ours_vs_input, theirs_vs_input);
    EXPECT_GE(between, 20) << mode->mode;
    EXPECT_NEAR(ours_vs_input, theirs_vs_input, 3) << mode->mode;
  }
}

}  // namespace
