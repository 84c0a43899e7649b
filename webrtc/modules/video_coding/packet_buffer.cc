/*
 * Reassembles video frames from RTP packets that may arrive late, twice or out of order. Packets
 * sit in a ring indexed by sequence number modulo its size, with contents in one array and state
 * flags in a parallel one. A new packet or padding mark starts a forward scan for gapless runs;
 * from each packet that ends a frame, a backward walk collects the rest of that frame. Finished
 * frames go to the callback, and their slots stay occupied until ReturnFrame, ClearTo or a full
 * clear frees them. The scanning helpers expect mutex_ to be held, whereas Deliver must run
 * without it.
 */
#include "webrtc/modules/video_coding/packet_buffer.h"

#include <string.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// These are H.264 nal_unit_type values: 5 is a slice of an IDR picture, where decoding can start,
// and 9 is an access unit delimiter.
constexpr uint8_t kNaluTypeIdr = 5;
constexpr uint8_t kNaluTypeAud = 9;
// UpdateMissingPackets keeps at most this many numbers behind the newest.
constexpr uint16_t kMaxMissingPacketsAge = 1000;

bool ListsIdr(const ReceivedVideoPacket& packet) {
  const RTPVideoHeaderH264& h264 = packet.video_header.h264;
  // The clamp keeps the loop within kMaxNalusPerPacket entries even when the header reports a
  // larger count.
  const size_t count = std::min(h264.nalus_length, kMaxNalusPerPacket);
  for (size_t i = 0; i < count; ++i) {
    if (h264.nalus[i].type == kNaluTypeIdr) return true;
  }
  return false;
}

}  // namespace

// The object has to be reference counted because AssembleFrameEndingAt wraps this in a
// scoped_refptr for each frame it makes.
rtc::scoped_refptr<PacketBuffer> PacketBuffer::Create(Clock* clock, size_t start_size,
                                                      size_t max_size,
                                                      FrameAssembledCallback* callback) {
  return rtc::scoped_refptr<PacketBuffer>(
      new rtc::RefCountedObject<PacketBuffer>(clock, start_size, max_size, callback));
}

PacketBuffer::PacketBuffer(Clock* clock, size_t start_size, size_t max_size,
                           FrameAssembledCallback* callback)
    : clock_(clock),
      max_size_(max_size),
      received_frame_callback_(callback),
      size_(start_size),
      data_buffer_(start_size),
      sequence_buffer_(start_size) {
  RTC_CHECK_LE(start_size, max_size);
  // A power of two divides 65536, so neighbouring numbers keep neighbouring slots when the
  // sequence number wraps: with size 8, 65535 maps to slot 7 and 0 to slot 0. Doubling from the
  // start size then also lands exactly on the maximum.
  RTC_CHECK((start_size & (start_size - 1)) == 0) << "start_size must be a power of two";
  RTC_CHECK((max_size & (max_size - 1)) == 0) << "max_size must be a power of two";
}

PacketBuffer::~PacketBuffer() {
  rtc::MutexLock lock(&mutex_);
  ClearLocked();
}

