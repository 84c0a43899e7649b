#ifndef WEBRTC_PC_CHANNELMANAGERINTERFACE_H_
#define WEBRTC_PC_CHANNELMANAGERINTERFACE_H_

#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/codec.h"

namespace cricket {

// What the channel manager supports, as the description factory reads it:
// each call fills the caller's list, leaving it untouched when the engine
// it needs is missing.
class ChannelManagerInterface {
 public:
  virtual void GetSupportedAudioSendCodecs(
      std::vector<AudioCodec>* codecs) const = 0;
  virtual void GetSupportedAudioReceiveCodecs(
      std::vector<AudioCodec>* codecs) const = 0;
  virtual void GetSupportedAudioRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const = 0;
  virtual void GetSupportedVideoCodecs(
      std::vector<VideoCodec>* codecs) const = 0;
  virtual void GetSupportedVideoRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const = 0;
  virtual void GetSupportedDataCodecs(std::vector<DataCodec>* codecs) const = 0;

 protected:
  virtual ~ChannelManagerInterface() = default;
};

}  // namespace cricket

#endif  // WEBRTC_PC_CHANNELMANAGERINTERFACE_H_
