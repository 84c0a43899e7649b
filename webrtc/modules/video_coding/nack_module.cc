/*
 * Keeps the numbers missing from one packet stream in a map ordered oldest first, and feeds two
 * NACK paths from it. An arriving packet either fills a hole or moves the newest number forward,
 * which lists the skipped numbers and sends their first NACK at once. The periodic run repeats
 * NACKs by elapsed time. Both paths go through CollectNackBatch, which also retires entries. A
 * second ordered set remembers where decoding can restart, so an overfull list can be cut there
 * before a key frame is requested.
 */
#include "webrtc/modules/video_coding/nack_module.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr uint64_t kRecoveryRequestBit = uint64_t{1} << 47;

// The long-term-reference recovery word: bit 47, the IDR number in bits
// 16 to 31, and 0xFFFF before the first correctly decoded frame, else 1.
uint64_t RecoveryRequestWord(int idr_number, int last_correct_frame_number) {
  // Bits 32 to 46 stay zero. IDR number 0x12345 with no correct frame yet is cut to 0x2345 and
  // gives 0x80002345FFFF.
  const uint64_t status = last_correct_frame_number == -1 ? 0xFFFF : 1;
  return kRecoveryRequestBit | (static_cast<uint64_t>(idr_number & 0xFFFF) << 16) | status;
}

}  // namespace

NackModule::NackModule(Clock* clock, NackListSender* nack_sender,
                       KeyFrameRequester* keyframe_requester, const Switches& switches)
    : clock_(clock),
      nack_sender_(nack_sender),
      keyframe_requester_(keyframe_requester),
      switches_(switches) {}

bool NackModule::LtrMode() const {
  return switches_.openh264_ltr_switch &&
         switches_.openh264_ltr_switch->load(std::memory_order_relaxed) == 1;
}

// HandlePacket has released the lock by the time it returns, so the wake-up happens outside it.
int NackModule::OnPacketReceived(const ReceivedVideoPacket& packet) {
  bool wake = false;
  const int retries = HandlePacket(packet, &wake);
  if (wake) waker_.Wake();
  return retries;
}

int NackModule::HandlePacket(const ReceivedVideoPacket& packet, bool* wake) {
  rtc::MutexLock lock(&mutex_);
  const uint16_t seq_num = packet.seq_num;
  // With long-term references on, a delta packet whose ref_picture_delta is 0 counts as a restart
  // point too, whether or not it is the first of its frame.
  const bool opens_recovery =
      (packet.is_first_packet_in_frame && packet.frame_type == VideoFrameType::kKey) ||
      (LtrMode() && packet.frame_type == VideoFrameType::kDelta &&
       packet.video_header.h264.ref_picture_delta == 0);

  // The first packet only sets the reference point: there is no earlier number to measure a gap
  // from.
  if (!started_) {
    newest_seq_num_ = seq_num;
    if (opens_recovery) keyframe_list_.insert(seq_num);
    started_ = true;
    return 0;
  }
  if (seq_num == newest_seq_num_) return 0;

  // An older number fills a hole or is a repeat. Erasing the entry makes a second copy return 0,
  // as does a number that was never missing or was already given up.
  if (IsNewerSequenceNumber(newest_seq_num_, seq_num)) {
    auto entry = nack_list_.find(seq_num);
    if (entry == nack_list_.end()) return 0;
    RTC_LOG(LS_VERBOSE) << "#arq_request  recv_arq_resend_pkt  " << seq_num << " total_arq_time "
                        << clock_->TimeInMilliseconds() - entry->second.created_at_ms
                        << " handel_p " << this;
    const int retries = entry->second.retries;
    nack_list_.erase(entry);
    return retries;
  }

  RTC_LOG(LS_VERBOSE) << "#arq_request  recv_newest_pkt  sn_start" << seq_num << "  sn_end "
                      << newest_seq_num_;
  // The range is half open and wraps: after 65535, packet 2 gives start 0 and end 2, so 0 and 1
  // are listed. For an in-order packet it is empty, but the call still checks for a packet missing
  // too long.
  AddMissingPackets(newest_seq_num_ + 1, seq_num);
  // Must precede CollectNackBatch, which compares each entry's due number with the newest one.
  newest_seq_num_ = seq_num;
  if (opens_recovery) keyframe_list_.insert(seq_num);
  keyframe_list_.erase(keyframe_list_.begin(),
                       keyframe_list_.lower_bound(seq_num - kMaxPacketAge));
  const std::vector<uint16_t> batch = CollectNackBatch(BatchMode::kSeqNum);
  if (!batch.empty()) nack_sender_->SendNackList(batch);
  *wake = TakeWaitForGap();
  return 0;
}

