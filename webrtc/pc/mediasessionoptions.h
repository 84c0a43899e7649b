#ifndef WEBRTC_PC_MEDIASESSIONOPTIONS_H_
#define WEBRTC_PC_MEDIASESSIONOPTIONS_H_

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/cryptooptions.h"
#include "webrtc/api/mediatypes.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/p2p/base/transportdescriptionfactory.h"

namespace cricket {

enum DataChannelKind {
  DCT_NONE = 0,
  DCT_RTP = 1,
  DCT_SCTP = 2,
};

struct SendStreamOptions {
  MediaType media_type = MEDIA_TYPE_AUDIO;
  std::string track_id;
  std::string stream_label;
  int simulcast_layers = 1;
};

// The options of one offer or answer.
struct MediaSessionOptions {
  // Bits per second of an RTP data content.
  static constexpr int kDataMaxBandwidth = 30720;

  // Appends a send stream with one simulcast layer.
  void AddSendStream(MediaType type, const std::string& track_id,
                     const std::string& stream_label);
  // Appends a send stream; a data stream makes the data channel kind RTP
  // when none is set yet.
  void AddSendStreamWithLayers(MediaType type, const std::string& track_id,
                               const std::string& stream_label,
                               int num_sim_layers);
  bool HasSendMediaStream(MediaType type) const;

  bool has_audio() const {
    return receive_audio || HasSendMediaStream(MEDIA_TYPE_AUDIO);
  }
  bool has_video() const {
    return receive_video || HasSendMediaStream(MEDIA_TYPE_VIDEO);
  }
  bool has_data() const { return data_channel_kind != DCT_NONE; }

  bool receive_audio = true;
  bool receive_video = false;
  DataChannelKind data_channel_kind = DCT_NONE;
  bool multistream = false;
  // False removes the comfort-noise codecs from audio.
  bool voice_activity_detection = true;
  bool rtcp_mux = true;
  bool bundle = false;
  int video_bandwidth_bps = -1;  // -1: automatic
  int data_bandwidth_bps = kDataMaxBandwidth;
  bool ice_renomination = false;
  std::map<std::string, TransportOptions> transport_options;
  std::string rtcp_cname = "DefaultRtcpCname";
  CryptoOptions crypto_options;
  std::vector<SendStreamOptions> send_streams;
};

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONOPTIONS_H_