// Returns false when the packet is refused, and true when it is stored, already held or turned
// into padding. State changes happen under the lock, while the resulting callbacks wait until the
// lock is gone.
bool PacketBuffer::InsertPacket(ReceivedVideoPacket packet) {
  std::vector<std::unique_ptr<FrameObject>> found_frames;
  bool outside_frames = false;
  // Copied now because the packet is moved away before the number is needed for the last time.
  const uint16_t seq_num = packet.seq_num;
  {
    rtc::MutexLock lock(&mutex_);
    const RTPVideoHeaderH264& h264 = packet.video_header.h264;
    last_received_packet_ms_ = clock_->TimeInMilliseconds();

    if (!first_packet_received_) {
      first_seq_num_ = seq_num;
      first_packet_received_ = true;
      RTC_LOG(LS_INFO) << "Insertpacket, first packet info:" << " sn " << seq_num << " rpicdelta "
                       << h264.ref_picture_delta << " tid " << h264.temporal_id << " picid "
                       << h264.picture_id;
    } else if (IsNewerSequenceNumber(first_seq_num_, seq_num)) {
      // Once cleared past a number, anything older is late beyond use.
      if (is_cleared_to_first_seq_num_) {
        RTC_LOG(LS_VERBOSE) << "PacketBuffer::InsertPacket " << first_seq_num_ << " is ahead of "
                            << " sn " << seq_num;
        return false;
      }
      // Before any ClearTo, an older packet is just early reordering, so the start moves back and
      // a later ClearTo will cover this packet too.
      first_seq_num_ = seq_num;
    }

    size_t index = seq_num % size_;
    if (sequence_buffer_[index].used) {
      if (sequence_buffer_[index].seq_num == seq_num) {
        RTC_LOG(LS_VERBOSE) << "PacketBuffer::InsertPacket " << " duplicate packet at [" << index
                            << "]" << " sn " << seq_num;
        // A duplicate counts as success, and the copy already stored, with its flags, is left
        // untouched.
        return true;
      }
      // Another number owns the slot, so the ring doubles until the two part. With size 8, numbers
      // 3 and 11 share slot 3; with size 16 they get slots 3 and 11. At the maximum size
      // ExpandBufferSize empties the ring instead and ends the loop.
      while (ExpandBufferSize() && sequence_buffer_[seq_num % size_].used) {
      }
      // The index depends on size_, which the loop may have changed.
      index = seq_num % size_;
      if (sequence_buffer_[index].used) {
        RTC_LOG(LS_VERBOSE) << "PacketBuffer::InsertPacket "
                            << " full packet buffer when examining at [" << index << "]"
                            << " sn " << seq_num;
        return false;
      }
    }

    if (LateForItsFrame(packet)) {
      // Its frame went out without it. As padding it keeps the numbers
      // continuous, else every delta frame after it waits for a key frame.
      sequence_buffer_[index] = SequenceSlot{seq_num, false, false, false, false, false, true};
      // The number has arrived, so it must leave the missing set even though its payload is not
      // kept.
      UpdateMissingPackets(seq_num);
      outside_frames = true;
    } else {
      found_frames = StoreLocked(index, std::move(packet));
    }
  }
  // Callbacks run unlocked so that a handler may call back into this buffer without blocking on
  // mutex_.
  if (outside_frames) received_frame_callback_->OnPacketOutsideFrames(seq_num);
  Deliver(std::move(found_frames));
  return true;
}

// Fills a free slot, then returns the frames this packet completes. The index must have been
// computed with the current size_.
std::vector<std::unique_ptr<FrameObject>> PacketBuffer::StoreLocked(size_t index,
                                                                    ReceivedVideoPacket packet) {
  const uint16_t seq_num = packet.seq_num;
  const RTPVideoHeaderH264& h264 = packet.video_header.h264;
  SequenceSlot& slot = sequence_buffer_[index];
  // For H.264 this flag is just a hint, since BeginsFrame looks at the neighbours first; for other
  // codecs it alone decides where a frame starts.
  slot.frame_begin =
      packet.codec == kVideoCodecH264 ? h264.frame_begin_flag : packet.is_first_packet_in_frame;
  slot.frame_end = packet.marker;
  slot.seq_num = seq_num;
  slot.continuous = false;
  slot.frame_created = false;
  slot.padding = false;
  slot.used = true;
  RTC_LOG(LS_VERBOSE) << "seqbuf[" << index << "] " << " sn " << seq_num << " fbeg "
                      << slot.frame_begin << " fend " << slot.frame_end
                      << " cont 0 fcreated 0" << " rpicdelta " << h264.ref_picture_delta
                      << " tid " << h264.temporal_id << " picid " << h264.picture_id;
  // Read before the move below, after which the packet's contents can't be relied on.
  const bool key_frame = packet.frame_type == VideoFrameType::kKey;
  data_buffer_[index] = std::move(packet);

  // Must precede FindFrames. If the newest number is 10 and 12 is a whole frame, this records 11
  // as missing and the assembly of 12 then erases it; in the reverse order 11 would stay in the
  // set.
  UpdateMissingPackets(seq_num);
  // Set again because a full clear during insertion resets the time taken at the start of
  // InsertPacket.
  last_received_packet_ms_ = clock_->TimeInMilliseconds();
  if (key_frame) last_received_keyframe_packet_ms_ = last_received_packet_ms_;
  return FindFrames(seq_num);
}

