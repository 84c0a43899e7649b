/*
 * Estimates video loss by matching sent packets with transport feedback. Sending records a packet
 * under its transport sequence number and its RTP key; feedback moves the key from the
 * unacknowledged to the acknowledged map and then runs the periodic computation, whose result
 * waits for GetRate. One mutex guards this state, and log lines are written after it is released.
 * The free functions forward to a process-wide instance and return fallback values when there is
 * none.
 */
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"

#include <algorithm>
#include <atomic>

#include "webrtc/modules/bitrate_controller_lib/bitrate_controller_lib_log.h"

namespace webrtc {
namespace {

constexpr int64_t kMinWindowMs = 500;
constexpr int64_t kMaxWindowMs = 900;
constexpr int64_t kRttWindowOffsetMs = 150;

uint64_t PacketKey(uint16_t rtp_sequence_number, uint32_t ssrc) {
  // The cast must come before the shift, since a 16-bit value would be promoted only to int. The
  // SSRC fills the low 32 bits, so the two parts cannot overlap.
  return (static_cast<uint64_t>(rtp_sequence_number) << 32) | ssrc;
}

std::atomic<LossBasedEstimatorImpl*> instance{nullptr};

}  // namespace

LossBasedEstimatorImpl::LossBasedEstimatorImpl() {
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "LossBasedEstimator::ctor");
}

LossBasedEstimatorImpl::~LossBasedEstimatorImpl() {
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "LossBasedEstimator::dtor");
}

void LossBasedEstimatorImpl::SetWindow(int64_t rtt_ms, float factor) {
  rtc::MutexLock lock(&mutex_);
  // With no factor, an RTT of 200 ms gives 2 x 350 = 700 ms; an RTT of 400 ms gives 1100, cut to
  // 900.
  double window = (factor > 0 ? factor : 2.0) * static_cast<double>(rtt_ms + kRttWindowOffsetMs);
  window_ms_ = static_cast<int64_t>(std::min<double>(std::max<double>(window, kMinWindowMs), kMaxWindowMs));
}

int64_t LossBasedEstimatorImpl::window_ms() const {
  rtc::MutexLock lock(&mutex_);
  return window_ms_;
}

int LossBasedEstimatorImpl::LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) {
  if (packet.payload_bytes < 2) return -2;
  rtc::MutexLock lock(&mutex_);
  switch (packet.kind) {
    case LossBasedSentPacket::kVideo: {
      ++video_count_;
      const uint64_t key = PacketKey(packet.rtp_sequence_number, packet.ssrc);
      // A retransmission keeps the first send time, and a key already acknowledged does not go
      // back to waiting, which would count it as both lost and received.
      if (!unacknowledged_.count(key) && !acknowledged_.count(key)) unacknowledged_[key] = packet.send_time_ms;
      history_.push_back({packet.transport_sequence_number, packet.send_time_ms, key});
      // Stored per transmission, so feedback for any of them can be traced to the shared key.
      sent_[packet.transport_sequence_number] = {key, packet.send_time_ms};
      last_send_ms_ = packet.send_time_ms;
      break;
    }
    case LossBasedSentPacket::kRsfec:
      ++fec_count_;
      break;
    case LossBasedSentPacket::kAudio:
      ++audio_count_;
      break;
    case LossBasedSentPacket::kRedundant:
      ++padding_count_;
      break;
    default:
      break;
  }
  // Runs for audio, FEC and padding too, so old video entries also age out while no video is sent.
  Trim(packet.send_time_ms);
  return 0;
}

void LossBasedEstimatorImpl::Trim(int64_t now_ms) {
  // Both conditions must hold: a short history is kept however old it is, and a long one keeps its
  // recent packets.
  while (history_.size() > kMinHistoryToTrim && now_ms - history_.front().send_time_ms >= kHistoryAgeMs) {
    const HistoryEntry& oldest = history_.front();
    sent_.erase(oldest.transport_sequence_number);
    unacknowledged_.erase(oldest.key);
    acknowledged_.erase(oldest.key);
    // Has to come last, because oldest refers to the element being removed.
    history_.pop_front();
  }
}

int LossBasedEstimatorImpl::OnFeedback(const uint16_t* transport_sequence_numbers, size_t count, int64_t now_ms) {
  int newly_acknowledged = 0;
  Computation computation;
  {
    rtc::MutexLock lock(&mutex_);
    for (size_t i = 0; i < count; ++i) {
      auto sent = sent_.find(transport_sequence_numbers[i]);
      // Unknown numbers are skipped, and so are repeated ones, since the entry is erased on its
      // first acknowledgement.
      if (sent == sent_.end()) continue;
      // Erases something only for the first acknowledged transmission of a key, so later ones do
      // not raise the count.
      if (unacknowledged_.erase(sent->second.key)) ++newly_acknowledged;
      acknowledged_.emplace(sent->second.key, sent->second.send_time_ms);
      sent_.erase(sent);
    }
    computation = ComputeLoss(now_ms);
  }
  LogComputation(computation);
  return newly_acknowledged;
}

