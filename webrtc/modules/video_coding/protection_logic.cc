#include "webrtc/modules/video_coding/protection_logic.h"

#include <math.h>

#include <algorithm>

#include "webrtc/modules/video_coding/fec_rate_table.h"

namespace webrtc {
namespace {

constexpr float kPacketsPerFrameAlpha = 0.9999f;
constexpr int kSchemePayloadBytes = 1460;
constexpr int kMaxFecLossByte = 128;
constexpr int kMaxFecFactor = 128;
constexpr int kMinFecFactorForMultiPacketFrames = 51;
constexpr int64_t kLossShortWindowMs = 1000;
constexpr int64_t kLossHistoryWindowMs = 10000;
// 704 x 576, the resolution the FEC table's rates are counted at.
constexpr float kReferencePixels = 405504.0f;

// Truncates toward zero into 0..max; NaN and anything beyond take a bound.
int TruncateClamped(double value, int max) {
  if (!(value > 0.0))
    return 0;
  if (value >= max)
    return max;
  return static_cast<int>(value);
}

// Share of the bitrate the base temporal layer carries.
float BaseLayerShare(int layers) {
  switch (layers) {
    case 1:
      return 1.0f;
    case 2:
      return 0.6f;
    case 3:
      return 0.4f;
    default:  // 4 and, the table ending there, more.
      return layers > 0 ? 0.25f : 1.0f;
  }
}

int RateRow(int rate) {
  return std::clamp((rate - 5) / 5, 0, static_cast<int>(kFecRateTableRows) - 1);
}

class NackScheme : public VCMProtectionScheme {
 public:
  NackScheme() : VCMProtectionScheme(kNack) {}
  void UpdateParameters(const VCMProtectionInputs&) override {}
};

class FecScheme : public VCMProtectionScheme {
 public:
  FecScheme() : VCMProtectionScheme(kFec) {}
  void UpdateParameters(const VCMProtectionInputs& inputs) override {
    const FecFactors factors = ComputeFecFactors(inputs);
    key_factor_ = ConvertFecRate(factors.key);
    delta_factor_ = ConvertFecRate(factors.delta);
  }
};

class NackFecScheme : public VCMProtectionScheme {
 public:
  static constexpr int64_t kLowRttNackMs = 20;
  static constexpr int64_t kMaxRttTurnOffFecMs = 200;
  static constexpr int kMaxFramesPerFecBlock = 6;

  NackFecScheme() : VCMProtectionScheme(kNackFec) {}
  int MaxFramesFec() const override { return max_frames_fec_; }

  void UpdateParameters(const VCMProtectionInputs& inputs) override {
    const FecFactors factors = ComputeFecFactors(inputs);
    key_factor_ = factors.key;
    // At a short round trip NACK alone repairs the delta frames.
    delta_factor_ = inputs.rtt_ms < kLowRttNackMs ? 0 : factors.delta;
    const int layers = inputs.num_temporal_layers;
    if (layers > 2) {
      max_frames_fec_ = 1;
    } else {
      const double frames = static_cast<double>(inputs.rtt_ms) * 2.0 * inputs.frame_rate /
                                ldexp(1.0, layers - 1) / 1000.0 + 0.5;
      max_frames_fec_ = std::max(1, TruncateClamped(frames, kMaxFramesPerFecBlock));
    }
    if (FecTurnedOff(inputs, factors.bits_per_frame_kbit)) {
      key_factor_ = 0;
      delta_factor_ = 0;
    }
    key_factor_ = ConvertFecRate(key_factor_);
    delta_factor_ = ConvertFecRate(delta_factor_);
  }

 private:
  // Small frames at a short round trip: NACK repairs more cheaply.
  static bool FecTurnedOff(const VCMProtectionInputs& inputs, int bits_per_frame_kbit) {
    const int64_t pixels = int64_t{inputs.codec_width} * inputs.codec_height;
    const int64_t byte_limit = pixels <= 352 * 288 ? 400 : pixels > 640 * 480 ? 1000 : 700;
    return static_cast<int64_t>(bits_per_frame_kbit) * 125 < byte_limit &&
           inputs.num_temporal_layers <= 2 && inputs.rtt_ms < kMaxRttTurnOffFecMs;
  }

