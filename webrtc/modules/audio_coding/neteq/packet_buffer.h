#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_BUFFER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"

namespace webrtc {

// Holds the parsed packets of one NetEq in playout order until the pull
// takes them. Full means flushed: the whole buffer is dropped before a new
// packet enters. Of two packets with one timestamp the higher priority stays.
// A change of speech or comfort-noise payload type flushes too.
class NetEqPacketBuffer {
 public:
  enum BufferReturnCodes {
    kOK = 0,
    kFlushed = 1,
    kNotFound = 2,
    kBufferEmpty = 3,
    kInvalidPacket = 4,
    kInvalidPointer = 5,
  };

  // `tick_timer` is borrowed and outlives the buffer.
  NetEqPacketBuffer(size_t max_number_of_packets, const TickTimer* tick_timer);
  NetEqPacketBuffer(const NetEqPacketBuffer&) = delete;
  NetEqPacketBuffer& operator=(const NetEqPacketBuffer&) = delete;
  virtual ~NetEqPacketBuffer() = default;

  virtual void Flush();
  virtual bool Empty() const { return buffer_.empty(); }
  // kOK, kFlushed (buffer was full), or kInvalidPacket for an empty packet.
  virtual int InsertPacket(NetEqPacket&& packet);
  // Inserts every packet of the list (emptied), flushing on payload-type
  // changes; kOK, kFlushed, or the first other error of InsertPacket.
  virtual int InsertPacketList(NetEqPacketList* packet_list,
                               const DecoderDatabase& decoder_database,
                               std::optional<uint8_t>* current_rtp_payload_type,
                               std::optional<uint8_t>* current_cng_rtp_payload_type);
  virtual int NextTimestamp(uint32_t* next_timestamp) const;
  // The first timestamp >= `timestamp` (plain unsigned compare).
  virtual int NextHigherTimestamp(uint32_t timestamp, uint32_t* next_timestamp) const;
  virtual const NetEqPacket* PeekNextPacket() const;
  virtual std::optional<NetEqPacket> GetNextPacket();
  virtual int DiscardNextPacket();
  // Drops packets from the front older than `timestamp_limit` and, with a
  // horizon, newer than limit - horizon; returns how many.
  virtual int DiscardOldPackets(uint32_t timestamp_limit, uint32_t horizon_samples);
  virtual int DiscardAllOldPackets(uint32_t timestamp_limit);
  virtual void DiscardPacketsWithPayloadType(uint8_t payload_type);
  virtual size_t NumPacketsInBuffer() const { return buffer_.size(); }
  virtual size_t NumSamplesInBuffer(size_t last_decoded_length) const;
  virtual void BufferStat(int* num_packets, int* max_num_packets) const;
  // Packets above a lowered maximum stay until the next insert flushes.
  virtual void SetMaxNumberOfPackets(size_t max_number_of_packets);

 private:
  size_t max_number_of_packets_;
  NetEqPacketList buffer_;
  const TickTimer* const tick_timer_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_BUFFER_H_