// Tells whether the frame starting right after this packet was already assembled from the same
// picture. If 11 to 13 went out as a frame and 10 then arrives with their timestamp, 10 is late.
bool PacketBuffer::LateForItsFrame(const ReceivedVideoPacket& packet) const {
  // A marker packet closes its own frame, so it can't belong to the one that follows.
  if (packet.codec != kVideoCodecH264 || packet.marker) return false;
  const uint16_t next = static_cast<uint16_t>(packet.seq_num + 1);
  const size_t next_index = next % size_;
  // A freed slot keeps its record, so a frame already returned still counts.
  const SequenceSlot& after = sequence_buffer_[next_index];
  return after.seq_num == next && after.frame_created &&
         data_buffer_[next_index].timestamp == packet.timestamp;
}

// Frees everything up to and including seq_num and makes InsertPacket refuse older numbers from
// then on. With dump set, it also logs a summary of the records it passes.
void PacketBuffer::ClearTo(uint16_t seq_num, bool dump) {
  rtc::MutexLock lock(&mutex_);
  // Nothing held: cleared at its maximum between a frame's creation and its return.
  if (!first_packet_received_) return;
  is_cleared_to_first_seq_num_ = true;

  std::ostringstream dump_text;
  int delta_packets = 0;
  uint16_t first_delta_seq_num = 0, last_delta_seq_num = 0;
  int first_delta_picture_id = 0, last_delta_picture_id = 0;
  // Afterwards first_seq_num_ is one past seq_num: clearing to 12 from 10 visits 10, 11 and 12 and
  // leaves 13. A seq_num older than the start frees nothing.
  while (IsNewerOrEqualSequenceNumber(seq_num, first_seq_num_)) {
    const size_t index = first_seq_num_ % size_;
    const SequenceSlot& slot = sequence_buffer_[index];
    const ReceivedVideoPacket& record = data_buffer_[index];
    const RTPVideoHeaderH264& h264 = record.video_header.h264;
    if (dump && record.frame_type == VideoFrameType::kKey) {
      if (slot.frame_begin) {
        dump_text << "KeyFrame::beg[" << index << "] " << " sn=" << slot.seq_num
                  << " picid=" << h264.picture_id << ";";
      } else if (slot.frame_end) {
        dump_text << "KeyFrame::end[" << index << "] " << " sn=" << slot.seq_num
                  << " picid=" << h264.picture_id << " continuous=" << slot.continuous
                  << " rpicdelta=" << h264.ref_picture_delta << " tid=" << h264.temporal_id << ";";
      } else {
        dump_text << "KeyFrame::mid[" << index << "] " << " sn=" << slot.seq_num
                  << " picid=" << h264.picture_id << ";";
      }
    } else if (dump) {
      ++delta_packets;
      const int picture_id = h264.picture_id;
      if (first_delta_picture_id == 0 && picture_id != 0) {
        first_delta_seq_num = slot.seq_num;
        first_delta_picture_id = picture_id;
      } else if (first_delta_picture_id != 0 && picture_id != 0) {
        last_delta_seq_num = slot.seq_num;
        last_delta_picture_id = picture_id;
      }
    }
    // The slot may belong to a newer number that maps to the same place, and that packet has to
    // survive.
    if (slot.used && slot.seq_num == first_seq_num_) FreeSlot(index);
    ++first_seq_num_;
  }
  if (dump) {
    dump_text << "---DeltaFrame::packet_num[" << delta_packets << "] "
              << ",first_seq_num=" << first_delta_seq_num << ",last_seq_num=" << last_delta_seq_num
              << ",first_pic_id=" << first_delta_picture_id
              << ",last_pic_id=" << last_delta_picture_id;
    RTC_LOG(LS_INFO) << "PacketBuffer::ClearTo---" << dump_text.str();
  }
  EraseMissingUpTo(seq_num);
}

