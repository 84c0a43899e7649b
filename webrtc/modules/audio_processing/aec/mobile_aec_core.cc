/*
 * Regroups 80-sample frames of far-end, noisy and optional clean audio into the 64-sample blocks
 * that echo processing works on, then cuts the resulting blocks back into 80-sample frames.
 * Samples that do not fill a block wait in ring buffers until the next frame, so one instance must
 * see a single stream in order. Init clears that carried-over audio along with the adaptation
 * state, and loads a default echo path and suppression mode. Custom paths or modes therefore have
 * to be set after Init, not before it.
 */
#include "webrtc/modules/audio_processing/aec/mobile_aec_core.h"

#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/sig_proc_init.h"

namespace webrtc {
namespace {

// Input rings peak at 48 leftover samples plus a new frame of 80, which is 128 and fits.
constexpr int kFrameRing = 2 * kMobileAecFrame - 16;  // 144 samples
// 2^7 = 128 points, the length of the two-block time buffers such as far_time_.
constexpr int kFftOrder = 7;

struct EchoModeGains {
  int16_t gain, d, a, a_b, b_d;
};
// Indexed by echo mode. Each row doubles the one before it, so one mode step doubles all five
// gains together.
constexpr EchoModeGains kEchoModes[5] = {{32, 32, 384, 192, 160},
                                         {64, 64, 768, 384, 320},
                                         {128, 128, 1536, 768, 640},
                                         {256, 256, 3072, 1536, 1280},
                                         {512, 512, 6144, 3072, 2560}};

}  // namespace

// The constructor cannot report failure, so the parts are checked here and a half-built core is
// destroyed again. Init relies on this check: it uses the rings, history and estimator without
// testing them.
std::unique_ptr<MobileAecCore> MobileAecCore::Create() {
  SigProcInit();
  std::unique_ptr<MobileAecCore> core(new MobileAecCore);
  if (!core->fft_ || !core->far_frames_ || !core->noisy_frames_ || !core->clean_frames_ ||
      !core->out_frames_ || !core->far_spectra_ || !core->delay_estimator_) {
    return nullptr;
  }
  return core;
}

MobileAecCore::MobileAecCore()
    : fft_(SigProcRealFftCreate(kFftOrder)),
      far_frames_(SigProcRingBufferCreate(kFrameRing, sizeof(int16_t))),
      noisy_frames_(SigProcRingBufferCreate(kFrameRing, sizeof(int16_t))),
      clean_frames_(SigProcRingBufferCreate(kFrameRing, sizeof(int16_t))),
      out_frames_(SigProcRingBufferCreate(kFrameRing, sizeof(int16_t))),
      far_spectra_(FarSpectrumHistory::Create(kMobileAecBins, kMobileAecFarHistory)) {
  // The estimator is given a raw pointer to the history, so the history must outlive it. The
  // header declares far_spectra_ first, which makes the estimator the first of the two to be
  // destroyed.
  if (far_spectra_) delay_estimator_ = SpectralDelayEstimator::Create(far_spectra_.get(), 0);
}

MobileAecCore::~MobileAecCore() {
  SigProcRingBufferFree(out_frames_);
  SigProcRingBufferFree(clean_frames_);
  SigProcRingBufferFree(noisy_frames_);
  SigProcRingBufferFree(far_frames_);
  SigProcRealFftFree(fft_);
}

// The rate is tested before anything is written, so a rejected call leaves a running core as it
// was. A successful call also discards an earlier echo mode, comfort noise setting and loaded echo
// path.
int MobileAecCore::Init(int sample_rate) {
  if (sample_rate != 8000 && sample_rate != 16000) return -1;
  multiplier_ = sample_rate / 8000;
  for (SigProcRingBuffer* ring : {far_frames_, noisy_frames_, clean_frames_, out_frames_}) {
    SigProcRingBufferInit(ring);
  }
  memset(far_time_, 0, sizeof(far_time_));
  memset(noisy_time_, 0, sizeof(noisy_time_));
  memset(clean_time_, 0, sizeof(clean_time_));
  memset(overlap_, 0, sizeof(overlap_));
  seed_ = 666;
  total_blocks_ = 0;
  far_spectra_->Init();
  delay_estimator_->Init();
  delay_estimator_->enable_robust_validation(false);
  echo_presence_.Reset();
  memset(far_history_, 0, sizeof(far_history_));
  memset(far_history_q_, 0, sizeof(far_history_q_));
  far_history_position_ = kMobileAecFarHistory;
  noisy_q_ = noisy_q_old_ = clean_q_ = clean_q_old_ = 0;
  memset(near_log_energy_, 0, sizeof(near_log_energy_));
  memset(echo_adapt_log_energy_, 0, sizeof(echo_adapt_log_energy_));
  memset(echo_stored_log_energy_, 0, sizeof(echo_stored_log_energy_));
  far_log_energy_ = 0;
  // Needs multiplier_ from above, which is 1 at 8 kHz and 2 at 16 kHz.
  InitEchoPath(multiplier_ == 1 ? kMobileAecEchoPath8k : kMobileAecEchoPath16k);
  memset(echo_filtered_, 0, sizeof(echo_filtered_));
  memset(near_filtered_, 0, sizeof(near_filtered_));
  noise_estimate_count_ = 0;
  comfort_noise_ = true;
  memset(noise_too_low_count_, 0, sizeof(noise_too_low_count_));
  memset(noise_too_high_count_, 0, sizeof(noise_too_high_count_));
  memcpy(noise_estimate_, GetMobileAecTables().initial_noise, sizeof(noise_estimate_));
  far_energy_min_ = 32767;
  far_energy_max_ = -32768;
  far_energy_max_min_ = 0;
  far_energy_vad_ = 1025;
  far_energy_mse_ = 0;
  vad_value_ = 0;
  vad_update_count_ = 0;
  first_vad_ = true;
  startup_state_ = 0;
  SetEchoMode(3);
  memset(last_gains_, 0, sizeof(last_gains_));
  return 0;
}

// Out-of-range modes are clamped, so -1 acts as 0 and 9 as 4. Current and old gain are set
// together, so neither keeps a value from the previous mode.
void MobileAecCore::SetEchoMode(int mode) {
  const EchoModeGains& g = kEchoModes[std::min(4, std::max(0, mode))];
  sup_gain_ = sup_gain_old_ = g.gain;
  sup_gain_d_ = g.d;
  sup_gain_a_ = g.a;
  sup_gain_a_b_ = g.a_b;
  sup_gain_b_d_ = g.b_d;
}

// Overwrites both channels and restarts their error tracking from equal values, so what was
// adapted before is lost. The caller must supply kMobileAecBins values.
void MobileAecCore::InitEchoPath(const int16_t* echo_path) {
  memcpy(channel_stored_, echo_path, sizeof(channel_stored_));
  memcpy(channel_adapt16_, echo_path, sizeof(channel_adapt16_));
  for (int i = 0; i < kMobileAecBins; ++i) {
    // The 32-bit channel holds the 16-bit gain in its upper half, leaving 16 fractional bits for
    // small updates: 4096 becomes 268435456. Even -32768 fits, giving exactly INT32_MIN.
    channel_adapt32_[i] = static_cast<int32_t>(echo_path[i]) * 65536;
  }
  mse_adapt_old_ = mse_stored_old_ = 1000;
  mse_threshold_ = INT32_MAX;
  mse_channel_count_ = 0;
}

// Copies the stored channel, not the adapting one. The caller's array needs room for
// kMobileAecBins values.
void MobileAecCore::GetEchoPath(int16_t* echo_path) const {
  memcpy(echo_path, channel_stored_, sizeof(channel_stored_));
}

int MobileAecCore::ProcessFrame(const int16_t* far, const int16_t* noisy, const int16_t* clean,
                                int16_t* out) {
  // The far end would pass a circular buffer read at a known delay that
  // nothing ever changes from 0: each frame comes back as it went in.
  SigProcRingBufferWrite(far_frames_, far, kMobileAecFrame);
  SigProcRingBufferWrite(noisy_frames_, noisy, kMobileAecFrame);
  if (clean) SigProcRingBufferWrite(clean_frames_, clean, kMobileAecFrame);
  // From empty rings, successive frames leave 16, 32, 48 and then 0 samples, so every fourth frame
  // yields two blocks. Only the far ring is tested, so the clean ring stays in step when clean is
  // passed for every frame since Init or for none.
  while (SigProcRingBufferAvailableRead(far_frames_) >= static_cast<size_t>(kMobileAecBlock)) {
    int16_t far_block[kMobileAecBlock], noisy_block[kMobileAecBlock];
    int16_t clean_block[kMobileAecBlock], out_block[kMobileAecBlock];
    void* data = nullptr;
    SigProcRingBufferRead(far_frames_, &data, far_block, kMobileAecBlock);
    // The read may hand back a pointer into the ring instead of filling the local array, so the
    // samples are copied in that case.
    if (data != far_block) memcpy(far_block, data, sizeof(far_block));
    SigProcRingBufferRead(noisy_frames_, &data, noisy_block, kMobileAecBlock);
    if (data != noisy_block) memcpy(noisy_block, data, sizeof(noisy_block));
    if (clean) {
      SigProcRingBufferRead(clean_frames_, &data, clean_block, kMobileAecBlock);
      if (data != clean_block) memcpy(clean_block, data, sizeof(clean_block));
    }
    if (ProcessBlock(far_block, noisy_block, clean ? clean_block : nullptr, out_block) != 0) {
      return -1;
    }
    SigProcRingBufferWrite(out_frames_, out_block, kMobileAecBlock);
  }
  const int readable = static_cast<int>(SigProcRingBufferAvailableRead(out_frames_));
  // Each of the first three frames yields 64 samples for 80 requested and steps back by 16. That
  // adds up to 48 samples of delay, after which the four-frame cycle always has enough output.
  if (readable < kMobileAecFrame) {
    // Only at the start: older ring content (zeros) fills the gap.
    SigProcRingBufferMoveReadPos(out_frames_, readable - kMobileAecFrame);
  }
  void* data = nullptr;
  SigProcRingBufferRead(out_frames_, &data, out, kMobileAecFrame);
  if (data != out) memcpy(out, data, sizeof(int16_t) * kMobileAecFrame);
  return 0;
}

}  // namespace webrtc
