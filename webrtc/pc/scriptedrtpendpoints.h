/*
 * Stands in for RTP senders and receivers in tests, answering from values given at construction
 * and carrying no media. Create hands out either class through its interface as a
 * reference-counted object. What can change afterwards differs: a sender's track can be replaced
 * through SetTrack, while a receiver keeps its track and builds its encodings once, in its
 * constructor. Both refuse SetParameters and ignore the observer they are given.
 */
#ifndef WEBRTC_PC_SCRIPTEDRTPENDPOINTS_H_
#define WEBRTC_PC_SCRIPTEDRTPENDPOINTS_H_

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

// A sender of tests: the track, SSRC and kind it was made with.
class ScriptedRtpSender : public RtpSenderInterface {
 public:
  static rtc::scoped_refptr<RtpSenderInterface> Create(
      cricket::MediaType type,
      rtc::scoped_refptr<MediaStreamTrackInterface> track, uint32_t ssrc) {
    // RefCountedObject supplies the AddRef and Release that the interface leaves abstract. The
    // count starts at zero, and the returned scoped_refptr takes the first reference.
    return new rtc::RefCountedObject<ScriptedRtpSender>(type, track, ssrc);
  }
  ScriptedRtpSender(cricket::MediaType type,
                    rtc::scoped_refptr<MediaStreamTrackInterface> track,
                    uint32_t ssrc)
      : type_(type), track_(track), ssrc_(ssrc) {}

  bool SetTrack(MediaStreamTrackInterface* track) override {
    // The assignment takes a reference to the new track and drops the one to the old. Null is
    // accepted and leaves the sender without a track.
    track_ = track;
    return true;
  }
  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_;
  }
  uint32_t ssrc() const override { return ssrc_; }
  cricket::MediaType media_type() const override { return type_; }
  // Follows the current track, so the id changes with SetTrack; the check keeps a null track from
  // being dereferenced.
  std::string id() const override { return track_ ? track_->id() : ""; }
  std::vector<std::string> stream_ids() const override { return {"stream"}; }
  // Default parameters: ssrc_ is not copied into them, so ssrc() is the place to read it.
  RtpParameters GetParameters() const override { return RtpParameters(); }
  bool SetParameters(const RtpParameters&) override { return false; }
  rtc::scoped_refptr<DtmfSenderInterface> GetDtmfSender() const override {
    return nullptr;
  }
  void SetObserver(RtpSenderEventObserver*) override {}

 private:
  const cricket::MediaType type_;
  rtc::scoped_refptr<MediaStreamTrackInterface> track_;
  const uint32_t ssrc_;
};

// A receiver of tests: one encoding per given SSRC, none meaning an
// encoding without SSRC (a stream no description announced).
class ScriptedRtpReceiver : public RtpReceiverInterface {
 public:
  static rtc::scoped_refptr<RtpReceiverInterface> Create(
      cricket::MediaType type,
      rtc::scoped_refptr<MediaStreamTrackInterface> track,
      const std::vector<std::optional<uint32_t>>& ssrcs) {
    return new rtc::RefCountedObject<ScriptedRtpReceiver>(type, track, ssrcs);
  }
  ScriptedRtpReceiver(cricket::MediaType type,
                      rtc::scoped_refptr<MediaStreamTrackInterface> track,
                      const std::vector<std::optional<uint32_t>>& ssrcs)
      : type_(type), track_(track) {
    // Encodings keep the order of ssrcs, duplicates included: {1111, nullopt} gives two encodings,
    // the second without an SSRC.
    for (const std::optional<uint32_t>& ssrc : ssrcs) {
      RtpEncodingParameters encoding;
      encoding.ssrc = ssrc;
      parameters_.encodings.push_back(encoding);
    }
  }

  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_;
  }
  cricket::MediaType media_type() const override { return type_; }
  std::string id() const override { return track_ ? track_->id() : ""; }
  RtpParameters GetParameters() const override { return parameters_; }
  bool SetParameters(const RtpParameters&) override { return false; }
  void SetObserver(RtpReceiverEventObserver*) override {}
  std::vector<RtpSource> GetSources() const override { return {}; }

 private:
  const cricket::MediaType type_;
  const rtc::scoped_refptr<MediaStreamTrackInterface> track_;
  RtpParameters parameters_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_SCRIPTEDRTPENDPOINTS_H_