// Clearing the flag limits this to one wake-up per idle wait: further gaps return false until
// TimeUntilNextProcess finds the list empty again.
bool NackModule::TakeWaitForGap() {
  if (!waits_for_gap_ || nack_list_.empty()) return false;
  waits_for_gap_ = false;
  return true;
}

void NackModule::ProcessThreadAttached(ProcessThread* process_thread) {
  waker_.Attach(process_thread, this);
}

// Entries equal to `seq_num` stay, since lower_bound stops at the first one that is not older.
void NackModule::ForgetBefore(uint16_t seq_num) {
  rtc::MutexLock lock(&mutex_);
  nack_list_.erase(nack_list_.begin(), nack_list_.lower_bound(seq_num));
  keyframe_list_.erase(keyframe_list_.begin(), keyframe_list_.lower_bound(seq_num));
}

void NackModule::SetRtt(int64_t rtt_ms) {
  rtc::MutexLock lock(&mutex_);
  rtt_ms_ = rtt_ms;
}

int64_t NackModule::TimeUntilNextProcess() {
  rtc::MutexLock lock(&mutex_);
  // A run with nothing missing would send nothing: the first gap wakes the
  // thread instead, and its run puts the next on the grid.
  waits_for_gap_ = nack_list_.empty();
  if (waits_for_gap_) return kIdleWaitMs;
  return std::max<int64_t>(next_process_time_ms_ - clock_->TimeInMilliseconds(), 0);
}

// The batch is copied out under the lock so that the sender runs without it; the lock is then
// taken again to schedule the next run.
void NackModule::Process() {
  std::vector<uint16_t> batch;
  {
    rtc::MutexLock lock(&mutex_);
    batch = CollectNackBatch(BatchMode::kTime);
  }
  if (!batch.empty()) nack_sender_->SendNackList(batch);

  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // -1 means no run has happened yet, and it also makes TimeUntilNextProcess return 0 for the
  // first gap. A first run at 1000007 schedules 1000020. If the next run comes only at 1003005,
  // 149 whole intervals are skipped and the result is 1003020.
  if (next_process_time_ms_ == -1) {
    // On the clock's 20 ms grid, which the RTP modules' 10 ms passes share:
    // the process thread wakes once for all of them.
    next_process_time_ms_ = now_ms - now_ms % kProcessIntervalMs + kProcessIntervalMs;
  } else {
    // Stays on the 20 ms grid after a stall.
    next_process_time_ms_ = next_process_time_ms_ + kProcessIntervalMs +
                            (now_ms - next_process_time_ms_) / kProcessIntervalMs *
                                kProcessIntervalMs;
  }
}

void NackModule::AddMissingPackets(uint16_t start, uint16_t end) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  nack_list_.erase(nack_list_.begin(), nack_list_.lower_bound(end - kMaxPacketAge));

  // The cast keeps the distance right across the wrap: start 65534 and end 2 give 4.
  const size_t new_entries = static_cast<uint16_t>(end - start);
  // With 598 entries listed and 599 to add, the cap is passed; cutting at a key frame that has 99
  // entries after it leaves 698, which fits.
  if (nack_list_.size() + new_entries > kMaxNackPackets) {
    while (RemoveUntilKeyFrame() && nack_list_.size() + new_entries > kMaxNackPackets) {
    }
    // No restart point freed enough room. The new gap is not listed either, and the recorded time
    // holds back the time-out request below.
    if (nack_list_.size() + new_entries > kMaxNackPackets) {
      nack_list_.clear();
      RTC_LOG(LS_WARNING) << "NACK list full, clearing NACK list and requesting keyframe.";
      keyframe_requester_->RequestKeyFrame();
      last_key_frame_request_ms_ = now_ms;
      return;
    }
  }

  const int64_t request_interval_ms =
      std::min(std::max(rtt_ms_, kMinKeyFrameRequestIntervalMs), kMaxKeyFrameRequestIntervalMs);
  // Only the oldest listed number is tested, and only when a newer packet arrives; the periodic
  // run never makes this request.
  if (!nack_list_.empty() &&
      now_ms - nack_list_.begin()->second.created_at_ms > kMissingKeyFrameRequestMs &&
      now_ms - last_key_frame_request_ms_ > request_interval_ms) {
    RTC_LOG(LS_INFO) << "NACK is time_out requesting keyframe  time_now = " << now_ms << " sn "
                     << nack_list_.begin()->first;
    const bool remote_nack_rpsi =
        switches_.remote_nack_rpsi && switches_.remote_nack_rpsi->load(std::memory_order_relaxed);
    if (remote_nack_rpsi && LtrMode()) {
      // Both queries run with mutex_ held, like the request that follows.
      const int idr_number = keyframe_requester_->IdrNumber();
      const int last_correct = keyframe_requester_->LastCorrectFrameNumber();
      const uint64_t word = RecoveryRequestWord(idr_number, last_correct);
      RTC_LOG(LS_INFO) << "nack is time_out: rtt=" << rtt_ms_
                       << ", send ltr_recovery_request: idr_nr=" << idr_number
                       << ", lastCorFn=" << last_correct << ", rpsi_nat_str=" << word;
      keyframe_requester_->SendLtrRecoveryRequest(word);
    } else {
      keyframe_requester_->RequestKeyFrame();
    }
    last_key_frame_request_ms_ = now_ms;
  }

  const int wait = WaitNumberOfPackets();
  // The loop compares with != because `end` may be numerically smaller than `start` after a wrap.
  for (uint16_t seq_num = start; seq_num != end; ++seq_num) {
    NackEntry& entry = nack_list_[seq_num];
    entry.seq_num = seq_num;
    entry.send_at_seq_num = seq_num + wait;
    entry.sent_at_ms = -1;
    entry.retries = 0;
    entry.created_at_ms = now_ms;
  }
}

