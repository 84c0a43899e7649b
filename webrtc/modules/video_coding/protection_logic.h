#ifndef WEBRTC_MODULES_VIDEO_CODING_PROTECTION_LOGIC_H_
#define WEBRTC_MODULES_VIDEO_CODING_PROTECTION_LOGIC_H_

#include <stdint.h>

#include <array>
#include <memory>

#include "webrtc/common_audio/filters/exp_smoothing_filter.h"

namespace webrtc {

// What the protection schemes decide from, copied before every update.
struct VCMProtectionInputs {
  int64_t rtt_ms = 0;
  float loss_probability = 0.0f;  // 0..1
  float bitrate_kbps = 0.0f;
  float packets_per_delta_frame = ExpSmoothingFilter::kValueUndefined;
  float packets_per_key_frame = ExpSmoothingFilter::kValueUndefined;
  float frame_rate = 0.0f;
  uint16_t codec_width = 0;
  uint16_t codec_height = 0;
  int num_temporal_layers = 1;
};

enum VCMProtectionKind { kNack = 0, kFec = 1, kNackFec = 2, kNone = 3 };

// One way of protecting the stream: the FEC factors (share of the source
// packets, x 256) for key and delta frames and how many frames one FEC
// block may span.
class VCMProtectionScheme {
 public:
  explicit VCMProtectionScheme(VCMProtectionKind kind) : kind_(kind) {}
  virtual ~VCMProtectionScheme() = default;
  virtual void UpdateParameters(const VCMProtectionInputs& inputs) = 0;
  uint8_t KeyProtectionFactor() const { return key_factor_; }
  uint8_t DeltaProtectionFactor() const { return delta_factor_; }
  virtual int MaxFramesFec() const { return 1; }
  VCMProtectionKind kind() const { return kind_; }

 protected:
  uint8_t key_factor_ = 0;
  uint8_t delta_factor_ = 0;

 private:
  const VCMProtectionKind kind_;
};

// The FEC factors of the inputs before the scheme's own rules; also the
// bits per frame B (kbit) they were found from.
struct FecFactors {
  uint8_t key = 0;
  uint8_t delta = 0;
  int bits_per_frame_kbit = 0;
};
FecFactors ComputeFecFactors(const VCMProtectionInputs& inputs);
// A share of all packets as a share of the source packets.
uint8_t ConvertFecRate(uint8_t factor);

// The selected scheme and what it is fed: the windowed maximum of the loss
// and the filtered packets per frame. No lock: the calculator locks.
class VCMProtectionLogic {
 public:
  static constexpr int kLossHistorySize = 10;

  explicit VCMProtectionLogic(int64_t now_ms);
  ~VCMProtectionLogic();

  // Replaces the scheme unless it is of that kind already; kNone removes it.
  void SetMethod(VCMProtectionKind kind);
  // Null while no scheme is selected.
  VCMProtectionScheme* scheme() const { return scheme_.get(); }

  void SetRtt(int64_t rtt_ms) { rtt_ms_ = rtt_ms; }
  void SetBitrate(float bitrate_kbps) { bitrate_kbps_ = bitrate_kbps; }
  void SetFrameRate(float frame_rate) { frame_rate_ = frame_rate; }
  void SetCodecSize(uint16_t width, uint16_t height);
  void SetNumTemporalLayers(int layers) { num_temporal_layers_ = layers; }
  // Records the 8-bit loss at `now_ms`; the loss probability becomes the
  // maximum of the last ten seconds.
  void UpdateLoss(uint8_t loss, int64_t now_ms);
  void UpdatePacketsPerFrame(float packets, int64_t now_ms, bool key_frame);
  // Refreshes the inputs and runs the scheme's update; false without one.
  bool UpdateScheme();

  float loss_probability() const { return loss_probability_; }

 private:
  struct LossEntry {
    uint8_t loss = 0;
    int64_t time_ms = -1;
  };
  uint8_t MaxLoss(int64_t now_ms) const;

  std::unique_ptr<VCMProtectionScheme> scheme_;
  int64_t rtt_ms_ = 0;
  float loss_probability_ = 0.0f;
  float bitrate_kbps_ = 0.0f;
  float frame_rate_ = 0.0f;
  uint16_t codec_width_ = 0;
  uint16_t codec_height_ = 0;
  int num_temporal_layers_ = 1;
  int64_t last_delta_update_ms_;
  int64_t last_key_update_ms_;
  std::array<LossEntry, kLossHistorySize> loss_history_;  // Newest first.
  uint8_t short_max_loss_ = 0;
  ExpSmoothingFilter packets_per_delta_frame_;
  ExpSmoothingFilter packets_per_key_frame_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_PROTECTION_LOGIC_H_