  int max_frames_fec_ = 1;
};

}  // namespace

FecFactors ComputeFecFactors(const VCMProtectionInputs& inputs) {
  FecFactors out;
  const int loss_byte = TruncateClamped(255.0 * inputs.loss_probability, 255);
  const int layers = std::max(1, inputs.num_temporal_layers);
  const double frame_rate =
      std::max(1.0, pow(0.5, layers - 1) * static_cast<double>(inputs.frame_rate));
  out.bits_per_frame_kbit = TruncateClamped(
      BaseLayerShare(layers) * static_cast<double>(inputs.bitrate_kbps) / frame_rate, 1 << 24);
  if (loss_byte == 0)
    return out;
  const int bits = out.bits_per_frame_kbit;
  const int avg_packets =
      TruncateClamped(std::min(255.0, 1.5 + bits * 1000.0 / (8.0 * kSchemePayloadBytes)), 255);
  // No size yet: no finite resolution factor, the lowest row.
  int rate = 0;
  if (inputs.codec_width > 0 && inputs.codec_height > 0) {
    const double resolution_factor =
        1.0 / pow(static_cast<double>(inputs.codec_width) * inputs.codec_height / kReferencePixels, 0.3);
    rate = TruncateClamped(resolution_factor * bits, 0xFFFF);
  }
  const int loss = std::min(loss_byte, kMaxFecLossByte);
  int delta = FecRateTableEntry(RateRow(rate), loss);
  if (avg_packets >= 2 && delta < kMinFecFactorForMultiPacketFrames)
    delta = kMinFecFactorForMultiPacketFrames;
  delta = std::min(delta, kMaxFecFactor);

  const int packets_delta = TruncateClamped(inputs.packets_per_delta_frame + 0.5, 255);
  const int packets_key = TruncateClamped(inputs.packets_per_key_frame + 0.5, 255);
  const int boost = std::max(2, packets_delta != 0 ? packets_key / packets_delta : 0);
  const int key_row = std::clamp(1 + (boost * rate - 5) / 5, 0,
                                 static_cast<int>(kFecRateTableRows) - 1);
  const int key = std::max({loss_byte, std::min(2 * delta, kMaxFecFactor),
                            static_cast<int>(FecRateTableEntry(key_row, loss))});
  out.delta = static_cast<uint8_t>(delta);
  out.key = static_cast<uint8_t>(std::min(key, kMaxFecFactor));
  return out;
}

uint8_t ConvertFecRate(uint8_t factor) {
  if (factor >= 255)
    return 255;
  return static_cast<uint8_t>(std::min(255.0, 255.0 * factor / (255 - factor) + 0.5));
}

VCMProtectionLogic::VCMProtectionLogic(int64_t now_ms)
    : last_delta_update_ms_(now_ms),
      last_key_update_ms_(now_ms),
      packets_per_delta_frame_(kPacketsPerFrameAlpha),
      packets_per_key_frame_(kPacketsPerFrameAlpha) {}

VCMProtectionLogic::~VCMProtectionLogic() = default;

void VCMProtectionLogic::SetMethod(VCMProtectionKind kind) {
  const VCMProtectionKind current = scheme_ ? scheme_->kind() : kNone;
  if (kind == current)
    return;
  switch (kind) {
    case kNack:
      scheme_.reset(new NackScheme());
      break;
    case kFec:
      scheme_.reset(new FecScheme());
      break;
    case kNackFec:
      scheme_.reset(new NackFecScheme());
      break;
    case kNone:
      scheme_.reset();
      break;
  }
  UpdateScheme();
}

void VCMProtectionLogic::SetCodecSize(uint16_t width, uint16_t height) {
  codec_width_ = width;
  codec_height_ = height;
}

void VCMProtectionLogic::UpdateLoss(uint8_t loss, int64_t now_ms) {
  LossEntry& newest = loss_history_[0];
  if (newest.time_ms != -1 && now_ms - newest.time_ms < kLossShortWindowMs) {
    short_max_loss_ = std::max(short_max_loss_, loss);
  } else {
    if (newest.time_ms == -1)
      short_max_loss_ = loss;
    else
      std::copy_backward(loss_history_.begin(), loss_history_.end() - 1, loss_history_.end());
    if (short_max_loss_ == 0)
      short_max_loss_ = loss;
    loss_history_[0] = {short_max_loss_, now_ms};
    short_max_loss_ = 0;
  }
  loss_probability_ = MaxLoss(now_ms) / 255.0f;
}

uint8_t VCMProtectionLogic::MaxLoss(int64_t now_ms) const {
  uint8_t max_loss = short_max_loss_;
  for (const LossEntry& entry : loss_history_) {
    if (entry.time_ms == -1 || now_ms - entry.time_ms > kLossHistoryWindowMs)
      break;
    max_loss = std::max(max_loss, entry.loss);
  }
  return max_loss;
}

void VCMProtectionLogic::UpdatePacketsPerFrame(float packets, int64_t now_ms, bool key_frame) {
  if (key_frame) {
    packets_per_key_frame_.Apply(static_cast<float>(now_ms - last_key_update_ms_), packets);
    last_key_update_ms_ = now_ms;
  } else {
    packets_per_delta_frame_.Apply(static_cast<float>(now_ms - last_delta_update_ms_), packets);
    last_delta_update_ms_ = now_ms;
  }
}

bool VCMProtectionLogic::UpdateScheme() {
  if (!scheme_)
    return false;
  VCMProtectionInputs inputs;
  inputs.rtt_ms = rtt_ms_;
  inputs.loss_probability = loss_probability_;
  inputs.bitrate_kbps = bitrate_kbps_;
  inputs.packets_per_delta_frame = packets_per_delta_frame_.filtered();
  inputs.packets_per_key_frame = packets_per_key_frame_.filtered();
  inputs.frame_rate = frame_rate_;
  inputs.codec_width = codec_width_;
  inputs.codec_height = codec_height_;
  inputs.num_temporal_layers = num_temporal_layers_;
  scheme_->UpdateParameters(inputs);
  return true;
}

}  // namespace webrtc