// Records a number that carries no media, so that a frame waiting behind it can finish.
void PacketBuffer::PaddingReceived(uint16_t seq_num) {
  std::vector<std::unique_ptr<FrameObject>> found_frames;
  {
    rtc::MutexLock lock(&mutex_);
    SequenceSlot& slot = sequence_buffer_[seq_num % size_];
    // A real packet in the slot takes precedence over a padding mark.
    if (!slot.used) slot = SequenceSlot{seq_num, false, false, false, false, false, true};
    UpdateMissingPackets(seq_num);
    // The scan starts after the padding, because that is where a packet may have been blocked.
    // With 10 opening a frame and 12 ending it, padding for 11 lets 12 connect to 10.
    found_frames = FindFrames(static_cast<uint16_t>(seq_num + 1));
  }
  Deliver(std::move(found_frames));
}

// Empty until a packet arrives, and empty again after a full clear.
std::optional<int64_t> PacketBuffer::LastReceivedPacketMs() const {
  rtc::MutexLock lock(&mutex_);
  return last_received_packet_ms_;
}

std::optional<int64_t> PacketBuffer::LastReceivedKeyframePacketMs() const {
  rtc::MutexLock lock(&mutex_);
  return last_received_keyframe_packet_ms_;
}

// The destination must have room for the payloads of the whole frame, as no size is passed to
// check against.
bool PacketBuffer::GetBitstream(const FrameObject& frame, uint8_t* destination) {
  rtc::MutexLock lock(&mutex_);
  return GetBitstreamLocked(frame.first_seq_num(), frame.last_seq_num(), destination);
}

// Returns a copy, so the result stays valid after the lock is released; padding and numbers not
// held give nullopt.
std::optional<RTPVideoHeaderH264> PacketBuffer::GetCodecHeader(uint16_t seq_num) {
  rtc::MutexLock lock(&mutex_);
  const ReceivedVideoPacket* packet = GetPacketLocked(seq_num);
  if (!packet) return std::nullopt;
  return packet->video_header.h264;
}

void PacketBuffer::ReturnFrame(uint16_t first_seq_num, uint16_t last_seq_num) {
  rtc::MutexLock lock(&mutex_);
  // The 16-bit difference handles wrap: 65534 to 1 gives 3, hence 4 packets. Adding 1 as size_t
  // keeps a difference of 65535 from turning into 0.
  const size_t count = static_cast<uint16_t>(last_seq_num - first_seq_num) + size_t{1};
  uint16_t seq_num = first_seq_num;
  for (size_t i = 0; i < count && i < size_; ++i, ++seq_num) {
    const size_t index = seq_num % size_;
    // A slot that was cleared and reused for another number since the frame was made is left
    // alone.
    if (sequence_buffer_[index].used && sequence_buffer_[index].seq_num == seq_num)
      FreeSlot(index);
  }
}

// The pointer is good only while mutex_ is held, since an expansion replaces the arrays and
// freeing a slot drops its payload.
const ReceivedVideoPacket* PacketBuffer::GetPacketLocked(uint16_t seq_num) {
  const size_t index = seq_num % size_;
  if (!sequence_buffer_[index].used || sequence_buffer_[index].seq_num != seq_num) return nullptr;
  return &data_buffer_[index];
}

// Concatenates the payloads in sequence order. On failure the destination may already hold the
// packets before the gap.
bool PacketBuffer::GetBitstreamLocked(uint16_t first_seq_num, uint16_t last_seq_num,
                                      uint8_t* destination) {
  const size_t count = static_cast<uint16_t>(last_seq_num - first_seq_num) + size_t{1};
  // A range longer than the ring can't be fully present, because two of its numbers would share a
  // slot.
  if (count > size_) return false;
  uint16_t seq_num = first_seq_num;
  for (size_t i = 0; i < count; ++i, ++seq_num) {
    const ReceivedVideoPacket* packet = GetPacketLocked(seq_num);
    // Padding inside a frame adds no bytes and is no gap.
    if (!packet && IsPaddingLocked(seq_num)) continue;
    if (!packet) return false;
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!packet->data.empty()) memcpy(destination, packet->data.data(), packet->size());
    destination += packet->size();
  }
  return true;
}

