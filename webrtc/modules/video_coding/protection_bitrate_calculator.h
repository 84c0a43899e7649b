#ifndef WEBRTC_MODULES_VIDEO_CODING_PROTECTION_BITRATE_CALCULATOR_H_
#define WEBRTC_MODULES_VIDEO_CODING_PROTECTION_BITRATE_CALCULATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

class VCMProtectionLogic;

// How strongly one kind of frame is to be protected.
struct FecRateRequest {
  int fec_rate = 0;  // Share of the source packets x 256, 0..255.
  int max_fec_frames = 1;
  int fec_mask_type = 0;  // Random-loss masks.
};

// The send stream's side of the calculator: applies the requests to its
// FEC and reports what it sent during the last second.
class ProtectionRequestSink {
 public:
  // Each out value is preset to 0 by the caller.
  virtual void RequestProtection(const FecRateRequest& delta, const FecRateRequest& key,
                                 uint32_t* sent_video_rate_bps, uint32_t* sent_nack_rate_bps,
                                 uint32_t* sent_fec_rate_bps) = 0;

 protected:
  virtual ~ProtectionRequestSink() = default;
};

// Decides how much of the bandwidth estimate goes to FEC and NACK and what
// is left for the encoder: the estimate less the share NACK and FEC took
// during the last second, that share capped at 55 %.
class ProtectionBitrateCalculator {
 public:
  // Neither is owned; both outlive the calculator.
  ProtectionBitrateCalculator(Clock* clock, ProtectionRequestSink* sink);
  ~ProtectionBitrateCalculator();
  ProtectionBitrateCalculator(const ProtectionBitrateCalculator&) = delete;
  ProtectionBitrateCalculator& operator=(const ProtectionBitrateCalculator&) = delete;

  void SetProtectionMethod(bool enable_fec, bool enable_nack);
  // A layer count of 0 counts as 1.
  void SetEncodingData(size_t width, size_t height, size_t num_temporal_layers,
                       size_t max_payload_size);
  // The encoder's target in bps. The loss is the sum of both 8-bit
  // fractions, saturated at 255.
  uint32_t SetTargetRates(uint32_t estimated_bitrate_bps, int actual_framerate,
                          uint8_t fraction_congestion_loss, uint8_t fraction_background_loss,
                          bool is_more_like_congestion, int64_t round_trip_time_ms);
  void UpdateWithEncodedData(const EncodedVideoImage& image);

 private:
  Clock* const clock_;
  ProtectionRequestSink* const sink_;
  rtc::CriticalSection crit_;
  const std::unique_ptr<VCMProtectionLogic> logic_ RTC_GUARDED_BY(crit_);
  size_t max_payload_size_ RTC_GUARDED_BY(crit_) = 1460;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_PROTECTION_BITRATE_CALCULATOR_H_
