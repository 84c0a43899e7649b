#ifndef WEBRTC_PC_RTPRECEIVER_H_
#define WEBRTC_PC_RTPRECEIVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
class BaseChannel;
class VideoChannel;
class VoiceChannel;
}  // namespace cricket

namespace webrtc {

// The operations of a receiver that only the peer connection uses.
class RtpReceiverInternal : public RtpReceiverInterface {
 public:
  // For ever; the peer connection stops a receiver before its channel goes.
  virtual void Stop() = 0;
  virtual uint32_t ssrc() const = 0;

 protected:
  ~RtpReceiverInternal() override = default;
};

// What both receivers share: id, SSRC, channel, the stopped flag and the
// first-packet report. |ChannelT| is the voice or the video channel.
template <class ChannelT>
class RtpReceiverBase : public RtpReceiverInternal,
                        public sigslot::has_slots<> {
 public:
  std::string id() const override { return id_; }
  uint32_t ssrc() const override { return ssrc_; }
  RtpParameters GetParameters() const override;
  bool SetParameters(const RtpParameters& parameters) override;

 protected:
  RtpReceiverBase(const std::string& id, uint32_t ssrc, ChannelT* channel);
  // Forgets the SSRC's first packet on the channel.
  ~RtpReceiverBase() override;

  // Stores the observer; none makes the next packet count as a first packet
  // again. A late observer hears of a first packet received before.
  void StoreObserver(RtpReceiverEventObserver* observer);
  void ConnectFirstPacketReceived();
  void DisconnectFirstPacketReceived();

  const std::string id_;
  const uint32_t ssrc_;
  ChannelT* channel_;
  bool stopped_ = false;
  RtpReceiverEventObserver* observer_ = nullptr;

 private:
  void OnFirstPacketReceived(cricket::BaseChannel* channel, uint32_t ssrc);

  bool received_first_packet_ = false;
};

// Exposes one remote audio SSRC as a remote audio track, and turns the
// track's enabled state and its source's volume into the channel's playout
// volume of the SSRC. Signalling thread.
class AudioRtpReceiver : public ChangeObserver,
                         public AudioSourceInterface::AudioObserver,
                         public RtpReceiverBase<cricket::VoiceChannel> {
 public:
  AudioRtpReceiver(const std::string& track_id, uint32_t ssrc,
                   cricket::VoiceChannel* channel);

  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_.get();
  }
  rtc::scoped_refptr<AudioTrackInterface> audio_track() const { return track_; }
  cricket::MediaType media_type() const override {
    return cricket::MEDIA_TYPE_AUDIO;
  }
  void SetObserver(RtpReceiverEventObserver* observer) override {
    StoreObserver(observer);
  }
  // Empty without a channel.
  std::vector<RtpSource> GetSources() const override;

  // Sets the volume to 0 once.
  void Stop() override;
  // The volume is not applied to the new channel.
  void SetChannel(cricket::VoiceChannel* channel);

  // The track changed.
  void OnChanged() override;
  // A volume was set on the track's source.
  void OnSetVolume(double volume) override;

 protected:
  ~AudioRtpReceiver() override;

 private:
  void Reconfigure();

  const rtc::scoped_refptr<AudioTrackInterface> track_;
  bool cached_track_enabled_;
  double cached_volume_ = 1.0;
};

// Exposes one remote video SSRC as a remote video track: its broadcaster is
// the channel's render sink of the SSRC and fans the frames out to the
// track's sinks. Reports first packets and an SRTP authentication failure
// of the SSRC. Signalling thread.
class VideoRtpReceiver : public RtpReceiverBase<cricket::VideoChannel> {
 public:
  VideoRtpReceiver(const std::string& track_id, rtc::Thread* worker_thread,
                   uint32_t ssrc, cricket::VideoChannel* channel);

  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_.get();
  }
  rtc::scoped_refptr<VideoTrackInterface> video_track() const { return track_; }
  cricket::MediaType media_type() const override {
    return cricket::MEDIA_TYPE_VIDEO;
  }
  void SetObserver(RtpReceiverEventObserver* observer) override;
  // Video has no source records.
  std::vector<RtpSource> GetSources() const override { return {}; }

  // Ends the track's source and removes the render sink.
  void Stop() override;
  // Moves the render sink from the old channel to the new one.
  void SetChannel(cricket::VideoChannel* channel);

 protected:
  ~VideoRtpReceiver() override;

 private:
  void ConnectChannel();
  void OnSrtpAuthenticationCheckFailed(cricket::BaseChannel* channel,
                                       uint32_t ssrc);

  // Declared before the source and track, so that it outlives them.
  rtc::VideoBroadcaster broadcaster_;
  const rtc::scoped_refptr<VideoTrackSource> source_;
  const rtc::scoped_refptr<VideoTrackInterface> track_;
  bool srtp_authentication_failed_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTPRECEIVER_H_
