#include "webrtc/modules/audio_coding/neteq/dtmf_buffer.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

DtmfBuffer::DtmfBuffer(int fs_hz) {
  SetSampleRate(fs_hz);
}

void DtmfBuffer::Flush() {
  buffer_.clear();
}

int DtmfBuffer::ParseEvent(uint32_t rtp_timestamp, const uint8_t* payload,
                           size_t payload_length_bytes, DtmfEvent* event) {
  if (!payload || payload_length_bytes < 4) {
    RTC_LOG(LS_WARNING) << "ParseEvent payload too short";
    return kPayloadTooShort;
  }
  event->event_no = payload[0];
  event->end_bit = (payload[1] & 0x80) != 0;
  event->volume = payload[1] & 0x3F;
  event->duration = payload[2] << 8 | payload[3];
  event->timestamp = rtp_timestamp;
  return kOK;
}

int DtmfBuffer::InsertEvent(const DtmfEvent& event) {
  if (event.event_no < 0 || event.event_no > 15 || event.volume < 0 || event.volume > 63 ||
      event.duration <= 0 || event.duration > 65535) {
    RTC_LOG(LS_WARNING) << "InsertEvent invalid parameters";
    return kInvalidEventParameters;
  }
  for (auto it = buffer_.begin(); it != buffer_.end(); ++it) {
    if (MergeEvents(it, event)) return kOK;
  }
  // Bounded whatever a peer sends: the oldest entry makes room.
  if (buffer_.size() >= kMaxEvents) buffer_.pop_front();
  buffer_.push_back(event);
  buffer_.sort(CompareEvents);  // std::list::sort is stable.
  return kOK;
}

bool DtmfBuffer::GetEvent(uint32_t current_timestamp, DtmfEvent* event) {
  auto it = buffer_.begin();
  while (it != buffer_.end()) {
    uint32_t event_end = it->timestamp + static_cast<uint32_t>(it->duration);
    bool next_available = false;
    if (!it->end_bit) {
      // May be extrapolated, but not into the next event.
      event_end += max_extrapolation_samples_;
      auto next = std::next(it);
      if (next != buffer_.end()) {
        event_end = std::min(event_end, next->timestamp);
        next_available = true;
      }
    }
    if (current_timestamp >= it->timestamp && current_timestamp <= event_end) {
      if (event) *event = *it;
      // Ends within this block.
      if (it->end_bit && current_timestamp + frame_len_samples_ >= event_end) buffer_.erase(it);
      return true;
    } else if (current_timestamp > event_end) {
      if (!next_available) {
        // The last part of the last event still plays once.
        if (event) *event = *it;
        buffer_.erase(it);
        return true;
      }
      it = buffer_.erase(it);
    } else {
      ++it;
    }
  }
  return false;
}

int DtmfBuffer::SetSampleRate(int fs_hz) {
  if (fs_hz != 8000 && fs_hz != 16000 && fs_hz != 32000 && fs_hz != 48000)
    return kInvalidSampleRate;
  max_extrapolation_samples_ = 7 * fs_hz / 100;
  frame_len_samples_ = fs_hz / 100;
  return kOK;
}

bool DtmfBuffer::SameEvent(const DtmfEvent& a, const DtmfEvent& b) {
  return a.event_no == b.event_no && a.timestamp == b.timestamp;
}

bool DtmfBuffer::MergeEvents(std::list<DtmfEvent>::iterator it, const DtmfEvent& event) {
  if (!SameEvent(*it, event)) return false;
  // An event already ended is not lengthened.
  if (!it->end_bit) it->duration = std::max(event.duration, it->duration);
  if (event.end_bit) it->end_bit = true;
  return true;
}

bool DtmfBuffer::CompareEvents(const DtmfEvent& a, const DtmfEvent& b) {
  if (a.timestamp == b.timestamp) return a.event_no < b.event_no;
  return static_cast<uint32_t>(b.timestamp - a.timestamp) < 0x7FFFFFFF;
}

}  // namespace webrtc
