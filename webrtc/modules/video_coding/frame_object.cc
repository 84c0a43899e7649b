/*
 * Ties an assembled frame to its packets in the packet buffer: the frame keeps only their sequence
 * number range and asks the buffer for their contents.
 */
#include "webrtc/modules/video_coding/frame_object.h"

#include <utility>

#include "webrtc/modules/video_coding/packet_buffer.h"

namespace webrtc {

FrameObject::FrameObject(rtc::scoped_refptr<PacketBuffer> packet_buffer, uint16_t first_seq_num,
                         uint16_t last_seq_num, int times_nacked, int64_t received_time_ms)
    : packet_buffer_(std::move(packet_buffer)),
      first_seq_num_(first_seq_num),
      last_seq_num_(last_seq_num),
      received_time_ms_(received_time_ms),
      times_nacked_(times_nacked) {}

FrameObject::~FrameObject() {
  // The frame's own reference keeps the packet buffer alive until this call has returned.
  packet_buffer_->ReturnFrame(first_seq_num_, last_seq_num_);
}

bool FrameObject::GetBitstream(uint8_t* destination) const {
  return packet_buffer_->GetBitstream(*this, destination);
}

std::optional<RTPVideoHeaderH264> FrameObject::GetCodecHeader() const {
  return packet_buffer_->GetCodecHeader(first_seq_num_);
}

}  // namespace webrtc
