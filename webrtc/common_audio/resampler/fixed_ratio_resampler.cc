/*
 * Converts 16-bit audio by reducing the two rates to a small ratio, looking up a mode for it and
 * running that mode's chain of doubling, halving and block stages. Reset has to succeed before
 * Push does any work, since it picks the mode and creates the filter states. Push then carries
 * those states from call to call, so successive buffers are treated as one continuous signal and
 * separate streams need separate objects. Mono runs through a single chain, while stereo is split
 * between two child resamplers and interleaved again afterwards.
 */
#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"

#include <string.h>

#include <algorithm>
#include <numeric>

#include "webrtc/common_audio/resampler/resample_by_2.h"

namespace webrtc {

// Filter memory for the stages. A chain with two doublings or halvings gives each its own row of
// by_2, because each one filters a different signal. The scratch area carries nothing between
// calls, so the block stages can share it.
struct FixedRatioResampler::StageStates {
  int32_t by_2[3][8];
  SigProcResampleState16To48 up_16_48;
  SigProcResampleState48To16 down_48_16;
  SigProcResampleState8To22 up_8_22;
  SigProcResampleState22To8 down_22_8;
  SigProcResampleState16To22 up_16_22;
  SigProcResampleState22To16 down_22_16;
  int32_t scratch[kSigProcResample48To16Scratch];
};

namespace {

// Rates in lowest terms, so 48000 to 32000 is {3, 2}.
struct Ratio {
  int in;
  int out;
};

// Runs a block stage over `length` samples in blocks of `in_block`, each
// giving `out_block`; returns the samples written.
template <typename State, typename Stage>
size_t RunBlocks(Stage stage, const int16_t* in, size_t length, size_t in_block, size_t out_block,
                 int16_t* out, State* state, int32_t* scratch) {
  // The division drops an incomplete last block, so callers make sure beforehand that the length
  // is a multiple of in_block.
  for (size_t block = 0; block < length / in_block; ++block)
    stage(in + block * in_block, out + block * out_block, state, scratch);
  return length / in_block * out_block;
}

// Returning the new length lets calls nest: the inner call has filled its buffer before the outer
// one starts reading it.
size_t Up2(const int16_t* in, size_t length, int16_t* out, int32_t* state) {
  SigProcUpsampleBy2(in, length, out, state);
  return 2 * length;
}

size_t Down2(const int16_t* in, size_t length, int16_t* out, int32_t* state) {
  SigProcDownsampleBy2(in, length, out, state);
  return length / 2;
}

}  // namespace

// Defined here rather than in the header because unique_ptr needs the complete StageStates type to
// delete it.
FixedRatioResampler::FixedRatioResampler() = default;
FixedRatioResampler::~FixedRatioResampler() = default;

int FixedRatioResampler::ResetIfNeeded(int in_freq_hz, int out_freq_hz, size_t num_channels) {
  // Whole kilohertz are compared, so 44100 and 44000 both count as 44 and switching between them
  // keeps the running mode and its filter state.
  if (in_freq_hz / 1000 == in_freq_khz_ && out_freq_hz / 1000 == out_freq_khz_ &&
      num_channels == num_channels_)
    return 0;
  return Reset(in_freq_hz, out_freq_hz, num_channels);
}

int FixedRatioResampler::Reset(int in_freq_hz, int out_freq_hz, size_t num_channels) {
  if (num_channels != 1 && num_channels != 2)
    return -1;
  num_channels_ = num_channels;
  // The old setup is dropped before the new one is judged, so after a refusal below, the mode
  // stays kNone and Push returns -1.
  states_.reset();
  left_.reset();
  right_.reset();
  mode_ = Mode::kNone;
  in_freq_khz_ = in_freq_hz / 1000;
  out_freq_khz_ = out_freq_hz / 1000;
  if (in_freq_hz <= 0 || out_freq_hz <= 0)
    return -1;
  // Both rates are positive here, so the divisor is at least 1. For 44000 and 16000 it is 4000,
  // giving 11:4; for 44100 and 16000 it is 100, giving 441:160, which the table lacks.
  const int divisor = std::gcd(in_freq_hz, out_freq_hz);
  const Ratio ratio = {in_freq_hz / divisor, out_freq_hz / divisor};
  if (num_channels == 2) {
    left_ = std::make_unique<FixedRatioResampler>();
    right_ = std::make_unique<FixedRatioResampler>();
    // The children receive the reduced ratio as if it were a pair of rates. Reducing 11:4 again
    // gives 11:4, so they land on the same mode as the parent.
    if (left_->Reset(ratio.in, ratio.out, 1) != 0 || right_->Reset(ratio.in, ratio.out, 1) != 0)
      return -1;
  }
  static constexpr struct {
    Ratio ratio;
    Mode mode;
  } kModes[] = {
      {{1, 1}, Mode::k1To1},   {{1, 2}, Mode::k1To2},   {{1, 3}, Mode::k1To3},
      {{1, 4}, Mode::k1To4},   {{1, 6}, Mode::k1To6},   {{1, 12}, Mode::k1To12},
      {{2, 3}, Mode::k2To3},   {{2, 11}, Mode::k2To11}, {{4, 11}, Mode::k4To11},
      {{8, 11}, Mode::k8To11}, {{11, 16}, Mode::k11To16}, {{11, 32}, Mode::k11To32},
      {{2, 1}, Mode::k2To1},   {{3, 1}, Mode::k3To1},   {{4, 1}, Mode::k4To1},
      {{6, 1}, Mode::k6To1},   {{12, 1}, Mode::k12To1}, {{3, 2}, Mode::k3To2},
      {{11, 2}, Mode::k11To2}, {{11, 4}, Mode::k11To4}, {{11, 8}, Mode::k11To8},
  };
  for (const auto& entry : kModes) {
    if (entry.ratio.in == ratio.in && entry.ratio.out == ratio.out)
      mode_ = entry.mode;
  }
  if (mode_ == Mode::kNone)
    return -1;
  states_ = std::make_unique<StageStates>();
  memset(states_->by_2, 0, sizeof(states_->by_2));
  SigProcResampleReset(&states_->up_16_48);
  SigProcResampleReset(&states_->down_48_16);
  SigProcResampleReset(&states_->up_8_22);
  SigProcResampleReset(&states_->down_22_8);
  SigProcResampleReset(&states_->up_16_22);
  SigProcResampleReset(&states_->down_22_16);
  return 0;
}

// The returned pointer holds until the same buffer grows again, so a chain needing two
// intermediate signals at once takes them from different vectors. Old contents are not cleared;
// callers write before they read.
int16_t* FixedRatioResampler::Scratch(std::vector<int16_t>* buffer, size_t size) {
  if (buffer->size() < size)
    buffer->resize(size);
  return buffer->data();
}

int FixedRatioResampler::Push(const int16_t* samples_in, size_t length, int16_t* samples_out,
                              size_t max_length, size_t* out_length) {
  // This test also guards states_, which stays null until a Reset succeeds.
  if (mode_ == Mode::kNone)
    return -1;
  if (num_channels_ == 2)
    return PushStereo(samples_in, length, samples_out, max_length, out_length);
  return PushMono(samples_in, length, samples_out, max_length, out_length);
}

int FixedRatioResampler::PushStereo(const int16_t* in, size_t length, int16_t* out,
                                    size_t max_length, size_t* out_length) {
  // Samples per channel. One channel_in_ buffer serves both sides in turn, as the left child has
  // finished with it before the right samples are copied in.
  const size_t half = length / 2;
  int16_t* channel = Scratch(&channel_in_, half);
  int16_t* left = Scratch(&left_out_, max_length / 2);
  int16_t* right = Scratch(&right_out_, max_length / 2);
  size_t left_length = 0, right_length = 0;
  for (size_t i = 0; i < half; ++i)
    channel[i] = in[2 * i];
  // Capacity is halved like the length, rounding down: 159 samples of room count as 79 per
  // channel, too few for a result of 80.
  if (left_->Push(channel, half, left, max_length / 2, &left_length) != 0)
    return -1;
  for (size_t i = 0; i < half; ++i)
    channel[i] = in[2 * i + 1];
  if (right_->Push(channel, half, right, max_length / 2, &right_length) != 0 ||
      left_length != right_length)
    return -1;
  for (size_t i = 0; i < left_length; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  *out_length = 2 * left_length;
  return 0;
}

int FixedRatioResampler::PushMono(const int16_t* in, size_t r, int16_t* out, size_t max_length,
                                  size_t* out_length) {
  StageStates& s = *states_;
  int32_t* scratch = s.scratch;
  // Each mode's input multiple and output length; the output capacity is
  // checked for every mode, the plain copy included, so no caller's buffer
  // is overrun.
  size_t multiple = 1;
  // Multiplying before dividing keeps the count exact for whole blocks: 160 samples at 8:11 need
  // 11 * 160 / 8 = 220.
  size_t needed = 0;
  switch (mode_) {
    case Mode::kNone: return -1;
    case Mode::k1To1: needed = r; break;
    case Mode::k1To2: needed = 2 * r; break;
    case Mode::k1To3: multiple = 160; needed = 3 * r; break;
    case Mode::k1To4: needed = 4 * r; break;
    case Mode::k1To6: multiple = 80; needed = 6 * r; break;
    case Mode::k1To12: multiple = 40; needed = 12 * r; break;
    case Mode::k2To3: multiple = 160; needed = 3 * r / 2; break;
    case Mode::k2To11: multiple = 80; needed = 11 * r / 2; break;
    case Mode::k4To11: multiple = 80; needed = 11 * r / 4; break;
    case Mode::k8To11: multiple = 160; needed = 11 * r / 8; break;
    case Mode::k11To16: multiple = 110; needed = 16 * r / 11; break;
    case Mode::k11To32: multiple = 110; needed = 32 * r / 11; break;
    case Mode::k2To1: needed = r / 2; break;
    case Mode::k3To1: multiple = 480; needed = r / 3; break;
    case Mode::k4To1: needed = r / 4; break;
    case Mode::k6To1: multiple = 480; needed = r / 6; break;
    case Mode::k12To1: multiple = 480; needed = r / 12; break;
    // The multiple stays 1 here because the 480-sample blocks apply to the doubled signal. An
    // input of 240 fits (480 after doubling), while 300 gives 600 and is refused further down.
    case Mode::k3To2: needed = 2 * r / 3; break;
    case Mode::k11To2: multiple = 220; needed = 2 * r / 11; break;
    case Mode::k11To4: multiple = 220; needed = 4 * r / 11; break;
    case Mode::k11To8: multiple = 220; needed = 8 * r / 11; break;
  }
  // Refusing here, before a stage has run, leaves the filter states as they were, so the stream
  // can go on with a valid call.
  if (r % multiple != 0 || max_length < needed)
    return -1;

  int16_t* a = nullptr;
  int16_t* b = nullptr;
  size_t n = 0;
  switch (mode_) {
    case Mode::kNone:
      return -1;
    case Mode::k1To1:
      memcpy(out, in, r * sizeof(int16_t));
      n = r;
      break;
    case Mode::k1To2:
      n = Up2(in, r, out, s.by_2[0]);
      break;
    case Mode::k1To3:
      n = RunBlocks(SigProcResample16To48, in, r, 160, 480, out, &s.up_16_48, scratch);
      break;
    case Mode::k1To4:
      a = Scratch(&scratch_a_, 2 * r);
      // The two doublings run in series, each with its own by_2 row: 80 samples become 160 in the
      // scratch buffer and 320 in the output.
      n = Up2(a, Up2(in, r, a, s.by_2[0]), out, s.by_2[1]);
      break;
    case Mode::k1To6:
      a = Scratch(&scratch_a_, 2 * r);
      n = RunBlocks(SigProcResample16To48, a, Up2(in, r, a, s.by_2[0]), 160, 480, out,
                    &s.up_16_48, scratch);
      break;
    case Mode::k1To12:
      // The first doubling uses the output area as scratch.
      a = Scratch(&scratch_a_, 4 * r);
      // The output has room for this, since the capacity check asked for 12 * r and the first
      // doubling writes 2 * r. With r = 40 the lengths run 40, 80, 160 and finally 480.
      n = Up2(out, Up2(in, r, out, s.by_2[0]), a, s.by_2[1]);
      n = RunBlocks(SigProcResample16To48, a, n, 160, 480, out, &s.up_16_48, scratch);
      break;
    case Mode::k2To3:
      // Tripling and then halving gives 3:2 growth: 160 samples become 480 here and 240 in the
      // output.
      a = Scratch(&scratch_a_, 3 * r);
      n = RunBlocks(SigProcResample16To48, in, r, 160, 480, a, &s.up_16_48, scratch);
      n = Down2(a, n, out, s.by_2[0]);
      break;
    case Mode::k2To11:
      a = Scratch(&scratch_a_, 2 * r);
      // Doubling first turns 2:11 into the 4:11 that the block stage handles: 80 samples become
      // 160, then two blocks of 220, or 440.
      n = RunBlocks(SigProcResample8To22, a, Up2(in, r, a, s.by_2[0]), 80, 220, out, &s.up_8_22,
                    scratch);
      break;
    case Mode::k4To11:
      n = RunBlocks(SigProcResample8To22, in, r, 80, 220, out, &s.up_8_22, scratch);
      break;
    case Mode::k8To11:
      n = RunBlocks(SigProcResample16To22, in, r, 160, 220, out, &s.up_16_22, scratch);
      break;
    case Mode::k11To16:
      a = Scratch(&scratch_a_, 2 * r);
      n = RunBlocks(SigProcResample22To16, a, Up2(in, r, a, s.by_2[0]), 220, 160, out,
                    &s.down_22_16, scratch);
      break;
    case Mode::k11To32:
      a = Scratch(&scratch_a_, 2 * r);
      // The second buffer holds the signal between the block stage and the last doubling: 110
      // samples become 220, then 160 here, then 320.
      b = Scratch(&scratch_b_, 16 * r / 11);
      n = RunBlocks(SigProcResample22To16, a, Up2(in, r, a, s.by_2[0]), 220, 160, b,
                    &s.down_22_16, scratch);
      n = Up2(b, n, out, s.by_2[1]);
      break;
    case Mode::k2To1:
      n = Down2(in, r, out, s.by_2[0]);
      break;
    case Mode::k3To1:
      n = RunBlocks(SigProcResample48To16, in, r, 480, 160, out, &s.down_48_16, scratch);
      break;
    case Mode::k4To1:
      a = Scratch(&scratch_a_, r / 2);
      n = Down2(a, Down2(in, r, a, s.by_2[0]), out, s.by_2[1]);
      break;
    case Mode::k6To1:
      a = Scratch(&scratch_a_, r / 3);
      n = RunBlocks(SigProcResample48To16, in, r, 480, 160, a, &s.down_48_16, scratch);
      n = Down2(a, n, out, s.by_2[0]);
      break;
    case Mode::k12To1:
      a = Scratch(&scratch_a_, r / 3);
      b = Scratch(&scratch_b_, r / 6);
      n = RunBlocks(SigProcResample48To16, in, r, 480, 160, a, &s.down_48_16, scratch);
      // The inner halving runs first and uses row 0, the outer one row 1. For 480 samples the
      // lengths are 160, 80 and 40.
      n = Down2(b, Down2(a, n, b, s.by_2[0]), out, s.by_2[1]);
      break;
    case Mode::k3To2:
      a = Scratch(&scratch_a_, 2 * r);
      n = Up2(in, r, a, s.by_2[0]);
      // The length is judged after the doubling, which has already run.
      if (n % 480 != 0)
        return -1;
      n = RunBlocks(SigProcResample48To16, a, n, 480, 160, out, &s.down_48_16, scratch);
      break;
    case Mode::k11To2:
      // Sized for the block stage's result, 80 samples for each 220, which the halving then brings
      // down to 40.
      a = Scratch(&scratch_a_, 4 * r / 11);
      n = RunBlocks(SigProcResample22To8, in, r, 220, 80, a, &s.down_22_8, scratch);
      n = Down2(a, n, out, s.by_2[0]);
      break;
    case Mode::k11To4:
      n = RunBlocks(SigProcResample22To8, in, r, 220, 80, out, &s.down_22_8, scratch);
      break;
    case Mode::k11To8:
      n = RunBlocks(SigProcResample22To16, in, r, 220, 160, out, &s.down_22_16, scratch);
      break;
  }
  *out_length = n;
  return 0;
}

}  // namespace webrtc
