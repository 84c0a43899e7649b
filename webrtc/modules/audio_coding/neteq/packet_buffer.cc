/*
 * Keeps encoded packets in a list sorted for playout, so reads and discards of old packets work
 * from the front. InsertPacket stamps a packet with a stopwatch, flushes a full buffer, then
 * searches from the back for the packet's place and settles equal timestamps. InsertPacketList
 * sits on top of it and flushes on payload-type changes, using the current speech and
 * comfort-noise types that the caller stores and passes in again with the next list.
 */
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

namespace {

// The packet is old: before the limit and, with a horizon, not further back
// than the horizon.
bool IsObsoleteTimestamp(uint32_t timestamp, uint32_t timestamp_limit, uint32_t horizon_samples) {
  // A horizon of 0 switches the lower bound off. With limit 2500 and horizon 1000, a timestamp
  // must be newer than 1500 to count as obsolete.
  return IsNewerTimestamp(timestamp_limit, timestamp) &&
         (horizon_samples == 0 || IsNewerTimestamp(timestamp, timestamp_limit - horizon_samples));
}

}  // namespace

NetEqPacketBuffer::NetEqPacketBuffer(size_t max_number_of_packets, const TickTimer* tick_timer)
    : max_number_of_packets_(max_number_of_packets), tick_timer_(tick_timer) {}

void NetEqPacketBuffer::Flush() {
  buffer_.clear();
}

// kOK does not prove that the packet was stored: one dropped for an equal timestamp returns it
// too. After kFlushed the new packet is in the buffer, since an emptied list holds nothing to drop
// it for.
int NetEqPacketBuffer::InsertPacket(NetEqPacket&& packet) {
  if (packet.Empty()) {
    RTC_LOG(LS_WARNING) << "InsertPacket invalid packet";
    return kInvalidPacket;
  }
  // The timer is dereferenced without a check, so the constructor must get a real one. Waiting
  // time counts from here, not from arrival in the packet list.
  packet.waiting_time = tick_timer_->GetNewStopwatch();

  int return_val = kOK;
  if (buffer_.size() >= max_number_of_packets_) {
    Flush();
    RTC_LOG(LS_WARNING) << "NetEQPackets buffer flushed";
    return_val = kFlushed;
  }

  // The new packet goes behind the last packet that is not after it.
  auto rit = std::find_if(buffer_.rbegin(), buffer_.rend(),
                          [&packet](const NetEqPacket& p) { return p <= packet; });
  // An equal timestamp before it has the higher (or equal) priority: the new
  // packet is dropped.
  if (rit != buffer_.rend() && packet.timestamp == rit->timestamp) return return_val;
  // An equal timestamp right after it has the lower priority: it goes.
  auto it = rit.base();
  // erase() returns the position after the removed packet, so the insert below lands exactly where
  // the old one stood.
  if (it != buffer_.end() && packet.timestamp == it->timestamp) it = buffer_.erase(it);
  buffer_.insert(it, std::move(packet));
  return return_val;
}

int NetEqPacketBuffer::InsertPacketList(NetEqPacketList* packet_list,
                                        const DecoderDatabase& decoder_database,
                                        std::optional<uint8_t>* current_rtp_payload_type,
                                        std::optional<uint8_t>* current_cng_rtp_payload_type) {
  // Remembers a flush anywhere in the list, so a later plain kOK does not hide it from the caller.
  bool flushed = false;
  for (NetEqPacket& packet : *packet_list) {
    if (decoder_database.IsComfortNoise(packet.payload_type)) {
      // The speech type is cleared along with the packets, so the next speech packet is not
      // compared with a type from before the flush.
      if (*current_cng_rtp_payload_type && **current_cng_rtp_payload_type != packet.payload_type) {
        current_rtp_payload_type->reset();
        Flush();
        flushed = true;
      }
      *current_cng_rtp_payload_type = packet.payload_type;
    } else if (!decoder_database.IsDtmf(packet.payload_type)) {
      bool flush = *current_rtp_payload_type && **current_rtp_payload_type != packet.payload_type;
      // Speech following comfort noise must share its sample rate. A 16 kHz noise type followed by
      // 8 kHz speech flushes even if no speech type is set, and so does a type the database does
      // not know.
      if (*current_cng_rtp_payload_type) {
        const DecoderDatabase::DecoderInfo* cng_info =
            decoder_database.GetDecoderInfo(**current_cng_rtp_payload_type);
        const DecoderDatabase::DecoderInfo* info =
            decoder_database.GetDecoderInfo(packet.payload_type);
        if (!cng_info || !info || cng_info->SampleRateHz() != info->SampleRateHz()) flush = true;
      }
      if (flush) {
        current_cng_rtp_payload_type->reset();
        Flush();
        flushed = true;
      }
      *current_rtp_payload_type = packet.payload_type;
    }
    // The flush comes before this insert, so the packet that caused the change survives it. The
    // moved-from element stays in the list until the clear below.
    const int return_val = InsertPacket(std::move(packet));
    if (return_val == kFlushed) {
      flushed = true;
    } else if (return_val != kOK) {
      // Packets inserted before the failure stay in the buffer, and the payload types already
      // updated are not rolled back.
      packet_list->clear();
      return return_val;
    }
  }
  packet_list->clear();
  return flushed ? kFlushed : kOK;
}

