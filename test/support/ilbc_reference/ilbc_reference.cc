/*
 * Decodes iLBC frames once with WebRTC's codec and once with an ffmpeg child process, and measures
 * how close the two outputs are. IlbcBestLag finds the shift between them by cross-correlation,
 * and IlbcSegmentalSnrDb needs that shift to compare matching samples.
 */
#include "test/support/ilbc_reference/ilbc_reference.h"

#include <math.h>
#include <string.h>

#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

namespace kiv_test {

std::vector<int16_t> IlbcDecodeFrames(int frame_ms, const std::string& frames, bool enhancer) {
  const IlbcFrameMode* mode = IlbcFrameModeFor(frame_ms);
  IlbcDecoder* decoder = nullptr;
  if (!mode || WebRtcIlbcfix_DecoderCreate(&decoder) != 0) return {};
  WebRtcIlbcfix_DecoderInitMode(decoder, *mode, enhancer ? 1 : 0);
  // Whole frames only: 100 bytes at 38 a frame give 2 frames, and the last 24 bytes are ignored.
  const size_t count = frames.size() / mode->no_of_bytes;
  std::vector<int16_t> out(count * mode->blockl);
  for (size_t f = 0; f < count; ++f) {
    uint16_t words[kIlbcMaxFrameWords];
    memcpy(words, frames.data() + f * mode->no_of_bytes, mode->no_of_bytes);
    if (WebRtcIlbcfix_DecodeImpl(&out[f * mode->blockl], words, decoder, 1) != 0) {
      // Keeps the samples of the frames before the one that failed.
      out.resize(f * mode->blockl);
      break;
    }
  }
  WebRtcIlbcfix_DecoderFree(decoder);
  return out;
}

std::vector<int16_t> FfmpegIlbcDecode(int frame_ms, const std::string& frames, std::string* error) {
  ScopedTempDir dir;
  const std::string in =
      dir.Write("in.lbc", std::string("#!iLBC") + std::to_string(frame_ms) + "\n" + frames);
  ChildProcess tool({"ffmpeg", "-nostdin", "-v", "error", "-f", "ilbc", "-i", in, "-f", "s16le",
                     dir.File("out.raw")},
                    /*merge_stderr=*/true);
  if (!tool.started()) {
    *error = "ffmpeg did not start";
    return {};
  }
  const std::string printed = tool.ReadAll(60000);
  const int status = tool.Wait(60000);
  // At "-v error" ffmpeg prints only problems, so any output counts as a failure even with status
  // 0.
  if (status != 0 || !printed.empty()) {
    *error = "ffmpeg ended with " + std::to_string(status) + ": " + printed;
    return {};
  }
  const std::string bytes = dir.Read("out.raw");
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The unsigned casts stop a byte of 0x80 or more from sign-extending: 0x80 then 0x01 gives
    // 384.
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

int IlbcBestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int best = 0;
  double best_corr = -1e300;
  for (int lag = -80; lag <= 80; ++lag) {
    double corr = 0;
    // The margin of 80 at both ends keeps n + lag inside `b` at every lag. With 160 samples or
    // fewer each sum is 0, and the first lag, -80, is returned.
    for (size_t n = 80; n + 80 < a.size() && n + 80 < b.size(); ++n) corr += double(a[n]) * b[n + lag];
    if (corr > best_corr) {
      best_corr = corr;
      best = lag;
    }
  }
  return best;
}

double IlbcSegmentalSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
                          int lag, const std::vector<int16_t>& active) {
  double sum = 0;
  int segments = 0;
  // Skipping the first 160 samples and stopping 160 short leaves room for a lag of up to 160
  // either way.
  for (size_t start = 160; start + 320 < reference.size() && start + 320 < active.size() &&
                           start + 320 < test.size();
       start += 160) {
    if (RmsDbfs(&active[start], 160) < -45) continue;
    double signal = 0, noise = 0;
    for (size_t n = start; n < start + 160; ++n) {
      const double r = reference[n];
      const double t = test[n + lag];
      signal += r * r;
      noise += (r - t) * (r - t);
    }
    // Identical segments would divide by zero, so they score 60; a silent reference with noise
    // gives minus infinity, which the next line raises to -10.
    double snr = noise == 0 ? 60 : 10 * log10(signal / noise);
    snr = snr < -10 ? -10 : (snr > 60 ? 60 : snr);
    sum += snr;
    ++segments;
  }
  return segments ? sum / segments : -100;
}

}  // namespace kiv_test
