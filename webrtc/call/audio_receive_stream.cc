/*
 * Renders a receive stream's configuration as one line of text for diagnostics. The sync group
 * appears only when it is set, and the decoder map and decoder factory are left out, so differing
 * configurations can print alike.
 */
#include "webrtc/call/audio_receive_stream.h"

#include <sstream>

namespace webrtc {

std::string AudioReceiveStream::Config::ToString() const {
  std::ostringstream ss;
  ss << "{rtp: {remote_ssrc: " << rtp.remote_ssrc << ", local_ssrc: " << rtp.local_ssrc
     << ", transport_cc: " << (rtp.transport_cc ? "on" : "off") << ", nack: " << rtp.nack.ToString()
     << ", extensions: [";
  for (size_t i = 0; i < rtp.extensions.size(); ++i) {
    if (i > 0) ss << ", ";
    ss << rtp.extensions[i].ToString();
  }
  ss << "]}, rtcp_send_transport: " << (rtcp_send_transport ? "(Transport)" : "null")
     << ", voe_channel_id: " << voe_channel_id;
  if (!sync_group.empty()) ss << ", sync_group: " << sync_group;
  ss << "}";
  return ss.str();
}

}  // namespace webrtc
