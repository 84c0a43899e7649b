/*
 * Turns RED packets back into media or FEC packets, hands media to the sink and feeds the coder,
 * which rebuilds lost media. With a thread, decoding is posted to it and rebuilt packets gather in
 * recovered_ under recovered_lock_; the next call that adds a packet collects and delivers them on
 * the caller's thread. Without one, the whole decode runs inside AddReceivedRedPacket under
 * receive_lock_. Each packet pointer in a list stands for one reference, which DeliverRecovered
 * gives back after the callback.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"

#include <string.h>

#include <sstream>
#include <vector>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/crc16.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

constexpr size_t kRedHeaderLength = 1;
constexpr size_t kCrcLength = 2;

// Carries a packet to the decoding thread and owns its record, which is freed when OnMessage has
// finished with it.
class DecodeData : public rtc::MessageData {
 public:
  DecodeData(std::unique_ptr<RsfecReceivedPacket> record, int payload_type)
      : record(std::move(record)), payload_type(payload_type) {}
  std::unique_ptr<RsfecReceivedPacket> record;
  const int payload_type;
};

class DiscardData : public rtc::MessageData {
 public:
  DiscardData(uint32_t ssrc, int64_t ignore_ms) : ssrc(ssrc), ignore_ms(ignore_ms) {}
  const uint32_t ssrc;
  const int64_t ignore_ms;
};

// Points to an event on the waiting caller's stack, which stays valid because the caller does not
// return before the event is set.
class BarrierData : public rtc::MessageData {
 public:
  explicit BarrierData(rtc::Event* reached) : reached(reached) {}
  rtc::Event* const reached;
};

std::string Counters(const int* counters) {
  std::ostringstream text;
  for (int i = 0; i < RsFecReceiverImpl::kLayers; ++i) text << " " << counters[i];
  return text.str();
}

}  // namespace

std::unique_ptr<RsFecReceiverImpl> RsFecReceiverImpl::Create(RsfecPacketSink* callback,
                                                            bool asynchronous) {
  return std::make_unique<RsFecReceiverImpl>(callback, asynchronous,
                                             std::make_unique<RsForwardErrorCorrection>());
}

RsFecReceiverImpl::RsFecReceiverImpl(RsfecPacketSink* callback, bool asynchronous,
                                     std::unique_ptr<RsForwardErrorCorrection> coder)
    : callback_(callback), coder_(std::move(coder)), parser_(RtpHeaderParser::Create()) {
  // The choice holds for the object's life: the other methods test thread_ to pick the posted or
  // the synchronous path.
  if (asynchronous) {
    thread_ = rtc::Thread::Create();
    thread_->Start();
  }
}

RsFecReceiverImpl::~RsFecReceiverImpl() {
  // The thread must stop first, so that no OnMessage is still using the coder or adding to
  // recovered_. Rebuilt packets that no later call collected are then released here.
  if (thread_) thread_->Stop();
  thread_.reset();
  rtc::CritScope lock(&recovered_lock_);
  for (RsfecPacket* packet : recovered_) packet->Release();
  recovered_.clear();
}

int32_t RsFecReceiverImpl::RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  rtc::CritScope lock(&receive_lock_);
  coder_->RegisterRtpHeaderExtension(type, id);
  // This parser reads the restored and rebuilt packets; without the extension it would find no
  // picture id, and layer counting and filtering would not work on them.
  parser_->RegisterRtpHeaderExtension(type, id);
  return 0;
}

void RsFecReceiverImpl::DiscardOldPacketsBySSRC(uint32_t ssrc, int64_t ignore_ms) {
  // Posting keeps the order: packets queued earlier are decoded before the discard and later ones
  // after it. The call returns before the discard has run.
  if (thread_) {
    thread_->Post(RTC_FROM_HERE, this, kDiscardSsrcMessage, new DiscardData(ssrc, ignore_ms));
    return;
  }
  rtc::CritScope lock(&receive_lock_);
  coder_->DiscardOldPacketsBySSRC(ssrc, ignore_ms);
}

// Matches packets the generator leaves unprotected, layer 3 and W 1, which are of no use for
// decoding. A packet without a picture id is not filtered.
bool RsFecReceiverImpl::AboveTopLayer(const RtpHeaderInfo& header) {
  return header.has_picture_id &&
         ((header.picture_id.has_tid && header.picture_id.tid == 3) ||
          header.picture_id.w_value == 1);
}

// A media packet enters a block if it has payload, fits a packet buffer and is of a protected
// layer. With a 24-byte header and 10 bytes of padding, a length of 34 means no payload and is
// refused.
bool RsFecReceiverImpl::Eligible(const RtpHeaderInfo& header, size_t length) {
  return length != 0 && length != header.header_length + header.padding_length &&
         length <= IP_PACKET_SIZE && length >= header.header_length && !AboveTopLayer(header);
}

void RsFecReceiverImpl::Count(int* counters, const RtpHeaderInfo& header) {
  // The bound keeps the index inside the counter array; packets without a temporal id are not
  // counted.
  if (header.has_picture_id && header.picture_id.has_tid && header.picture_id.tid < kLayers)
    ++counters[header.picture_id.tid];
}

// Rebuilds the packet that was wrapped in RED. The caller has checked that length is above the
// header length, so the RED byte can be read, and at most IP_PACKET_SIZE, so restored can hold the
// result. On false, record is left as it was.
bool RsFecReceiverImpl::Restore(const RtpHeaderInfo& red_header, const uint8_t* packet,
                                size_t length, uint8_t rsfec_payload_type,
                                std::unique_ptr<RsfecReceivedPacket>* record) {
  const size_t h = red_header.header_length;
  uint8_t restored[IP_PACKET_SIZE];
  const uint8_t block_payload_type = packet[h] & 0x7F;
  const bool is_fec = block_payload_type == rsfec_payload_type;
  memcpy(restored, packet, h);
  // Keeps the marker bit and puts the inner payload type in place of RED's: 0xE1 (marker, type 97)
  // with inner type 100 becomes 0xE4.
  restored[1] = static_cast<uint8_t>((packet[1] & 0x80) | block_payload_type);
  size_t restored_length = 0;
  if (is_fec) {
    const size_t f = h + kRedHeaderLength;
    const size_t available = length - f;
    // The flags byte read next lies in the fixed part and decides the mask size, so the length is
    // checked in two steps. The second check also keeps the unsigned subtractions below from
    // wrapping.
    if (available < RtpUtility::RsfecHeader::kFixedSize) return false;
    const size_t mask_size = (packet[f + 5] & RtpUtility::RsfecHeader::kLongMaskBit)
                                 ? RtpUtility::RsfecHeader::kLongMaskSize
                                 : RtpUtility::RsfecHeader::kShortMaskSize;
    const size_t fec_header_size = RtpUtility::RsfecHeader::kFixedSize + mask_size;
    if (available < fec_header_size + kCrcLength) return false;
    // The CRC covers the timestamp, m and index, k, flags and mask, and the
    // parity length: never the base, which the sender rewrites.
    uint16_t crc = UpdateCrc16(0, restored + 4, 4);
    crc = UpdateCrc16(crc, packet + f, 2);
    crc = UpdateCrc16(crc, packet + f + 4, 2 + mask_size);
    // On the wire the base is a distance back from the RED packet's sequence number. The cast
    // makes it wrap: sequence number 5 and distance 10 give 65531.
    const uint16_t base = static_cast<uint16_t>(
        red_header.sequence_number - ByteReader<uint16_t>::ReadBigEndian(packet + f + 2));
    const uint16_t end =
        RsForwardErrorCorrection::SeqEnd(base, packet + f + 6, static_cast<int>(mask_size));
    // The FEC packet takes the block's end, derived from base and mask, as its sequence number
    // instead of the RED packet's.
    ByteWriter<uint16_t>::WriteBigEndian(restored + 2, end);
    memcpy(restored + h, packet + f, available);
    const size_t rest = available - fec_header_size;  // Parity and CRC.
    uint8_t parity_length[2];
    ByteWriter<uint16_t>::WriteBigEndian(parity_length, static_cast<uint16_t>(rest - kCrcLength));
    crc = UpdateCrc16(crc, parity_length, 2);
    // Puts the absolute base where the distance was, for ParseRsfecHeader. It must follow the
    // memcpy, which would bring the distance back.
    ByteWriter<uint16_t>::WriteBigEndian(restored + h + 2, base);
    restored_length = length - kRedHeaderLength;
    // The CRC takes two bytes, so an odd rest means an odd parity length, which is refused. The
    // CRC itself is the packet's last two bytes and is cut off once it matches.
    if (rest % 2 != 0 || crc != ByteReader<uint16_t>::ReadBigEndian(packet + length - 2))
      return false;
    restored_length -= kCrcLength;
  } else {
    memcpy(restored + h, packet + h + kRedHeaderLength, length - h - kRedHeaderLength);
    restored_length = length - kRedHeaderLength;
  }

  RtpHeaderInfo header;
  // The RED header no longer describes these bytes: the payload type differs, and for FEC the
  // sequence number does too.
  if (!parser_->Parse(restored, restored_length, &header)) {
    RTC_LOG(LS_WARNING) << "Failed to parse restored red packet";
    return false;
  }
  RtpUtility::RsfecHeader fec_header;
  if (is_fec) {
    if (!RtpUtility::ParseRsfecHeader(restored + header.header_length, restored + restored_length,
                                      &fec_header)) {
      RTC_LOG(LS_ERROR) << "Failed to parse fec header";
      return false;
    }
    Count(rcv_fpkts_, header);
  } else {
    Count(rcv_mpkts_, header);
  }
  RTC_LOG(LS_VERBOSE) << "rcv RED " << " seq_num " << red_header.sequence_number << " pt "
                      << static_cast<int>(red_header.payload_type) << " rseq_num "
                      << header.sequence_number << " rpt " << static_cast<int>(header.payload_type)
                      << " pktlen " << restored_length << " " << header.header_length << " "
                      << header.padding_length << " isfec " << is_fec << " rcv_mpkts "
                      << Counters(rcv_mpkts_) << " rcv_fpkts " << Counters(rcv_fpkts_);
  // The record copies the bytes, as restored ends with this call.
  record->reset(new RsfecReceivedPacket(header, fec_header, restored, restored_length, is_fec));
  return true;
}

int32_t RsFecReceiverImpl::AddReceivedRedPacket(const RtpHeaderInfo& header,
                                                const uint8_t* packet, size_t length,
                                                uint8_t rsfec_payload_type) {
  // Held during the callbacks as well. rtc::CriticalSection is recursive, so a callback may call
  // AddMediaPacketAsync on the same thread.
  rtc::CritScope lock(&receive_lock_);
  // At least one byte must follow the RTP header, since Restore reads the RED byte without a check
  // of its own.
  if (length > IP_PACKET_SIZE || length <= header.header_length) {
    RTC_LOG(LS_WARNING) << "Corrupt RSFEC packet or packet_length > IP_PACKET_SIZE " << length;
    return -1;
  }
  std::unique_ptr<RsfecReceivedPacket> record;
  if (!Restore(header, packet, length, rsfec_payload_type, &record)) return -1;

  if (thread_) {
    if (record->is_fec) {
      // What comes back was rebuilt from packets posted earlier, not from this one.
      std::list<RsfecPacket*> recovered =
          AddPacketAsyncMaybeWithRecovered(std::move(record), rsfec_payload_type);
      DeliverRecovered(&recovered);
    } else {
      // Media reaches the coder through AddMediaPacketAsync.
      callback_->OnRsfecMediaPacket(record->pkt->data, record->pkt->length, false,
                                    header.arrived_on_media_stream);
    }
    return 0;
  }
  // Media is delivered before decoding, so it reaches the sink ahead of any packet it helps to
  // rebuild, and before the record is moved away.
  if (!record->is_fec) {
    callback_->OnRsfecMediaPacket(record->pkt->data, record->pkt->length, false,
                                  header.arrived_on_media_stream);
  }
  DecodeSynchronously(std::move(record), rsfec_payload_type);
  return 0;
}

// Decodes until nothing new appears. If the record completes block A and that yields packet 10,
// packet 10 is inserted in turn; if it completes block B, the next pass decodes B. Rebuilt packets
// move from work to delivery with their reference and go to the sink after the loop.
void RsFecReceiverImpl::DecodeSynchronously(std::unique_ptr<RsfecReceivedPacket> record,
                                            int rsfec_payload_type) {
  std::list<RsfecPacket*> work;
  std::list<RsfecPacket*> delivery;
  std::vector<RecoveryInfo*> blocks;
  if (record->is_fec || Eligible(record->rtp_header, record->pkt->length)) {
    coder_->InsertPackets(record->rtp_header, record->fec_header, record->pkt->data,
                          record->pkt->length, rsfec_payload_type, &blocks);
  }
  for (;;) {
    for (RecoveryInfo* block : blocks)
      coder_->DecodeBlockIfNeeded(nullptr, &recovered_lock_, &work, block);
    // Without this, a pass that inserts nothing, after a parse failure or an ineligible packet,
    // would go over the old blocks again.
    blocks.clear();
    if (work.empty()) break;
    // A rebuilt packet may be what another block still lacks.
    RsfecPacket* rebuilt = work.front();
    work.pop_front();
    RtpHeaderInfo header;
    if (!parser_->Parse(rebuilt->data, rebuilt->length, &header)) {
      // A packet that does not parse is dropped, so its reference is given back here instead of in
      // DeliverRecovered.
      rebuilt->Release();
      continue;
    }
    Count(rcv_mpkts_, header);
    // An ineligible packet is not used for further decoding but is still delivered.
    if (Eligible(header, rebuilt->length)) {
      coder_->InsertPackets(header, RtpUtility::RsfecHeader(), rebuilt->data, rebuilt->length,
                            rsfec_payload_type, &blocks);
    }
    delivery.push_back(rebuilt);
  }
  // Comes after the loop because blocks holds plain pointers to the coder's own records.
  coder_->DiscardOldPackets();
  DeliverRecovered(&delivery);
}

void RsFecReceiverImpl::DeliverRecovered(std::list<RsfecPacket*>* packets) {
  for (RsfecPacket* packet : *packets) {
    callback_->OnRsfecRecoveredPacket(packet->data, packet->length);
    // This may delete the packet, so the sink cannot keep the data pointer beyond the callback.
    packet->Release();
  }
  packets->clear();
}

int32_t RsFecReceiverImpl::AddMediaPacketAsync(const RtpHeaderInfo& header,
                                               const uint8_t* packet, size_t length,
                                               uint8_t rsfec_payload_type) {
  // Packets without payload or with lengths that do not fit are ignored before they are counted.
  // Those above the top layer are counted first and then left out of decoding.
  if (length == header.header_length + header.padding_length || length > IP_PACKET_SIZE ||
      length < header.header_length) {
    return 0;
  }
  {
    rtc::CritScope lock(&receive_lock_);
    Count(rcv_mpkts_, header);
  }
  if (AboveTopLayer(header)) return 0;
  std::unique_ptr<RsfecReceivedPacket> record(
      new RsfecReceivedPacket(header, RtpUtility::RsfecHeader(), packet, length, false));
  // Without a thread this returns an empty list and the record is dropped, so the whole call just
  // counts the packet.
  std::list<RsfecPacket*> recovered =
      AddPacketAsyncMaybeWithRecovered(std::move(record), rsfec_payload_type);
  DeliverRecovered(&recovered);
  return 0;
}

std::list<RsfecPacket*> RsFecReceiverImpl::AddPacketAsyncMaybeWithRecovered(
    std::unique_ptr<RsfecReceivedPacket> record, int rsfec_payload_type) {
  std::list<RsfecPacket*> result;
  if (!thread_ || !record) return result;
  const int64_t t0 = rtc::TimeMillis();
  {
    rtc::CritScope lock(&recovered_lock_);
    // Moves the list nodes and their references in constant time, so the decoding thread is held
    // up only briefly. It runs before the post, so a packet rebuilt thanks to this record waits
    // for a later call.
    result.splice(result.end(), recovered_);
  }
  const int64_t t1 = rtc::TimeMillis();
  thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("AddPacketAsyncMaybeWithRecovered"), this,
                kDecodeMessage, new DecodeData(std::move(record), rsfec_payload_type));
  const int64_t t2 = rtc::TimeMillis();
  RTC_LOG(LS_VERBOSE) << "AddPacketAsyncMaybeWithRecovered " << " rcv " << t1 - t0 << " post "
                      << t2 - t1;
  return result;
}

void RsFecReceiverImpl::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case kDecodeMessage: {
      // The handler owns msg->data; the unique_ptr frees it at the end of the case.
      std::unique_ptr<DecodeData> data(static_cast<DecodeData*>(msg->data));
      const RsfecReceivedPacket& record = *data->record;
      coder_->DiscardOldPackets();
      std::vector<RecoveryInfo*> blocks;
      coder_->InsertPackets(record.rtp_header, record.fec_header, record.pkt->data,
                            record.pkt->length, data->payload_type, &blocks);
      // Results go straight to recovered_, passed with its lock because the adding thread empties
      // the same list. Unlike DecodeSynchronously, this makes one pass and does not insert rebuilt
      // packets again.
      for (RecoveryInfo* block : blocks)
        coder_->DecodeBlockIfNeeded(nullptr, &recovered_lock_, &recovered_, block);
      break;
    }
    case kDiscardSsrcMessage: {
      std::unique_ptr<DiscardData> data(static_cast<DiscardData*>(msg->data));
      coder_->DiscardOldPacketsBySSRC(data->ssrc, data->ignore_ms);
      break;
    }
    case kBarrierMessage: {
      std::unique_ptr<BarrierData> data(static_cast<BarrierData*>(msg->data));
      data->reached->Set();
      break;
    }
    default:
      break;
  }
}

void RsFecReceiverImpl::WaitForPostedTasksForTesting() {
  if (!thread_) return;
  rtc::Event reached(false, false);
  // Messages run in posting order, so once the barrier is reached every earlier task is done.
  thread_->Post(RTC_FROM_HERE, this, kBarrierMessage, new BarrierData(&reached));
  reached.Wait(rtc::Event::kForever);
}

}  // namespace webrtc
