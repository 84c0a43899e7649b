#ifndef WEBRTC_MODULES_VIDEO_CODING_PACKET_BUFFER_H_
#define WEBRTC_MODULES_VIDEO_CODING_PACKET_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "webrtc/modules/video_coding/frame_object.h"
#include "webrtc/modules/video_coding/received_video_packet.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Receives each frame the packet buffer completes.
class FrameAssembledCallback {
 public:
  virtual void OnFrameAssembled(std::unique_ptr<FrameObject> frame) = 0;
  // A unit restored after the rest of its access unit already went out as
  // a frame (a late delimiter): it joins no frame and stands as padding.
  virtual void OnPacketOutsideFrames(uint16_t /*seq_num*/) {}

 protected:
  ~FrameAssembledCallback() = default;
};

// The received video packets of one stream in a ring of slots indexed by
// sequence number (slot = seq_num % size), and the frames found in them: a
// continuous run from a frame's first packet to its marker packet becomes a
// FrameObject, handed to the callback at once. The ring doubles on a
// collision up to its maximum; a collision at the maximum empties it.
//
// Invariants:
// 1. A used slot holds the packet whose seq_num % size is its index.
// 2. Every walk over a frame's packets goes by sequence number from its
//    first to its last packet, so a frame that fills the whole ring is
//    copied and returned like any other.
// 3. The callback runs with no lock held; the frame objects call back into
//    the buffer (codec header, bitstream, return of their packets).
//
// Shared: the receiver holds one reference and every live frame one.
class PacketBuffer : public rtc::RefCountInterface {
 public:
  // `start_size` and `max_size` are powers of two, start_size <= max_size.
  static rtc::scoped_refptr<PacketBuffer> Create(Clock* clock, size_t start_size,
                                                 size_t max_size,
                                                 FrameAssembledCallback* callback);
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;

  // Takes the packet and its payload; true when stored or a duplicate,
  // false when dropped (older than a clear, or no slot for it).
  bool InsertPacket(ReceivedVideoPacket packet);
  // Frees every packet up to and including `seq_num`; with `dump` also logs
  // the key-frame packets and a summary of the delta packets it passed.
  void ClearTo(uint16_t seq_num, bool dump);
  // A padding packet with this sequence number arrived (not stored).
  void PaddingReceived(uint16_t seq_num);
  std::optional<int64_t> LastReceivedPacketMs() const;
  std::optional<int64_t> LastReceivedKeyframePacketMs() const;

  // For frame objects: copies the frame's payloads back to back; false when
  // a packet of it is no longer held.
  bool GetBitstream(const FrameObject& frame, uint8_t* destination);
  // The codec header of the packet `seq_num`, when held.
  std::optional<RTPVideoHeaderH264> GetCodecHeader(uint16_t seq_num);
  // Frees the frame's packets that are still held.
  void ReturnFrame(uint16_t first_seq_num, uint16_t last_seq_num);

 protected:
  PacketBuffer(Clock* clock, size_t start_size, size_t max_size,
               FrameAssembledCallback* callback);
  ~PacketBuffer() override;

 private:
  struct SequenceSlot {
    uint16_t seq_num = 0;
    bool frame_begin = false;
    bool frame_end = false;
    bool used = false;
    bool continuous = false;
    bool frame_created = false;
    // An unused slot whose number arrived as padding (no payload).
    bool padding = false;
  };

  // Stores the packet in slot `index`; answers the frames it completes.
  std::vector<std::unique_ptr<FrameObject>> StoreLocked(size_t index, ReceivedVideoPacket packet)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // True for a packet whose successor of the same picture is already in a
  // frame: the frame was made without it.
  bool LateForItsFrame(const ReceivedVideoPacket& packet) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  const ReceivedVideoPacket* GetPacketLocked(uint16_t seq_num) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  bool GetBitstreamLocked(uint16_t first_seq_num, uint16_t last_seq_num, uint8_t* destination)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Fills a new frame's image from its packets (all held at this point).
  void FillFrameLocked(FrameObject* frame, size_t frame_size) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  bool ExpandBufferSize() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void ClearLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void FreeSlot(size_t index) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdateMissingPackets(uint16_t seq_num) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Whether the held packet `seq_num` is the first of its frame.
  bool BeginsFrame(uint16_t seq_num) const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  bool PotentialNewFrame(uint16_t seq_num) const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Whether `seq_num` arrived as padding (and no packet took its slot since).
  bool IsPaddingLocked(uint16_t seq_num) const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The number before `seq_num`, over any padding numbers.
  uint16_t PreviousHeld(uint16_t seq_num) const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  std::vector<std::unique_ptr<FrameObject>> FindFrames(uint16_t seq_num)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  std::unique_ptr<FrameObject> AssembleFrameEndingAt(uint16_t last_seq_num)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int64_t NewestArrivalTime() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void EraseMissingUpTo(uint16_t seq_num) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Hands on the frames that carry a bitstream, outside the lock.
  void Deliver(std::vector<std::unique_ptr<FrameObject>> frames) RTC_LOCKS_EXCLUDED(mutex_);

  // Constant after construction.
  Clock* const clock_;
  const size_t max_size_;
  FrameAssembledCallback* const received_frame_callback_;

  mutable rtc::Mutex mutex_;
  size_t size_ RTC_GUARDED_BY(mutex_);
  uint16_t first_seq_num_ RTC_GUARDED_BY(mutex_) = 0;
  bool first_packet_received_ RTC_GUARDED_BY(mutex_) = false;
  bool is_cleared_to_first_seq_num_ RTC_GUARDED_BY(mutex_) = false;
  // A slot that is no longer used keeps the rest of its last record (the
  // clearing dump and the arrival-time scan read it).
  std::vector<ReceivedVideoPacket> data_buffer_ RTC_GUARDED_BY(mutex_);
  std::vector<SequenceSlot> sequence_buffer_ RTC_GUARDED_BY(mutex_);
  std::optional<int64_t> last_received_packet_ms_ RTC_GUARDED_BY(mutex_);
  std::optional<int64_t> last_received_keyframe_packet_ms_ RTC_GUARDED_BY(mutex_);
  std::optional<uint16_t> newest_inserted_seq_num_ RTC_GUARDED_BY(mutex_);
  // Feeds only the verbose logs.
  std::set<uint16_t, OlderSequenceNumberFirst> missing_packets_ RTC_GUARDED_BY(mutex_);
  uint32_t found_frames_[4] RTC_GUARDED_BY(mutex_) = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_PACKET_BUFFER_H_
