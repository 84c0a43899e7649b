/*
 * Keeps one running maximum per reader and one since the start, all under one mutex, so a read
 * resets its own entry alone.
 */
#include "webrtc/call/callrttmaxtracker.h"

#include <algorithm>

namespace webrtc {

void CallRttMaxTracker::OnRtt(int64_t rtt_ms) {
  rtc::MutexLock lock(&mutex_);
  max_since_start_ = std::max(max_since_start_, rtt_ms);
  for (auto& reader : max_by_reader_)
    reader.second = std::max(reader.second, rtt_ms);
}

int64_t CallRttMaxTracker::TakeMax(CallStatsCursor* cursor) {
  rtc::MutexLock lock(&mutex_);
  if (cursor->reader_id_ == 0) {
    // Ids start at 1, as 0 marks a cursor that hasn't read yet.
    cursor->reader_id_ = ++last_reader_id_;
    max_by_reader_[cursor->reader_id_] = -1;
    return max_since_start_;
  }
  auto reader = max_by_reader_.find(cursor->reader_id_);
  if (reader == max_by_reader_.end())
    return -1;  // a cursor of another call reads nothing here
  int64_t max_ms = reader->second;
  reader->second = -1;
  return max_ms;
}

}  // namespace webrtc
