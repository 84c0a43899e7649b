#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/app.h"

#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t App::kPacketType;

void App::SetData(const uint8_t* data, size_t length) {
  RTC_DCHECK_EQ(length % 4, 0u);
  // A larger block grows the capacity by at least half, so repeated small
  // growth does not copy each time.
  if (length > data_.capacity())
    data_.reserve(std::max(length, data_.capacity() + data_.capacity() / 2));
  data_.assign(data, data + length);
}

bool App::Create(uint8_t* packet, size_t* index, size_t max_length,
                 PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  CreateHeader(sub_type_, kPacketType, HeaderLength(), packet, index);
  ByteWriter<uint32_t>::WriteBigEndian(&packet[*index + 0], ssrc_);
  ByteWriter<uint32_t>::WriteBigEndian(&packet[*index + 4], name_);
  if (!data_.empty())
    memcpy(&packet[*index + 8], data_.data(), data_.size());
  *index += 8 + data_.size();
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
