/*
 * Runs the frame-level half of the echo canceller: set-up, far-end buffering, delay alignment and
 * delay statistics. BufferFarEndBlock fills a ring, and ProcessFrames moves the ring's read
 * position to match the near end, regroups 80-sample frames into 64-sample blocks, hands each
 * block to ProcessBlock and takes finished frames from an output buffer. system_delay_ is kept
 * apart from the ring: set_system_delay sets it, AdjustFarEnd corrects it and each processed frame
 * lowers it by 80. Init restores the default partition count and switches logging and metrics off,
 * so SetConfig and enable_extended_filter have to come after it.
 */
#include "webrtc/modules/audio_processing/aec/aec_core.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/system_wrappers/include/counts_histogram.h"

namespace webrtc {
namespace {

// 250 blocks of 64 samples are 16000 samples: one second of far end at 16 kHz, two at 8 kHz.
constexpr int kFarRingBlocks = 250;
// Counted in ProcessFrames calls, not in 80-sample frames, since frame_count_ goes up once per
// call.
constexpr int kDelayCorrectionStartFrames = 1500;
// The output lags the input by this many samples.
constexpr int kOutputLag = kAecBlock - 16;

// One 64-sample block lasts 8 ms at 8 kHz and 4 ms at 16 kHz, which is how the callers turn blocks
// into moved_ms. The histograms are function statics, so all cancellers in the process share them.
void ReportAdjustment(bool agnostic, int moved_ms) {
  static CountsHistogram system_value("WebRTC.Audio.AecDelayAdjustmentMsSystemValue", -200, 200,
                                      100);
  static CountsHistogram agnostic_value("WebRTC.Audio.AecDelayAdjustmentMsAgnosticValue", -200,
                                        200, 100);
  (agnostic ? agnostic_value : system_value).Add(moved_ms);
}

}  // namespace

// num_values must be the sum of the histogram. Example with lookahead 15, multiplier 2 (4 ms
// blocks), 3 partitions and counts 1, 2, 1 in bins 15, 16, 18: the running sum passes 4 / 2 at bin
// 16, so the median is 4 ms; the deviation is 1 + 2 = 3, and (3 + 2) / 4 = 1 block gives 4 ms; bin
// 18 lies outside bins 15 to 17, so the poor fraction is 0.25.
AecDelayMetrics ComputeAecDelayMetrics(const int histogram[kAecDelayHistogramBins],
                                       int num_values, int lookahead, int num_partitions,
                                       int multiplier) {
  AecDelayMetrics metrics;
  // With no values the figures stay at -1, and the divisions below are never reached with zero.
  if (num_values == 0) return metrics;
  const int ms_per_block = kAecBlock / (multiplier * 8);
  int median_bin = 0;
  int running = 0;
  for (int i = 0; i < kAecDelayHistogramBins; ++i) {
    running += histogram[i];
    if (running > num_values / 2) {
      median_bin = i;
      break;
    }
  }
  metrics.median_ms = (median_bin - lookahead) * ms_per_block;
  int deviation = 0;
  for (int i = 0; i < kAecDelayHistogramBins; ++i) deviation += abs(i - median_bin) * histogram[i];
  // This is the mean absolute distance from the median, rounded to whole blocks by adding half the
  // divisor.
  metrics.std_ms = ((deviation + num_values / 2) / num_values) * ms_per_block;
  int good = 0;
  // Bin lookahead stands for zero delay, so these bins are the delays that the filter's partitions
  // can cover.
  for (int i = lookahead; i < lookahead + num_partitions && i < kAecDelayHistogramBins; ++i) {
    good += histogram[i];
  }
  metrics.fraction_poor_delays = static_cast<float>(num_values - good) / num_values;
  return metrics;
}

// The constructor cannot report failure, so it leaves the missing part null and this check turns
// that into a null result; the destructor still frees the ring.
std::unique_ptr<AecCore> AecCore::Create() {
  std::unique_ptr<AecCore> core(new AecCore);
  if (!core->far_history_ || !core->delay_estimator_) return nullptr;
  return core;
}

AecCore::AecCore() : kernels_(AecKernelTable()) {
  far_ring_ = SigProcRingBufferCreate(kFarRingBlocks, sizeof(float) * kAecBlock);
  RTC_CHECK(far_ring_);
  // The estimator is created from a plain pointer to the history. far_history_ is declared first
  // and therefore destroyed last, an order to keep.
  far_history_ = FarSpectrumHistory::Create(kAecBins, kAecDelayHistogramBins);
  if (far_history_) {
    delay_estimator_ =
        SpectralDelayEstimator::Create(far_history_.get(), kAecDelayHistogramBins);
  }
  if (delay_estimator_) delay_estimator_->set_lookahead(kAecLookahead);
  output_fill_ = kOutputLag;
  InstallAecKernels();
}

AecCore::~AecCore() { SigProcRingBufferFree(far_ring_); }

// For the step size the refined filter wins over the extended one, and the sample rate counts only
// when both are off. The error threshold ignores the refined flag. It has to run again after a
// change of either flag or of the rate.
void AecCore::UpdateStepSizeAndThreshold() {
  if (refined_adaptive_filter_) {
    step_size_ = 0.05f;
  } else if (extended_filter_) {
    step_size_ = 0.4f;
  } else {
    step_size_ = sample_rate_ == 8000 ? 0.6f : 0.5f;
  }
  if (extended_filter_) {
    error_threshold_ = 1e-6f;
  } else {
    error_threshold_ = sample_rate_ == 8000 ? 2e-6f : 1.5e-6f;
  }
}

// Init returns the partition count to kAecNormalPartitions but leaves the flag as it is, so the
// count set here lasts until the next Init.
void AecCore::enable_extended_filter(bool enable) {
  extended_filter_ = enable;
  UpdateStepSizeAndThreshold();
  num_partitions_ = enable ? kAecExtendedPartitions : kAecNormalPartitions;
  delay_estimator_->set_allowed_offset(num_partitions_ / 2);
}

void AecCore::enable_refined_adaptive_filter(bool enable) {
  refined_adaptive_filter_ = enable;
  UpdateStepSizeAndThreshold();
}

void AecCore::ResetStatistics() {
  state_counter_ = 0;
  far_level_.Reset();
  near_level_.Reset();
  linear_output_level_.Reset();
  output_level_.Reset();
  erl_.Reset();
  erle_.Reset();
  a_nlp_.Reset();
  divergence_.Reset();
}

// The delay-agnostic, extended and refined flags survive a re-initialisation; the signal history,
// filter and statistics do not.
int AecCore::Init(int sample_rate) {
  sample_rate_ = sample_rate;
  UpdateStepSizeAndThreshold();
  // Gives 1 band at 8 and 16 kHz, 2 at 32 kHz and 3 at 48 kHz; 8000 / 16000 would be 0, hence the
  // special case. multiplier_ is the lowest band's rate over 8000, so it is 2 for 16, 32 and 48
  // kHz.
  num_bands_ = sample_rate == 8000 ? 1 : sample_rate / 16000;
  multiplier_ = num_bands_ > 1 ? 2 : sample_rate / 8000;

  memset(output_buffer_, 0, sizeof(output_buffer_));
  // 48 zero samples are queued up front. A first frame completes only one block, and 48 + 64 is
  // enough to hand out 80, where 64 alone would not be.
  output_fill_ = kOutputLag;
  memset(near_buffer_, 0, sizeof(near_buffer_));
  near_fill_ = 0;
  SigProcRingBufferInit(far_ring_);
  system_delay_ = 0;
  far_history_->Init();
  delay_estimator_->Init();

  delay_logging_ = false;
  delay_metrics_delivered_ = false;
  memset(delay_histogram_, 0, sizeof(delay_histogram_));
  num_delay_values_ = 0;
  delay_metrics_ = AecDelayMetrics();
  // -2 matches no valid delay, so the first estimate counts as a change.
  previous_delay_ = -2;
  delay_correction_count_ = 0;
  shift_offset_ = 5;
  delay_quality_threshold_ = 0.01f;
  num_partitions_ = kAecNormalPartitions;
  delay_estimator_->set_allowed_offset(num_partitions_ / 2);
  delay_estimator_->enable_robust_validation(true);
  frame_count_ = 0;
  blocks_processed_ = 0;
  nlp_mode_ = 1;
  known_delay_ = 0;

  memset(previous_near_, 0, sizeof(previous_near_));
  memset(error_buffer_, 0, sizeof(error_buffer_));
  memset(far_power_, 0, sizeof(far_power_));
  memset(near_power_, 0, sizeof(near_power_));
  // The floor starts far up and drops towards the real noise, while noise_start_ climbs from zero
  // to meet it; EstimateNoise uses the latter at first.
  std::fill(noise_floor_, noise_floor_ + kAecBins, 1e6f);
  memset(noise_start_, 0, sizeof(noise_start_));
  noise_spectrum_ = noise_start_;
  noise_counter_ = 0;
  memset(far_spectra_, 0, sizeof(far_spectra_));
  memset(filter_, 0, sizeof(filter_));
  memset(windowed_far_spectra_, 0, sizeof(windowed_far_spectra_));
  far_position_ = 0;
  memset(&coherence_, 0, sizeof(coherence_));
  std::fill(coherence_.sxx, coherence_.sxx + kAecBins, 1.f);
  std::fill(coherence_.sdd, coherence_.sdd + kAecBins, 1.f);
  memset(overlap_, 0, sizeof(overlap_));
  // A coherence_minimum_ of exactly 1 means that no echo has been seen lately;
  // SuppressResidualEcho tests for equality.
  feedback_minimum_ = local_minimum_ = coherence_minimum_ = 1.f;
  new_minimum_ = false;
  minimum_counter_ = 0;
  overdrive_ = overdrive_smoothed_ = 2.f;
  delay_partition_ = delay_counter_ = 0;
  near_state_ = echo_state_ = divergence_state_ = extreme_divergence_ = 0;
  seed_ = 777;

  metrics_mode_ = false;
  ResetStatistics();
  return 0;
}

void AecCore::SetConfig(int nlp_mode, bool metrics_mode, bool delay_logging) {
  nlp_mode_ = nlp_mode;
  metrics_mode_ = metrics_mode;
  if (metrics_mode_) ResetStatistics();
  // Delay-agnostic mode forces logging because ProcessBlock runs the delay estimator only when
  // logging is on. The mode must therefore be set before this call.
  delay_logging_ = delay_logging || delay_agnostic_;
  if (delay_logging_) {
    memset(delay_histogram_, 0, sizeof(delay_histogram_));
    num_delay_values_ = 0;
  }
}

void AecCore::BufferFarEndBlock(const float* block) {
  // Stepping the read position forward by one discards the oldest block. system_delay_ is left
  // alone here.
  if (SigProcRingBufferAvailableWrite(far_ring_) < 1) SigProcRingBufferMoveReadPos(far_ring_, 1);
  SigProcRingBufferWrite(far_ring_, block, 1);
}

// Positive counts skip far-end blocks, negative ones replay old blocks: a full move by -3 raises
// system_delay_ by 192.
int AecCore::AdjustFarEnd(int blocks) {
  const int moved = SigProcRingBufferMoveReadPos(far_ring_, blocks);
  system_delay_ -= moved * kAecBlock;
  return moved;
}

int AecCore::far_blocks_readable() const {
  return static_cast<int>(SigProcRingBufferAvailableRead(far_ring_));
}

float AecCore::filter_energy() const {
  float energy = 0.f;
  for (int i = 0; i < kAecMaxPartitionBins; ++i) {
    energy += filter_[0][i] * filter_[0][i] + filter_[1][i] * filter_[1][i];
  }
  return energy;
}

void AecCore::ReadExtendedFarBlock(float far[kAecBlock2]) {
  // Steps back so that the previous block becomes the first half of the 128-sample window. From a
  // position at block B after A, it reads A and B and ends after B, a net advance of one block.
  SigProcRingBufferMoveReadPos(far_ring_, -1);
  for (int half = 0; half < 2; ++half) {
    float* block = far + half * kAecBlock;
    void* data = nullptr;
    // A far end that ran dry reads as silence.
    if (SigProcRingBufferRead(far_ring_, &data, block, 1) == 0) {
      memset(block, 0, sizeof(float) * kAecBlock);
    } else if (data != block) {
      // The ring may return a pointer into its own storage instead of filling block, and then the
      // samples still have to be copied.
      memcpy(block, data, sizeof(float) * kAecBlock);
    }
  }
}

// Returns how many blocks to move the far-end read position. With 12 partitions upper is 9; an
// estimate of 35 less a lookahead of 15 is 20, so with shift_offset_ 5 the move is -15, leaving 5
// blocks of delay. A delay of -2 gives 2 + 1 = 3 forward, leaving 1.
int AecCore::SignalBasedDelayCorrection() {
  if (frame_count_ < kDelayCorrectionStartFrames) return 0;
  int correction = 0;
  const int last_delay = delay_estimator_->last_delay();
  const float quality = delay_estimator_->last_delay_quality();
  if (last_delay >= 0 && last_delay != previous_delay_ && quality > delay_quality_threshold_) {
    const int delay = last_delay - delay_estimator_->lookahead();
    const int upper = (3 * num_partitions_) / 4;
    if (delay <= 0 || delay > upper) {
      correction = -delay + (delay > shift_offset_ ? shift_offset_ : 1);
      shift_offset_ = std::max(shift_offset_ - 1, 1);
      // A forward move must not drain the ring. previous_delay_ stays unset in that case, so the
      // same estimate is tried again on a later call.
      if (correction >= far_blocks_readable() - multiplier_) {
        correction = 0;
      } else {
        previous_delay_ = last_delay;
        ++delay_correction_count_;
      }
    }
  }
  if (delay_correction_count_ > 0) {
    // Once a correction has been made the bar never falls again; the cap of 0.07 keeps one very
    // good estimate from shutting out later ones.
    delay_quality_threshold_ = std::max(delay_quality_threshold_, std::min(quality, 0.07f));
  }
  return correction;
}

void AecCore::ProcessFrames(const float* const* near, int num_bands, int num_samples,
                            int known_delay, float* const* out) {
  RTC_DCHECK(num_samples == 80 || num_samples == 160);
  RTC_DCHECK_EQ(num_bands, num_bands_);
  ++frame_count_;
  for (int j = 0; j < num_samples; j += kAecFrame) {
    // Too little far end is left for a frame, so old blocks are replayed; at 16 kHz that is 3
    // blocks, or 192 samples.
    if (system_delay_ < kAecFrame) AdjustFarEnd(-(multiplier_ + 1));
    if (!delay_agnostic_) {
      // Truncation and the offset of 32 give hysteresis: nothing moves while the stored delay less
      // the new one lies between -32 and 96, ends excluded. From 0 to 32 gives -64 / 64 = -1, the
      // stored value becomes 64, and the difference of 32 then stays put.
      const int move = (known_delay_ - known_delay - 32) / kAecBlock;
      const int moved = SigProcRingBufferMoveReadPos(far_ring_, move);
      if (moved != 0) ReportAdjustment(false, moved * (sample_rate_ == 8000 ? 8 : 4));
      // Only blocks really moved are booked, so a remainder cut off by the ring is tried again on
      // the next frame.
      known_delay_ -= moved * kAecBlock;
    } else {
      const int correction = SignalBasedDelayCorrection();
      const int moved = SigProcRingBufferMoveReadPos(far_ring_, correction);
      if (moved != 0) ReportAdjustment(true, moved * (sample_rate_ == 8000 ? 8 : 4));
      // History and estimator get the blocks actually moved, not the ones asked for, so they shift
      // together with the ring.
      far_history_->SoftReset(moved);
      delay_estimator_->SoftReset(moved);
      // This frame reads one far-end block, or two when near_fill_ is 48; a shortage is made up by
      // replaying old blocks.
      const int difference = far_blocks_readable() - (near_fill_ + kAecFrame) / kAecBlock;
      if (difference < 0) AdjustFarEnd(difference);
    }

    float far[kAecBlock2];
    float near_block[kAecMaxBands][kAecBlock];
    const float* near_bands[kAecMaxBands];
    ReadExtendedFarBlock(far);
    for (int b = 0; b < num_bands; ++b) {
      memcpy(near_block[b], near_buffer_[b], sizeof(float) * near_fill_);
      memcpy(near_block[b] + near_fill_, near[b] + j, sizeof(float) * (kAecBlock - near_fill_));
      near_bands[b] = near_block[b];
    }
    ProcessBlockIntoOutput(far, near_bands);
    // near_fill_ runs through 0, 16, 32, 48. At 48 the first block takes only 16 new samples and
    // the other 64 make a second whole block. Meanwhile output_fill_ at the end of each frame goes
    // 32, 16, 0, 48, so 80 samples are there each time.
    if (near_fill_ + 16 == kAecBlock) {
      ReadExtendedFarBlock(far);
      for (int b = 0; b < num_bands; ++b) near_bands[b] = near[b] + j + 16;
      ProcessBlockIntoOutput(far, near_bands);
      near_fill_ = 0;
    } else {
      const int rest = near_fill_ + 16;
      for (int b = 0; b < num_bands; ++b) {
        memcpy(near_buffer_[b], near[b] + j + kAecFrame - rest, sizeof(float) * rest);
      }
      near_fill_ = rest;
    }
    system_delay_ -= kAecFrame;
    for (int b = 0; b < num_bands; ++b) {
      // Output is written only after this frame's input has been read or saved, so near and out
      // may be the same buffers.
      memcpy(out[b] + j, output_buffer_[b], sizeof(float) * kAecFrame);
      memmove(output_buffer_[b], output_buffer_[b] + kAecFrame,
              sizeof(float) * (output_fill_ - kAecFrame));
    }
    output_fill_ -= kAecFrame;
  }
}

// Appends at output_fill_. The buffer's 128 samples are just enough for the frame that adds two
// blocks to an empty queue.
void AecCore::ProcessBlockIntoOutput(const float far[kAecBlock2],
                                     const float* const* near_bands) {
  float* out_bands[kAecMaxBands];
  for (int b = 0; b < num_bands_; ++b) out_bands[b] = output_buffer_[b] + output_fill_;
  ProcessBlock(far, near_bands, out_bands);
  output_fill_ += kAecBlock;
}

int AecCore::GetDelayMetrics(int* median_ms, int* std_ms, float* fraction_poor_delays) {
  if (!delay_logging_) return -1;
  // The first call computes from whatever has been collected. Later calls return stored figures,
  // which LogDelayEstimate renews after enough new values.
  if (!delay_metrics_delivered_) {
    UpdateDelayMetrics();
    delay_metrics_delivered_ = true;
  }
  *median_ms = delay_metrics_.median_ms;
  *std_ms = delay_metrics_.std_ms;
  *fraction_poor_delays = delay_metrics_.fraction_poor_delays;
  return 0;
}

void AecCore::UpdateDelayMetrics() {
  delay_metrics_ = ComputeAecDelayMetrics(delay_histogram_, num_delay_values_,
                                          delay_estimator_->lookahead(), num_partitions_,
                                          multiplier_);
  // Clearing makes each set of figures cover only the values gathered since the last one.
  memset(delay_histogram_, 0, sizeof(delay_histogram_));
  num_delay_values_ = 0;
}

void AecCore::GetEchoStats(EchoStat* erl, EchoStat* erle, EchoStat* a_nlp,
                           float* divergent_filter_fraction) const {
  *erl = erl_;
  *erle = erle_;
  *a_nlp = a_nlp_;
  *divergent_filter_fraction = divergence_.fraction;
}

}  // namespace webrtc
