/*
 * Keeps the settings of a jitter buffer behind one lock and pairs the buffer with the event a
 * waiter blocks on. The setters store values that the getters read back under the same lock. The
 * list of missing sequence numbers is only cleared, never filled, so GetNackList returns an empty
 * list in either mode.
 */
#include "webrtc/modules/video_coding/coding_module/legacy_receiver.h"

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

VCMJitterBuffer::VCMJitterBuffer() { Start(); }

void VCMJitterBuffer::Start() {
  rtc::CritScope lock(&lock_);
  running_ = true;
  missing_sequence_numbers_.clear();
}

void VCMJitterBuffer::Stop() {
  rtc::CritScope lock(&lock_);
  // Only Running reads this flag; the setters and GetNackList work the same after a stop.
  running_ = false;
}

bool VCMJitterBuffer::Running() const {
  rtc::CritScope lock(&lock_);
  return running_;
}

void VCMJitterBuffer::SetNackMode(VCMNackMode mode, int64_t low_rtt_nack_threshold_ms,
                                  int64_t high_rtt_nack_threshold_ms) {
  rtc::CritScope lock(&lock_);
  nack_mode_ = mode;
  if (mode == kNoNack) missing_sequence_numbers_.clear();
  low_rtt_nack_threshold_ms_ = low_rtt_nack_threshold_ms;
  high_rtt_nack_threshold_ms_ = high_rtt_nack_threshold_ms;
  // A round-trip time of 200 ms counts as not yet set: a high threshold of 500 turns it to 0,
  // while 80 ms from SetRtt stays.
  if (high_rtt_nack_threshold_ms != -1 && rtt_ms_ == kDefaultRttMs) rtt_ms_ = 0;
}

void VCMJitterBuffer::SetNackLimits(size_t max_nack_list_size, int max_packet_age_to_nack,
                                    int max_incomplete_time_ms) {
  rtc::CritScope lock(&lock_);
  // The three limits change together under the lock, so nack_limits never returns a mix of old and
  // new ones.
  nack_limits_ = {max_nack_list_size, max_packet_age_to_nack, max_incomplete_time_ms};
}

VCMJitterBuffer::NackLimits VCMJitterBuffer::nack_limits() const {
  rtc::CritScope lock(&lock_);
  return nack_limits_;
}

bool VCMJitterBuffer::NackModeOn() const {
  rtc::CritScope lock(&lock_);
  return nack_mode_ == kNack;
}

bool VCMJitterBuffer::HasPacketsToNack() const {
  rtc::CritScope lock(&lock_);
  return nack_mode_ == kNack && !missing_sequence_numbers_.empty();
}

void VCMJitterBuffer::SetRtt(int64_t rtt_ms) {
  rtc::CritScope lock(&lock_);
  rtt_ms_ = rtt_ms;
}

int64_t VCMJitterBuffer::rtt_ms() const {
  rtc::CritScope lock(&lock_);
  return rtt_ms_;
}

void VCMJitterBuffer::SetDecodeErrorMode(VCMDecodeErrorMode mode) {
  rtc::CritScope lock(&lock_);
  decode_error_mode_ = mode;
}

VCMDecodeErrorMode VCMJitterBuffer::decode_error_mode() const {
  rtc::CritScope lock(&lock_);
  return decode_error_mode_;
}

void VCMJitterBuffer::RegisterStatsCallback(VCMReceiveStatisticsCallback* callback) {
  rtc::CritScope lock(&lock_);
  stats_callback_ = callback;
}

std::vector<uint16_t> VCMJitterBuffer::GetNackList(bool* request_key_frame) {
  // The caller's flag is written before the mode is looked at, so it reads false on both paths and
  // the pointer must not be null.
  rtc::CritScope lock(&lock_);
  *request_key_frame = false;
  if (nack_mode_ == kNoNack) return {};
  // Nothing was decoded and no frame is held: the search for a key frame to
  // restart from finds none and starts over with nothing missing.
  rtc::tracing::AddInstantEvent(rtc::tracing::WebRtcTraceCategory(), "JB::RecycleFramesUntilKeyFrame");
  missing_sequence_numbers_.clear();
  return {};
}

VCMLegacyReceiver::VCMLegacyReceiver() : render_wait_event_(EventWrapper::Create()) {}

void VCMLegacyReceiver::Shutdown() {
  // Stopping comes before the event is set, so a thread woken by it already finds Running false.
  jitter_buffer_.Stop();
  render_wait_event_->Set();
}

}  // namespace webrtc
