/*
 * Matches encoded audio frames with their sends to measure uplink delay, and folds downlink delays
 * into figures per SSRC. An uplink frame passes through RecordEncodedFrame, RebaseTimestamp and
 * AudioUplinkDelayMS in that order, with its RTP timestamp as the key; a send whose key is not
 * found adds no sample. No timer runs: a summary is closed by the first delay call after the
 * interval, so the getters keep returning old figures while calls pause.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"

#include <algorithm>
#include <sstream>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

AudioChainStatsImpl* AudioChainStatsImpl::Global() {
  // Never destroyed: senders and NetEq may report while the process exits.
  static AudioChainStatsImpl* const instance =
      new AudioChainStatsImpl(Clock::GetRealTimeClock());
  return instance;
}

AudioChainStatsImpl::AudioChainStatsImpl(Clock* clock) : clock_(clock) {}

AudioChainStatsImpl::~AudioChainStatsImpl() = default;

void AudioChainStatsImpl::RecordEncodedFrame(uint32_t rtp_timestamp, uint32_t time_ms) {
  rtc::CritScope lock(&uplink_lock_);
  // A repeated timestamp overwrites the earlier time.
  pending_frames_[rtp_timestamp] = time_ms;
}

void AudioChainStatsImpl::CountEmptyFrame() {
  empty_frames_.fetch_add(1, std::memory_order_relaxed);
}

void AudioChainStatsImpl::RebaseTimestamp(uint32_t timestamp_offset, uint32_t capture_timestamp) {
  rtc::CritScope lock(&uplink_lock_);
  auto it = pending_frames_.find(capture_timestamp);
  if (it == pending_frames_.end()) return;
  const uint32_t time_ms = it->second;
  // Erased before the insert, because with an offset of 0 both keys are equal. The new key wraps
  // at 32 bits as RTP timestamps do: offset 4294967000 plus 960 gives 664.
  pending_frames_.erase(it);
  pending_frames_[timestamp_offset + capture_timestamp] = time_ms;
}

void AudioChainStatsImpl::AudioUplinkDelayMS(uint32_t rtp_timestamp, int64_t send_time_ms,
                                             uint32_t ssrc) {
  rtc::CritScope lock(&uplink_lock_);
  auto it = pending_frames_.find(rtp_timestamp);
  if (it != pending_frames_.end()) {
    // Unsigned subtraction survives the 32-bit wrap: encoded at 4294967290 and sent at 4294967300,
    // which truncates to 4, gives 10 ms. Both times must come from the same clock.
    samples_.push_back(static_cast<int32_t>(static_cast<uint32_t>(send_time_ms) - it->second));
    pending_frames_.erase(it);
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - uplink_summary_ms_ <= kSummaryIntervalMs) return;
  // Zero means no window has been opened yet; samples taken so far stay for the first summary. The
  // summary carries the SSRC of the call that closes it, whichever streams the samples came from.
  if (uplink_summary_ms_ != 0) {
    uplink_.ssrc = ssrc;
    uplink_.min_ms = -1;
    uplink_.max_ms = 0;
    int64_t sum = 0;
    for (int32_t sample : samples_) {
      // -1 marks "no sample yet". Samples 10, 25 and 30 give min 10, max 30 and average 65 / 3 =
      // 21.
      uplink_.min_ms = uplink_.min_ms == -1 ? sample : std::min(uplink_.min_ms, sample);
      uplink_.max_ms = std::max(uplink_.max_ms, sample);
      sum += sample;
    }
    uplink_.average_ms =
        samples_.empty() ? 0 : static_cast<int32_t>(sum / static_cast<int64_t>(samples_.size()));
    if (now_ms - uplink_log_ms_ > kLogIntervalMs) {
      if (uplink_log_ms_ != 0) {
        std::ostringstream text;
        text << "AudioUplinkDelayMS: " << "ssrc=[" << ssrc << "]" << ", min=" << uplink_.min_ms
             << ", max=" << uplink_.max_ms << ", avg=" << uplink_.average_ms
             << ", CountedFrames=" << samples_.size();
        const uint32_t empty = empty_frames_.load(std::memory_order_relaxed);
        // A count of 1 is neither logged nor cleared, so it carries over to the next log.
        if (empty > 1) {
          text << ", empty_frames=" << empty;
          empty_frames_.store(0, std::memory_order_relaxed);
        }
        RTC_LOG(LS_INFO) << text.str();
      }
      uplink_log_ms_ = now_ms;
      // Frames that were never sent would pile up here. Clearing also drops frames still waiting,
      // whose later send then adds no sample.
      if (pending_frames_.size() > kMaxPendingFrames) {
        RTC_LOG(LS_WARNING) << "AudioUplinkDelayMS: clear remain useless frames="
                            << pending_frames_.size();
        pending_frames_.clear();
      }
    }
    samples_.clear();
  }
  uplink_summary_ms_ = now_ms;
}

void AudioChainStatsImpl::GetUplinkSummary(int32_t* min_ms, int32_t* average_ms, int32_t* max_ms,
                                           uint32_t* ssrc) const {
  rtc::CritScope lock(&uplink_lock_);
  *min_ms = uplink_.min_ms;
  *average_ms = uplink_.average_ms;
  *max_ms = uplink_.max_ms;
  *ssrc = uplink_.ssrc;
}

void AudioChainStatsImpl::ResetUplink() {
  rtc::CritScope lock(&uplink_lock_);
  // The average goes back to -1, which tells "no summary yet" from a measured 0.
  uplink_ = UplinkSummary();
  uplink_summary_ms_ = 0;
  uplink_log_ms_ = 0;
  empty_frames_.store(0, std::memory_order_relaxed);
  pending_frames_.clear();
  samples_.clear();
}

size_t AudioChainStatsImpl::PendingFrames() const {
  rtc::CritScope lock(&uplink_lock_);
  return pending_frames_.size();
}

void AudioChainStatsImpl::AudioDownlinkDelayMS(int32_t delay_ms, uint32_t ssrc) {
  rtc::CritScope lock(&downlink_lock_);
  DownlinkRecord& record = downlink_[ssrc];
  record.sum_ms += delay_ms;
  ++record.count;
  if (record.min_ms == -1 || delay_ms < record.min_ms) record.min_ms = delay_ms;
  if (delay_ms > record.max_ms) record.max_ms = delay_ms;

  const int64_t now_ms = clock_->TimeInMilliseconds();
  // One window serves all SSRCs, so a sample of any stream closes it for every record.
  if (now_ms - downlink_summary_ms_ <= kSummaryIntervalMs) return;
  if (downlink_summary_ms_ != 0) {
    const bool log_due = downlink_log_ms_ != 0 && now_ms - downlink_log_ms_ > kLogIntervalMs;
    std::ostringstream text;
    for (auto& entry : downlink_) {
      DownlinkRecord& r = entry.second;
      // Guards the division, and lets a stream silent in this window keep its last reported
      // figures; its log line then shows CountedFrames=0.
      if (r.count > 0) {
        r.reported_average_ms = r.sum_ms / r.count;
        r.reported_max_ms = r.max_ms;
        r.reported_min_ms = r.min_ms;
      }
      if (log_due) {
        text << "AudioDownlinkDelayMS: " << "ssrc=[" << entry.first << "]"
             << ", min=" << r.reported_min_ms << ", max=" << r.reported_max_ms
             << ", avg=" << r.reported_average_ms << ", CountedFrames=" << r.count << "\n";
      }
      r.sum_ms = 0;
      r.count = 0;
      r.max_ms = 0;
      r.min_ms = -1;
    }
    // Also starts the log interval at the first summary, which itself logs nothing.
    if (now_ms - downlink_log_ms_ > kLogIntervalMs) downlink_log_ms_ = now_ms;
    const std::string lines = text.str();
    if (!lines.empty()) RTC_LOG(LS_INFO) << lines;
  }
  downlink_summary_ms_ = now_ms;
}

bool AudioChainStatsImpl::GetDownlinkSummary(uint32_t ssrc, int32_t* max_ms, int32_t* min_ms,
                                             int32_t* average_ms) const {
  rtc::CritScope lock(&downlink_lock_);
  auto it = downlink_.find(ssrc);
  // A record whose first window is still open does return true, with max 0, min -1 and average 0.
  if (it == downlink_.end()) return false;
  *max_ms = it->second.reported_max_ms;
  *min_ms = it->second.reported_min_ms;
  *average_ms = it->second.reported_average_ms;
  return true;
}

void AudioChainStatsImpl::RemoveDownlink(uint32_t ssrc) {
  rtc::CritScope lock(&downlink_lock_);
  downlink_.erase(ssrc);
  if (downlink_.empty()) {
    downlink_summary_ms_ = 0;
    downlink_log_ms_ = 0;
  }
}

}  // namespace webrtc