// Copies the payload and header data into the frame while its packets are still held. The first
// and last numbers must be real packets, and the last must carry the marker, or the checks abort.
void PacketBuffer::FillFrameLocked(FrameObject* frame, size_t frame_size) {
  const ReceivedVideoPacket* first_packet = GetPacketLocked(frame->first_seq_num());
  const ReceivedVideoPacket* last_packet = GetPacketLocked(frame->last_seq_num());
  RTC_CHECK(first_packet);
  RTC_CHECK(last_packet && last_packet->marker);
  EncodedVideoImage& image = frame->image;
  image.frame_type = first_packet->frame_type;
  frame->codec_type = first_packet->codec;
  image.complete = true;
  frame->payload_type = first_packet->payload_type;
  image.timestamp = first_packet->timestamp;
  image.ntp_time_ms = first_packet->ntp_time_ms;
  image.playout_delay_min_ms = first_packet->video_header.playout_delay_min_ms;
  image.playout_delay_max_ms = first_packet->video_header.playout_delay_max_ms;

  image.capacity = frame_size + (frame->codec_type == kVideoCodecH264 ? FrameObject::kH264BufferPadding : 0);
  // The trailing parentheses zero the buffer, so the extra H.264 bytes beyond image.length read as
  // zero.
  image.buffer.reset(new uint8_t[image.capacity]());
  image.length = frame_size;

  image.encoded_width = first_packet->width;
  image.encoded_height = first_packet->height;
  if (frame->codec_type == kVideoCodecH264) {
    // Key exactly when some packet of the frame carries an IDR slice: a
    // first packet with only SPS and PPS says key whatever follows. The
    // size comes from the first packet that has one (a delimiter before
    // the SPS has none).
    image.frame_type = VideoFrameType::kDelta;
    const size_t count = static_cast<uint16_t>(frame->last_seq_num() - frame->first_seq_num()) + size_t{1};
    uint16_t seq_num = frame->first_seq_num();
    for (size_t i = 0; i < count; ++i, ++seq_num) {
      const ReceivedVideoPacket* packet = GetPacketLocked(seq_num);
      // Padding numbers inside the frame hold no packet to inspect.
      if (!packet) continue;
      if (ListsIdr(*packet)) image.frame_type = VideoFrameType::kKey;
      if (image.encoded_width == 0 && packet->width > 0) {
        image.encoded_width = packet->width;
        image.encoded_height = packet->height;
      }
    }
  }

  // The outcome is stored rather than acted on here; Deliver drops the frame when the copy failed.
  frame->has_bitstream_ =
      GetBitstreamLocked(frame->first_seq_num(), frame->last_seq_num(), image.buffer.get());
  image.rotation = last_packet->video_header.rotation;
  frame->rotation_set = true;
  image.content_type = last_packet->video_header.content_type;
}

