#ifndef WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_LEGACY_RECEIVER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_LEGACY_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {

class VCMReceiveStatisticsCallback;

enum VCMNackMode { kNack = 0, kNoNack = 1 };
enum VCMDecodeErrorMode { kNoErrors = 0, kSelectiveErrors = 1, kWithErrors = 2 };

// The packet-level jitter buffer of the older receive design. No packet
// is ever inserted (received packets take the packet buffer and frame
// buffer road), so it holds no frame: it keeps the NACK mode the video
// receiver's retransmission timer follows and answers NACK lists, always
// empty and without a key-frame request. Every operation locks.
class VCMJitterBuffer {
 public:
  static constexpr int64_t kDefaultRttMs = 200;

  struct NackLimits {
    size_t max_nack_list_size = 0;
    int max_packet_age_to_nack = 0;
    int max_incomplete_time_ms = 0;
  };

  VCMJitterBuffer();
  VCMJitterBuffer(const VCMJitterBuffer&) = delete;
  VCMJitterBuffer& operator=(const VCMJitterBuffer&) = delete;

  void Start() RTC_LOCKS_EXCLUDED(lock_);
  void Stop() RTC_LOCKS_EXCLUDED(lock_);
  bool Running() const RTC_LOCKS_EXCLUDED(lock_);
  // Thresholds -1 when unset; a high one given while the round-trip time
  // is still the default sets it to 0. Off forgets the missing packets.
  void SetNackMode(VCMNackMode mode, int64_t low_rtt_nack_threshold_ms,
                   int64_t high_rtt_nack_threshold_ms) RTC_LOCKS_EXCLUDED(lock_);
  void SetNackLimits(size_t max_nack_list_size, int max_packet_age_to_nack,
                     int max_incomplete_time_ms) RTC_LOCKS_EXCLUDED(lock_);
  // The limits last set (all 0 until then).
  NackLimits nack_limits() const RTC_LOCKS_EXCLUDED(lock_);
  bool NackModeOn() const RTC_LOCKS_EXCLUDED(lock_);
  // Whether a NACK list could hold a number: NACK mode on and a packet
  // missing (never, as nothing is inserted).
  bool HasPacketsToNack() const RTC_LOCKS_EXCLUDED(lock_);
  void SetRtt(int64_t rtt_ms) RTC_LOCKS_EXCLUDED(lock_);
  int64_t rtt_ms() const RTC_LOCKS_EXCLUDED(lock_);
  void SetDecodeErrorMode(VCMDecodeErrorMode mode) RTC_LOCKS_EXCLUDED(lock_);
  VCMDecodeErrorMode decode_error_mode() const RTC_LOCKS_EXCLUDED(lock_);
  void RegisterStatsCallback(VCMReceiveStatisticsCallback* callback) RTC_LOCKS_EXCLUDED(lock_);
  // The sequence numbers to NACK (none: nothing is ever missing) and
  // whether a key frame is needed (never: no frame was ever decoded).
  std::vector<uint16_t> GetNackList(bool* request_key_frame) RTC_LOCKS_EXCLUDED(lock_);

 private:
  rtc::CriticalSection lock_;
  bool running_ RTC_GUARDED_BY(lock_) = false;
  VCMNackMode nack_mode_ RTC_GUARDED_BY(lock_) = kNoNack;
  int64_t low_rtt_nack_threshold_ms_ RTC_GUARDED_BY(lock_) = -1;
  int64_t high_rtt_nack_threshold_ms_ RTC_GUARDED_BY(lock_) = -1;
  int64_t rtt_ms_ RTC_GUARDED_BY(lock_) = kDefaultRttMs;
  NackLimits nack_limits_ RTC_GUARDED_BY(lock_);
  VCMDecodeErrorMode decode_error_mode_ RTC_GUARDED_BY(lock_) = kNoErrors;
  VCMReceiveStatisticsCallback* stats_callback_ RTC_GUARDED_BY(lock_) = nullptr;
  std::vector<uint16_t> missing_sequence_numbers_ RTC_GUARDED_BY(lock_);
};

// The video receiver's hold on the jitter buffer, with the event a
// renderer waits on; Shutdown stops the buffer and wakes the waiter.
class VCMLegacyReceiver {
 public:
  VCMLegacyReceiver();
  VCMLegacyReceiver(const VCMLegacyReceiver&) = delete;
  VCMLegacyReceiver& operator=(const VCMLegacyReceiver&) = delete;

  VCMJitterBuffer& jitter_buffer() { return jitter_buffer_; }
  EventWrapper& render_wait_event() { return *render_wait_event_; }
  void Shutdown();

 private:
  VCMJitterBuffer jitter_buffer_;
  const std::unique_ptr<EventWrapper> render_wait_event_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_LEGACY_RECEIVER_H_
