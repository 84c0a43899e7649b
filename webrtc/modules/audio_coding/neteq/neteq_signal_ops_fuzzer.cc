// Runs expansion, merge, acceleration and pre-emptive expansion on arbitrary
// histories and lengths at every rate and for one or two channels. The
// first bytes pick the rate, channels, calls and lengths; the rest is the
// audio. The sample accounting of every operation must hold.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/accelerate.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/merge.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"

namespace {

// Samples read from the fuzz bytes, repeating them as needed.
std::vector<int16_t> Samples(const uint8_t* data, size_t size, size_t count) {
  std::vector<int16_t> out(count, 0);
  // Fewer than two bytes leave the result all zeros. The modulus size - 1 keeps data[j + 1] in
  // range: with size 4, j runs 0, 2, 1, 0, so a second pass over an even size pairs the bytes
  // differently.
  for (size_t i = 0; size >= 2 && i < count; ++i) {
    const size_t j = (2 * i) % (size - 1);
    out[i] = static_cast<int16_t>(data[j] | (data[j + 1] << 8));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Seven control bytes leave at least three for audio, so audio_size - 2 below stays at 1 or more
  // and can't wrap.
  if (size < 10) return 0;
  static const int kRates[] = {8000, 16000, 32000, 48000};
  const int fs = kRates[data[0] & 3];
  const size_t channels = (data[0] & 4) ? 2 : 1;
  const size_t expands = data[1] % 6;
  const size_t per_ms = static_cast<size_t>(fs / 1000);
  const size_t unplayed = (data[2] % 40) * per_ms;
  const size_t merge_length = (1 + data[3] % 30) * per_ms;
  const size_t stretch_length = (data[4] % 61) * per_ms;
  const size_t old_length = (data[5] % 31) * per_ms;
  const bool fast_mode = data[6] & 1;
  const uint8_t* audio = data + 7;
  const size_t audio_size = size - 7;

  webrtc::BackgroundNoise bgn(channels);
  webrtc::SyncBuffer sync(channels, 360 * per_ms);
  webrtc::AudioMultiVector history(channels);
  // Enough interleaved samples to fill the whole sync buffer, 360 ms for each channel.
  const std::vector<int16_t> h = Samples(audio, audio_size, sync.Size() * channels);
  history.PushBackInterleaved(h.data(), h.size());
  sync.PushBack(history);
  webrtc::PostDecodeVad vad;
  bgn.Update(sync, vad);
  webrtc::RandomVector random;
  webrtc::StatisticsCalculator stats;
  webrtc::Expand expand(&bgn, &sync, &random, &stats, fs, channels);
  // Between 0 and 5 expansions; each output joins the sync buffer before the next one runs. With
  // 0, the merge below meets an Expand that has not produced anything yet.
  for (size_t i = 0; i < expands; ++i) {
    webrtc::AudioMultiVector out(channels);
    expand.Process(&out);
    if (out.Channels() != channels || out.Size() == 0) abort();
    sync.PushBack(out);
  }
  // The clamp keeps the unsigned subtraction from wrapping.
  sync.set_next_index(sync.Size() - std::min(unplayed, sync.Size()));

  webrtc::Merge merge(fs, channels, &expand, &sync);
  const std::vector<int16_t> input = Samples(audio + 1, audio_size - 1, merge_length * channels);
  std::vector<int16_t> mute(channels, 16384);
  webrtc::AudioMultiVector merged(channels);
  // Read before Process, which works on the same sync buffer. The check below adds `old` instead
  // of subtracting it, so the unsigned arithmetic can't go below zero.
  const size_t old = std::min(sync.FutureLength(), size_t{1260});
  const size_t added = merge.Process(input.data(), input.size(), mute.data(), &merged);
  if (added != merged.Size() || added + old < merge_length) abort();

  const std::vector<int16_t> stretch =
      Samples(audio + 2, audio_size - 2, stretch_length * channels);
  webrtc::Accelerate accelerate(fs, channels, bgn);
  webrtc::AudioMultiVector shorter(channels);
  size_t removed = 0;
  const int a = accelerate.Process(stretch.data(), stretch.size(), fast_mode, &shorter, &removed);
  // `removed` counts only when the result is neither negative nor 2; otherwise the length must be
  // unchanged. At 8000 Hz a 30 ms input has 240 samples, so removing 80 must leave 160. The input
  // may also be empty.
  if (shorter.Size() + (a >= 0 && a != 2 ? removed : 0) != stretch_length) abort();

  webrtc::PreemptiveExpand preemptive(fs, channels, bgn, expand.overlap_length());
  webrtc::AudioMultiVector longer(channels);
  size_t extra = 0;
  const int p = preemptive.Process(stretch.data(), stretch.size(), old_length, &longer, &extra);
  // The mirror of the check above: the samples added must account for the whole growth.
  if (longer.Size() != stretch_length + (p >= 0 && p != 2 ? extra : 0)) abort();
  return 0;
}