// Doubles the ring and returns true, or at the maximum size discards everything held and returns
// false. Slot indexes and references taken before the call are stale afterwards.
bool PacketBuffer::ExpandBufferSize() {
  if (size_ == max_size_) {
    RTC_LOG(LS_WARNING) << "PacketBuffer is already at max size (" << max_size_
                        << "), failed to increase size. Clearing PacketBuffer.";
    ClearLocked();
    return false;
  }
  const size_t new_size = std::min(max_size_, 2 * size_);
  std::vector<ReceivedVideoPacket> new_data_buffer(new_size);
  std::vector<SequenceSlot> new_sequence_buffer(new_size);
  for (size_t i = 0; i < size_; ++i) {
    // Padding marks move too: a frame may span them.
    if (!sequence_buffer_[i].used && !sequence_buffer_[i].padding) continue;
    // Moved entries can't collide: the new size is a multiple of the old one, so numbers with
    // different old slots also get different new ones. Going from 4 to 8, number 5 moves from slot
    // 1 to slot 5, while 10 stays in slot 2.
    const size_t index = sequence_buffer_[i].seq_num % new_size;
    new_sequence_buffer[index] = sequence_buffer_[i];
    new_data_buffer[index] = std::move(data_buffer_[i]);
  }
  size_ = new_size;
  sequence_buffer_ = std::move(new_sequence_buffer);
  data_buffer_ = std::move(new_data_buffer);
  RTC_LOG(LS_VERBOSE) << "PacketBuffer size expanded to " << new_size;
  return true;
}

// Returns to the state before the first packet, except that the ring keeps its size and the slots
// keep their old records.
void PacketBuffer::ClearLocked() {
  for (size_t i = 0; i < size_; ++i) FreeSlot(i);
  first_packet_received_ = false;
  is_cleared_to_first_seq_num_ = false;
  last_received_packet_ms_.reset();
  last_received_keyframe_packet_ms_.reset();
  newest_inserted_seq_num_.reset();
  missing_packets_.clear();
}

// Releases the payload but leaves the number, timestamp, flags and arrival time, which
// LateForItsFrame, BeginsFrame and NewestArrivalTime still read.
void PacketBuffer::FreeSlot(size_t index) {
  // Assigning a new vector gives the memory back, whereas clear() would keep the capacity.
  data_buffer_[index].data = std::vector<uint8_t>();
  sequence_buffer_[index].used = false;
}

// Tracks gaps in the numbers. If the newest is 10 and 14 arrives, then 11, 12 and 13 become
// missing and 14 the newest; when 12 arrives later it is erased again.
void PacketBuffer::UpdateMissingPackets(uint16_t seq_num) {
  if (!newest_inserted_seq_num_) newest_inserted_seq_num_ = seq_num;
  uint16_t newest = *newest_inserted_seq_num_;
  if (IsNewerSequenceNumber(seq_num, newest)) {
    const uint16_t old_seq_num = seq_num - kMaxMissingPacketsAge;
    missing_packets_.erase(missing_packets_.begin(), missing_packets_.lower_bound(old_seq_num));
    // Limits the work after a large jump. From 10 to 2000, old_seq_num is 1000, so insertion
    // starts at 1001 rather than 11.
    if (IsNewerSequenceNumber(old_seq_num, newest)) newest = old_seq_num;
    ++newest;
    while (IsNewerSequenceNumber(seq_num, newest)) {
      missing_packets_.insert(newest);
      RTC_LOG(LS_VERBOSE) << "UpdateMissingPackets " << " seq_num " << newest
                          << " inserted into missing_packets, " << " cur_seq_num " << seq_num;
      ++newest;
    }
    newest_inserted_seq_num_ = newest;
  } else {
    missing_packets_.erase(seq_num);
    RTC_LOG(LS_VERBOSE) << "UpdateMissingPackets " << " seq_num " << seq_num
                        << " purged from missing_packets";
  }
}

