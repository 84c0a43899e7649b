#ifndef WEBRTC_MEDIA_BASE_MEDIAPARAMETERS_H_
#define WEBRTC_MEDIA_BASE_MEDIAPARAMETERS_H_

#include <sstream>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/codec.h"

namespace cricket {

// "[a, b]" of the elements' text forms.
template <class T>
std::string VectorToString(const std::vector<T>& list) {
  std::ostringstream os;
  os << "[";
  for (size_t i = 0; i < list.size(); ++i) os << (i ? ", " : "") << list[i].ToString();
  os << "]";
  return os.str();
}

struct RtcpParameters {
  bool reduced_size = false;
};

// What a channel hands its media channel for receiving.
template <class Codec>
struct MediaRecvParameters {
  // "{codecs: [...], extensions: [...]}".
  virtual std::string ToString() const {
    return "{codecs: " + VectorToString(codecs) +
           ", extensions: " + VectorToString(extensions) + "}";
  }
  virtual ~MediaRecvParameters() = default;

  std::vector<Codec> codecs;
  std::vector<webrtc::RtpExtension> extensions;
  RtcpParameters rtcp;
};

// What a channel hands its media channel for sending.
template <class Codec>
struct MediaSendParameters : MediaRecvParameters<Codec> {
  int max_bandwidth_bps = -1;  // -1: no limit

 protected:
  std::string CodecsExtensionsAndBandwidth() const {
    return "{codecs: " + VectorToString(this->codecs) +
           ", extensions: " + VectorToString(this->extensions) +
           ", max_bandwidth_bps: " + std::to_string(max_bandwidth_bps);
  }
};

struct AudioSendParameters : MediaSendParameters<AudioCodec> {
  std::string ToString() const override {
    return CodecsExtensionsAndBandwidth() + ", options: " + options.ToString() +
           "}";
  }
  AudioOptions options;
};

struct VideoSendParameters : MediaSendParameters<VideoCodec> {
  // The separator after the bandwidth stays, as readers of older logs
  // expect.
  std::string ToString() const override {
    return CodecsExtensionsAndBandwidth() + ", }";
  }
  bool conference_mode = false;
};

struct DataSendParameters : MediaSendParameters<DataCodec> {
  // Data sends no header extensions: they are held but not printed.
  std::string ToString() const override {
    return "{codecs: " + VectorToString(codecs) +
           ", max_bandwidth_bps: " + std::to_string(max_bandwidth_bps) + "}";
  }
};

using AudioRecvParameters = MediaRecvParameters<AudioCodec>;
using VideoRecvParameters = MediaRecvParameters<VideoCodec>;
using DataRecvParameters = MediaRecvParameters<DataCodec>;

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_MEDIAPARAMETERS_H_