LossBasedEstimatorImpl::Computation LossBasedEstimatorImpl::ComputeLoss(int64_t now_ms) {
  Computation computation;
  // The first call only starts the clock.
  if (last_compute_ms_ == -1) {
    last_compute_ms_ = now_ms;
    return computation;
  }
  const int64_t elapsed_ms = now_ms - last_compute_ms_;
  if (elapsed_ms < kComputeIntervalMs) return computation;
  // Takes up to 150 ms of lateness off the next interval to hold the average pace. After 2100 ms
  // the next computation is due in 1900 ms; after 2500 ms, in 1850 ms.
  last_compute_ms_ = now_ms - std::min(elapsed_ms - kComputeIntervalMs, kMaxLatenessAbsorbedMs);

  computation.audio_count = audio_count_;
  computation.padding_count = padding_count_;
  computation.fec_count = fec_count_;
  // Without video the packet maps are not consulted. Audio publishes the fixed rate; padding or
  // FEC alone leaves the previous rate and the new-rate flag as they were.
  if (video_count_ == 0) {
    if (audio_count_ > 0) {
      loss_rate_ = kAudioOnlyLossRate;
      new_rate_ = true;
      computation.kind = Computation::kAudioOnly;
    } else {
      computation.kind = Computation::kNothingSent;
    }
    computation.loss_rate = loss_rate_;
    audio_count_ = padding_count_ = fec_count_ = 0;
    return computation;
  }

  // At 10,000 ms with a 500 ms window, packets sent up to and including 9,500 ms are judged; later
  // ones may still be acknowledged.
  const int64_t judged_before_ms = now_ms - window_ms_;
  // The maps are not cleared after a computation, so the rate covers the whole retained history
  // and not just the last interval.
  for (const auto& entry : unacknowledged_) computation.lost += entry.second <= judged_before_ms;
  for (const auto& entry : acknowledged_) computation.received += entry.second <= judged_before_ms;
  const int judged = computation.lost + computation.received;
  // 3 lost and 97 received give 0.03. With nothing judged the previous rate stays, which avoids
  // 0/0, and it is still published as new.
  if (judged > 0) loss_rate_ = static_cast<float>(computation.lost) / static_cast<float>(judged);
  new_rate_ = true;
  computation.kind = Computation::kMeasured;
  computation.loss_rate = loss_rate_;
  video_count_ = audio_count_ = padding_count_ = fec_count_ = 0;
  return computation;
}

void LossBasedEstimatorImpl::LogComputation(const Computation& computation) {
  switch (computation.kind) {
    case Computation::kNotDue:
      break;
    case Computation::kNothingSent:
      BitRateControllerLibLog(kBitRateControllerLibLogError, "LossBasedEstimator no send packet");
      break;
    case Computation::kAudioOnly:
      BitRateControllerLibLog(kBitRateControllerLibLogInfo, "LossBasedEstimator lossRate:%f audioCnt:%d paddingCnt:%d",
                              computation.loss_rate, computation.audio_count, computation.padding_count);
      break;
    case Computation::kMeasured:
      BitRateControllerLibLog(kBitRateControllerLibLogInfo,
                              "LossBasedEstimator lossRate:%f allCnt:%d lossCnt:%d readCnt:%d audioCnt:%d paddingCnt:%d "
                              "fecCnt:%d",
                              computation.loss_rate, computation.lost + computation.received, computation.lost,
                              computation.received, computation.audio_count, computation.padding_count,
                              computation.fec_count);
      break;
  }
}

// Each computed rate is handed out once, so two callers would take results from each other. The
// flag starts true, so the first call can return the initial 0.01. On 1 the output is left
// untouched.
int LossBasedEstimatorImpl::GetRate(float* rate) {
  {
    rtc::MutexLock lock(&mutex_);
    if (!new_rate_) return 1;
    new_rate_ = false;
    *rate = loss_rate_;
  }
  BitRateControllerLibLog(kBitRateControllerLibLogInfo, "LossBasedEstimator Get rate:%f", *rate);
  return 0;
}

LossBasedEstimatorImpl* GetLossBasedEstimator() { return instance.load(); }

int InitLossBasedEstimator() {
  LossBasedEstimatorImpl* created = new LossBasedEstimatorImpl();
  // Replaces a running estimator, dropping its history and window; pointers from
  // GetLossBasedEstimator are invalid after this.
  delete instance.exchange(created);
  return 0;
}

void DestroyLossBasedEstimator() { delete instance.exchange(nullptr); }

void LossBasedEstimatorSetWindow(int64_t rtt_ms, float factor) {
  if (LossBasedEstimatorImpl* estimator = instance.load()) estimator->SetWindow(rtt_ms, factor);
}

int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) {
  LossBasedEstimatorImpl* estimator = instance.load();
  return estimator ? estimator->LossBasedEstimatorOnPacketSent(packet) : -1;
}

int LossBasedEstimatorOnFeedback(const uint16_t* transport_sequence_numbers, size_t count, int64_t now_ms) {
  LossBasedEstimatorImpl* estimator = instance.load();
  return estimator ? estimator->OnFeedback(transport_sequence_numbers, count, now_ms) : 0;
}

int LossBasedEstimatorGetRate(float* rate) {
  LossBasedEstimatorImpl* estimator = instance.load();
  // Without an estimator the answer is the same as when no new rate is ready.
  return estimator ? estimator->GetRate(rate) : 1;
}

}  // namespace webrtc