// Decides whether a frame starts at this packet, which the caller must already know to be held.
// For H.264 the fragment and delimiter tests come first, then the nearest known earlier packet,
// and the packet's own flag is the last resort.
bool PacketBuffer::BeginsFrame(uint16_t seq_num) const {
  const size_t index = seq_num % size_;
  const SequenceSlot& slot = sequence_buffer_[index];
  const ReceivedVideoPacket& packet = data_buffer_[index];
  if (packet.codec != kVideoCodecH264) return slot.frame_begin;
  // A later piece of a fragmented unit begins nothing, whatever came before
  // it: a frame from it would lack the start of its unit.
  if (packet.video_header.h264.packetization_type == kH264FuA &&
      !packet.video_header.is_first_packet_in_frame) {
    return false;
  }
  // A delimiter is the first unit of its access unit wherever it comes.
  if (packet.video_header.h264.nalus_length > 0 &&
      packet.video_header.h264.nalus[0].type == kNaluTypeAud) {
    return true;
  }
  // H.264 allows parameter sets between the slices of one picture, and an
  // access unit may open with a unit that sets no frame begin (SEI): the
  // nearest earlier packet that is known decides. Padding between says
  // nothing; a lost packet between leaves only the inside case certain.
  const uint32_t timestamp = packet.timestamp;
  bool gap = false;
  for (uint16_t back = 1; back < size_; ++back) {
    const uint16_t earlier = static_cast<uint16_t>(seq_num - back);
    const size_t earlier_index = earlier % size_;
    const SequenceSlot& before = sequence_buffer_[earlier_index];
    if (before.seq_num == earlier && before.padding) continue;
    // A freed slot keeps its record; it tells only when its frame was made.
    if (before.seq_num != earlier || (!before.used && !before.frame_created)) {
      gap = true;
      continue;
    }
    // An earlier packet with the same timestamp and no marker belongs to the same picture, which
    // holds even across a gap.
    const bool same_unit = !before.frame_end && data_buffer_[earlier_index].timestamp == timestamp;
    if (same_unit) return false;
    // With 20 ending a frame, 21 directly after it must begin one. If 21 is lost, 22 could be the
    // second packet of its frame, so its own flag decides.
    if (!gap) return true;
    break;
  }
  return slot.frame_begin;
}

// True when the packet is held, not yet part of a frame, and either begins a frame or continues an
// unbroken run from a frame's beginning.
bool PacketBuffer::PotentialNewFrame(uint16_t seq_num) const {
  const size_t index = seq_num % size_;
  const SequenceSlot& slot = sequence_buffer_[index];
  if (!slot.used || slot.seq_num != seq_num || slot.frame_created) return false;
  if (BeginsFrame(seq_num)) return true;
  const uint16_t prev_seq_num = PreviousHeld(seq_num);
  const SequenceSlot& prev = sequence_buffer_[prev_seq_num % size_];
  return prev.used && !prev.frame_created && prev.seq_num == prev_seq_num && prev.continuous;
}

bool PacketBuffer::IsPaddingLocked(uint16_t seq_num) const {
  const SequenceSlot& slot = sequence_buffer_[seq_num % size_];
  // The number is compared because the mark may be left from an earlier lap of the ring.
  return slot.padding && slot.seq_num == seq_num;
}

// Steps back over padding to the nearest number that is not padding. That number may itself be
// missing, so callers check its slot.
uint16_t PacketBuffer::PreviousHeld(uint16_t seq_num) const {
  // A sender may put FEC packets (which arrive here as padding) between
  // the packets of a frame.
  uint16_t prev = static_cast<uint16_t>(seq_num - 1);
  // The bound ends the walk even if the whole ring is padding.
  for (size_t i = 1; i < size_ && IsPaddingLocked(prev); ++i) --prev;
  return prev;
}

// Spreads continuity forward from seq_num until a packet doesn't connect. With 10 and 12 held, 12
// ending the frame, the arrival of 11 makes 11 and then 12 continuous and yields frame 10 to 12.
// The scan goes on, so one packet can release several frames.
std::vector<std::unique_ptr<FrameObject>> PacketBuffer::FindFrames(uint16_t seq_num) {
  std::vector<std::unique_ptr<FrameObject>> found_frames;
  for (size_t i = 0; i < size_; ++i, ++seq_num) {
    if (IsPaddingLocked(seq_num)) continue;
    if (!PotentialNewFrame(seq_num)) break;
    const size_t index = seq_num % size_;
    sequence_buffer_[index].continuous = true;
    if (sequence_buffer_[index].frame_end) found_frames.push_back(AssembleFrameEndingAt(seq_num));
  }
  return found_frames;
}

