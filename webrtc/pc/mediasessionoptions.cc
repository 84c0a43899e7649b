#include "webrtc/pc/mediasessionoptions.h"

#include <algorithm>

namespace cricket {

void MediaSessionOptions::AddSendStream(MediaType type,
                                        const std::string& track_id,
                                        const std::string& stream_label) {
  AddSendStreamWithLayers(type, track_id, stream_label, 1);
}

void MediaSessionOptions::AddSendStreamWithLayers(
    MediaType type, const std::string& track_id,
    const std::string& stream_label, int num_sim_layers) {
  send_streams.push_back(
      SendStreamOptions{type, track_id, stream_label, num_sim_layers});
  if (type == MEDIA_TYPE_DATA && data_channel_kind == DCT_NONE)
    data_channel_kind = DCT_RTP;
}

bool MediaSessionOptions::HasSendMediaStream(MediaType type) const {
  return std::any_of(
      send_streams.begin(), send_streams.end(),
      [type](const SendStreamOptions& s) { return s.media_type == type; });
}

}  // namespace cricket