int NetEqPacketBuffer::NextTimestamp(uint32_t* next_timestamp) const {
  // Emptiness is tested first, so a null pointer on an empty buffer yields kBufferEmpty.
  if (Empty()) return kBufferEmpty;
  if (!next_timestamp) return kInvalidPointer;
  *next_timestamp = buffer_.front().timestamp;
  return kOK;
}

int NetEqPacketBuffer::NextHigherTimestamp(uint32_t timestamp, uint32_t* next_timestamp) const {
  if (Empty()) return kBufferEmpty;
  if (!next_timestamp) return kInvalidPointer;
  // Walks in playout order, so the result is the first match and not the smallest value. On
  // kNotFound the output is left untouched.
  for (const NetEqPacket& packet : buffer_) {
    if (packet.timestamp >= timestamp) {
      *next_timestamp = packet.timestamp;
      return kOK;
    }
  }
  return kNotFound;
}

const NetEqPacket* NetEqPacketBuffer::PeekNextPacket() const {
  // The pointer refers to the list's own element and dangles once that packet is taken, discarded
  // or flushed.
  return buffer_.empty() ? nullptr : &buffer_.front();
}

std::optional<NetEqPacket> NetEqPacketBuffer::GetNextPacket() {
  if (Empty()) return std::nullopt;
  // The packet must be moved out before pop_front() destroys its element.
  std::optional<NetEqPacket> packet(std::move(buffer_.front()));
  buffer_.pop_front();
  return packet;
}

int NetEqPacketBuffer::DiscardNextPacket() {
  if (Empty()) return kBufferEmpty;
  buffer_.pop_front();
  return kOK;
}

int NetEqPacketBuffer::DiscardOldPackets(uint32_t timestamp_limit, uint32_t horizon_samples) {
  int discarded = 0;
  // Stops at the first packet that is not obsolete, even if packets behind it would qualify.
  while (!Empty() && timestamp_limit != buffer_.front().timestamp &&
         IsObsoleteTimestamp(buffer_.front().timestamp, timestamp_limit, horizon_samples)) {
    buffer_.pop_front();
    ++discarded;
  }
  return discarded;
}

int NetEqPacketBuffer::DiscardAllOldPackets(uint32_t timestamp_limit) {
  return DiscardOldPackets(timestamp_limit, 0);
}

void NetEqPacketBuffer::DiscardPacketsWithPayloadType(uint8_t payload_type) {
  buffer_.remove_if(
      [payload_type](const NetEqPacket& packet) { return packet.payload_type == payload_type; });
}

size_t NetEqPacketBuffer::NumSamplesInBuffer(size_t last_decoded_length) const {
  size_t num_samples = 0;
  size_t last_duration = last_decoded_length;
  for (const NetEqPacket& packet : buffer_) {
    // A packet without a frame has no known duration and is counted with the last one seen,
    // whatever its priority. A frame reporting 0 is treated the same way.
    if (packet.frame) {
      // Redundant copies add nothing: their audio is the primary's.
      if (packet.priority != NetEqPacket::Priority(0, 0)) continue;
      const size_t duration = packet.frame->Duration();
      if (duration > 0) last_duration = duration;
    }
    num_samples += last_duration;
  }
  return num_samples;
}

void NetEqPacketBuffer::BufferStat(int* num_packets, int* max_num_packets) const {
  *num_packets = static_cast<int>(buffer_.size());
  *max_num_packets = static_cast<int>(max_number_of_packets_);
}

void NetEqPacketBuffer::SetMaxNumberOfPackets(size_t max_number_of_packets) {
  // Logged before the assignment, while the old maximum is still available.
  RTC_LOG(LS_INFO) << "NetEQPackets max buf size changed: " << max_number_of_packets_ << "->"
                   << max_number_of_packets << ", curSize=" << buffer_.size();
  max_number_of_packets_ = max_number_of_packets;
}

}  // namespace webrtc