// Walks back from the packet that ends the frame to its beginning, adding up sizes and marking
// each packet as used in a frame so that no later scan picks it up again.
std::unique_ptr<FrameObject> PacketBuffer::AssembleFrameEndingAt(uint16_t last_seq_num) {
  size_t frame_size = 0;
  int max_nack_count = -1;
  uint16_t start_seq_num = last_seq_num;
  size_t index = last_seq_num % size_;
  const uint32_t frame_timestamp = data_buffer_[index].timestamp;
  // Up to size_ slots: a frame may fill the whole ring and still be whole.
  for (size_t walked = 1;;) {
    frame_size += data_buffer_[index].size();
    max_nack_count = std::max(max_nack_count, data_buffer_[index].times_nacked);
    sequence_buffer_[index].frame_created = true;
    if (BeginsFrame(start_seq_num)) break;
    const uint16_t prev = PreviousHeld(start_seq_num);
    // Skipped padding counts as well, because the frame's range includes it: going from 12 over
    // padding 11 to 10 raises the count from 1 to 3.
    walked += static_cast<uint16_t>(start_seq_num - prev);
    if (walked > size_) break;
    index = prev % size_;
    // A missing packet or another timestamp ends the walk, and the frame then starts at the last
    // packet accepted.
    if (!sequence_buffer_[index].used || sequence_buffer_[index].seq_num != prev ||
        data_buffer_[index].timestamp != frame_timestamp) {
      break;
    }
    start_seq_num = prev;
  }
  // Drops every missing number up to the frame's end, including those before its start, since a
  // newer frame is now complete.
  EraseMissingUpTo(last_seq_num);

  std::unique_ptr<FrameObject> frame(new FrameObject(rtc::scoped_refptr<PacketBuffer>(this),
                                                     start_seq_num, last_seq_num, max_nack_count,
                                                     clock_->TimeInMilliseconds()));
  frame->newest_arrival_time_ms = NewestArrivalTime();
  FillFrameLocked(frame.get(), frame_size);

  const ReceivedVideoPacket* first_packet = GetPacketLocked(start_seq_num);
  if (first_packet) {
    const int temporal_id = first_packet->video_header.h264.temporal_id;
    // The counters cover temporal layers 0 to 3, and any other value must not be used as an index.
    if (temporal_id >= 0 && temporal_id <= 3) ++found_frames_[temporal_id];
  }
  RTC_LOG(LS_VERBOSE) << "frame[" << start_seq_num << ", " << last_seq_num << "]" << " fsz "
                      << frame_size << " max_nack_count " << max_nack_count << " found_frames "
                      << found_frames_[0] << " " << found_frames_[1] << " " << found_frames_[2]
                      << " " << found_frames_[3];
  return frame;
}

// The result may come from outside the frame: if its packets arrived at 100 and 105 and one of the
// next frame at 120, it is 120.
int64_t PacketBuffer::NewestArrivalTime() const {
  // Every record counts, used or not: a slot keeps its last packet's record.
  int64_t newest = data_buffer_[0].arrival_time_ms;
  for (size_t i = 1; i < size_; ++i) newest = std::max(newest, data_buffer_[i].arrival_time_ms);
  return newest;
}

// Inclusive: upper_bound points past seq_num, so seq_num itself is erased too.
void PacketBuffer::EraseMissingUpTo(uint16_t seq_num) {
  missing_packets_.erase(missing_packets_.begin(),
                         missing_packets_.upper_bound(seq_num));
}

// Hands over ownership of each frame in the order found. The caller must not hold mutex_, because
// the callback, or ReturnFrame for a released frame, may need it.
void PacketBuffer::Deliver(std::vector<std::unique_ptr<FrameObject>> frames) {
  for (std::unique_ptr<FrameObject>& frame : frames) {
    if (!frame->has_bitstream()) {
      RTC_LOG(LS_WARNING) << "PacketBuffer dropping frame [" << frame->first_seq_num() << ", "
                          << frame->last_seq_num() << "]: its packets could not be copied";
      continue;  // Destroyed here, outside the lock: its packets are freed.
    }
    received_frame_callback_->OnFrameAssembled(std::move(frame));
  }
}

}  // namespace webrtc
