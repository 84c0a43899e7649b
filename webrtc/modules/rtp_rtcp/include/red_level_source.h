#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RED_LEVEL_SOURCE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RED_LEVEL_SOURCE_H_

namespace webrtc {

// Where the audio RED sender reads how many older packets each RED packet
// carries: the audio dynamic control's current level (-1 without limit).
class RedLevelSource {
 public:
  virtual int GetRedLevel() const = 0;

 protected:
  virtual ~RedLevelSource() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RED_LEVEL_SOURCE_H_
