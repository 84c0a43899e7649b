#ifndef WEBRTC_MODULES_VIDEO_CODING_FRAME_OBJECT_H_
#define WEBRTC_MODULES_VIDEO_CODING_FRAME_OBJECT_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class PacketBuffer;

// One complete encoded frame of a received stream, built by the packet
// buffer from a gap-free run of its packets. The reference finder fills the
// picture id and references, the frame buffer orders frames by them.
// Destroying the frame gives its packets back to the packet buffer. Moved
// between owners, never copied; one owner uses it at a time.
class FrameObject : public EncodedFrameRecord {
 public:
  static constexpr size_t kMaxFrameReferences = 5;
  // H.264 decoders may read a little past the end of the bitstream.
  static constexpr size_t kH264BufferPadding = 8;

  // Only the packet buffer builds frames: it makes the object and fills the
  // image from its packets.
  FrameObject(rtc::scoped_refptr<PacketBuffer> packet_buffer, uint16_t first_seq_num,
              uint16_t last_seq_num, int times_nacked, int64_t received_time_ms);
  ~FrameObject();
  FrameObject(const FrameObject&) = delete;
  FrameObject& operator=(const FrameObject&) = delete;

  // False when the packets could not be copied at construction: the frame
  // carries no bitstream and must not reach a decoder.
  bool has_bitstream() const { return has_bitstream_; }
  // Copies the payloads back to back into `destination` (frame size bytes);
  // false when the packet buffer no longer holds every packet.
  bool GetBitstream(uint8_t* destination) const;
  // A copy of the first packet's codec header; none when that packet is no
  // longer held.
  std::optional<RTPVideoHeaderH264> GetCodecHeader() const;

  uint32_t Timestamp() const { return image.timestamp; }
  int64_t ReceivedTime() const { return received_time_ms_; }
  int64_t RenderTime() const { return render_time_ms; }
  bool delayed_by_retransmission() const { return times_nacked_ > 0; }
  uint16_t first_seq_num() const { return first_seq_num_; }
  uint16_t last_seq_num() const { return last_seq_num_; }
  int times_nacked() const { return times_nacked_; }
  VideoFrameType frame_type() const { return image.frame_type; }
  size_t size() const { return image.length; }

  // Filled by the reference finder.
  uint16_t picture_id = 0;
  uint8_t spatial_layer = 0;
  int16_t tid = 0;
  size_t num_references = 0;
  uint16_t references[kMaxFrameReferences] = {};
  bool inter_layer_predicted = false;

 private:
  friend class PacketBuffer;

  const rtc::scoped_refptr<PacketBuffer> packet_buffer_;
  const uint16_t first_seq_num_;
  const uint16_t last_seq_num_;
  const int64_t received_time_ms_;
  const int times_nacked_;
  bool has_bitstream_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_FRAME_OBJECT_H_
