#include "webrtc/modules/video_coding/protection_bitrate_calculator.h"

#include <algorithm>

#include "webrtc/modules/video_coding/protection_logic.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {
constexpr double kMaxProtectionOverhead = 0.55;
}  // namespace

ProtectionBitrateCalculator::ProtectionBitrateCalculator(Clock* clock, ProtectionRequestSink* sink)
    : clock_(clock), sink_(sink), logic_(new VCMProtectionLogic(clock->TimeInMilliseconds())) {}

ProtectionBitrateCalculator::~ProtectionBitrateCalculator() = default;

void ProtectionBitrateCalculator::SetProtectionMethod(bool enable_fec, bool enable_nack) {
  const VCMProtectionKind kind = enable_fec && enable_nack ? kNackFec
                                 : enable_nack             ? kNack
                                 : enable_fec              ? kFec
                                                           : kNone;
  RTC_LOG(LS_VERBOSE) << "SetProtectionMethod method " << static_cast<int>(kind);
  rtc::CritScope lock(&crit_);
  logic_->SetMethod(kind);
}

void ProtectionBitrateCalculator::SetEncodingData(size_t width, size_t height,
                                                  size_t num_temporal_layers,
                                                  size_t max_payload_size) {
  RTC_LOG(LS_VERBOSE) << "SetEncodingData " << " w " << width << " h " << height << " num_tl "
                      << num_temporal_layers << " max_payload_sz " << max_payload_size;
  rtc::CritScope lock(&crit_);
  logic_->SetCodecSize(static_cast<uint16_t>(std::min<size_t>(width, 0xFFFF)),
                       static_cast<uint16_t>(std::min<size_t>(height, 0xFFFF)));
  logic_->SetNumTemporalLayers(
      static_cast<int>(std::clamp<size_t>(num_temporal_layers, 1, 255)));
  max_payload_size_ = max_payload_size;
}

uint32_t ProtectionBitrateCalculator::SetTargetRates(uint32_t estimated_bitrate_bps,
                                                     int actual_framerate,
                                                     uint8_t fraction_congestion_loss,
                                                     uint8_t fraction_background_loss,
                                                     bool is_more_like_congestion,
                                                     int64_t round_trip_time_ms) {
  RTC_LOG(LS_VERBOSE) << "ProtectionBitrateCalculator::SetTargetRates "
                      << " estimated_bps " << estimated_bitrate_bps << " actual_fps "
                      << actual_framerate << " fraction_congestion_loss "
                      << static_cast<int>(fraction_congestion_loss) << " fraction_background_loss "
                      << static_cast<int>(fraction_background_loss) << " is more like congestion "
                      << is_more_like_congestion << " rtt_ms " << round_trip_time_ms;
  FecRateRequest delta;
  FecRateRequest key;
  {
    rtc::CritScope lock(&crit_);
    logic_->SetBitrate(estimated_bitrate_bps / 1000.0f);
    logic_->SetRtt(round_trip_time_ms);
    logic_->SetFrameRate(static_cast<float>(std::max(actual_framerate, 1)));
    // Both fractions together may exceed one byte; wrapping would turn heavy
    // loss into light loss, so the sum saturates.
    const int loss = std::min(255, fraction_congestion_loss + fraction_background_loss);
    logic_->UpdateLoss(static_cast<uint8_t>(loss), clock_->TimeInMilliseconds());
    if (!logic_->UpdateScheme())
      return estimated_bitrate_bps;
    const VCMProtectionScheme* scheme = logic_->scheme();
    delta = {scheme->DeltaProtectionFactor(), scheme->MaxFramesFec(), 0};
    key = {scheme->KeyProtectionFactor(), scheme->MaxFramesFec(), 0};
  }
  uint32_t sent_video_bps = 0;
  uint32_t sent_nack_bps = 0;
  uint32_t sent_fec_bps = 0;
  sink_->RequestProtection(delta, key, &sent_video_bps, &sent_nack_bps, &sent_fec_bps);
  const uint64_t protection_bps = uint64_t{sent_nack_bps} + sent_fec_bps;
  const uint64_t total_bps = sent_video_bps + protection_bps;
  const double overhead =
      total_bps > 0 ? static_cast<double>(protection_bps) / static_cast<double>(total_bps) : 0.0;
  const double estimate_kbps = estimated_bitrate_bps / 1000.0;
  const double total_kbps = total_bps / 1000.0;
  RTC_LOG(LS_VERBOSE) << "  #BWE BDA SetTargetRates "
                      << " bwe " << estimate_kbps << " con loss "
                      << fraction_congestion_loss / 256.0 << " bg loss "
                      << fraction_background_loss / 256.0 << " is con "
                      << is_more_like_congestion << " protection_rate " << overhead
                      << " total kbps " << total_kbps << " video kbps " << sent_video_bps / 1000.0
                      << " nack kbps " << sent_nack_bps / 1000.0 << " fec kbps "
                      << sent_fec_bps / 1000.0 << " over use ratio "
                      << total_kbps / (estimated_bitrate_bps == 0 ? total_kbps + 1 : estimate_kbps)
                      << " encode kbps " << (1.0 - overhead) * estimate_kbps;
  const uint32_t target = static_cast<uint32_t>(
      estimated_bitrate_bps * (1.0 - std::min(overhead, kMaxProtectionOverhead)));
  RTC_LOG(LS_VERBOSE) << "#BWE  BDA SetTargetRates "
                      << " encode kbps " << target;
  return target;
}

void ProtectionBitrateCalculator::UpdateWithEncodedData(const EncodedVideoImage& image) {
  if (image.length == 0)
    return;
  rtc::CritScope lock(&crit_);
  if (max_payload_size_ == 0)
    return;
  const float packets = static_cast<float>(image.length) / static_cast<float>(max_payload_size_);
  const bool key_frame = image.frame_type == VideoFrameType::kKey;
  RTC_LOG(LS_VERBOSE) << "UpdateWithEncodedData "
                      << " ft " << static_cast<int>(image.frame_type) << " min_pkts_per_f "
                      << packets;
  logic_->UpdatePacketsPerFrame(packets, clock_->TimeInMilliseconds(), key_frame);
  if (key_frame)
    RTC_LOG(LS_VERBOSE) << "UpdateWithEncodedData encoded_len " << image.length;
}

}  // namespace webrtc