// Returns true once it has removed at least one entry, so the caller can loop until the list fits.
// A restart point with nothing missing before it, or nothing from it onwards, cannot shorten the
// list this way and is discarded.
bool NackModule::RemoveUntilKeyFrame() {
  while (!keyframe_list_.empty()) {
    auto first_kept = nack_list_.lower_bound(*keyframe_list_.begin());
    if (first_kept != nack_list_.end() && first_kept != nack_list_.begin()) {
      nack_list_.erase(nack_list_.begin(), first_kept);
      return true;
    }
    keyframe_list_.erase(keyframe_list_.begin());
  }
  return false;
}

std::vector<uint16_t> NackModule::CollectNackBatch(BatchMode mode) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // An RTT of 240 ms gives 80 ms; 30 ms is raised to 50, and 600 ms is lowered to 100.
  const int64_t interval_ms =
      std::min(std::max(rtt_ms_ / 3, kMinRetransmitIntervalMs), kMaxRetransmitIntervalMs);
  std::vector<uint16_t> batch;
  for (auto it = nack_list_.begin(); it != nack_list_.end();) {
    NackEntry& entry = it->second;
    // This mode handles first NACKs only; entries already sent are left to the timed mode.
    if (mode == BatchMode::kSeqNum) {
      if (entry.sent_at_ms != -1 ||
          !IsNewerOrEqualSequenceNumber(newest_seq_num_, entry.send_at_seq_num)) {
        ++it;
        continue;
      }
      batch.push_back(entry.seq_num);
      RTC_LOG(LS_VERBOSE) << "#arq_request nack_request_first sn " << entry.seq_num;
      const bool last = entry.retries + 1 >= kMaxNackRetries ||
                        now_ms - entry.created_at_ms > kMaxFirstNackDelayMs;
      ++entry.retries;
      entry.sent_at_ms = now_ms;
      if (last) {
        RTC_LOG(LS_INFO) << "Sequence number " << entry.seq_num
                         << " removed from NACK list due to max retries." << " newest_seq_num "
                         << newest_seq_num_ << " it->second.send_at_seq_num "
                         << entry.send_at_seq_num;
        it = nack_list_.erase(it);
        continue;
      }
      ++it;
      continue;
    }
    if (entry.sent_at_ms + interval_ms > now_ms) {
      ++it;
      continue;
    }
    batch.push_back(entry.seq_num);
    RTC_LOG(LS_VERBOSE) << "#arq_request nack_request sn " << entry.seq_num << " send_interval "
                        << interval_ms;
    ++entry.retries;
    entry.sent_at_ms = now_ms;
    // The number is already in the batch, so the fifteenth NACK still goes out before the entry is
    // dropped. A packet arriving after that returns 0 retries.
    if (entry.retries >= kMaxNackRetries) {
      RTC_LOG(LS_VERBOSE) << "Sequence number " << entry.seq_num
                          << " removed from NACK list due to max retries." << " rtt_ms "
                          << rtt_ms_;
      it = nack_list_.erase(it);
      continue;
    }
    ++it;
  }
  return batch;
}

int NackModule::WaitNumberOfPackets() const {
  if (reordering_histogram_.NumValues() == 0) return 0;
  return static_cast<int>(reordering_histogram_.InverseCdf(0.5f));
}

}  // namespace webrtc
