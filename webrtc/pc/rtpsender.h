#ifndef WEBRTC_PC_RTPSENDER_H_
#define WEBRTC_PC_RTPSENDER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/media/base/audiosource.h"
#include "webrtc/pc/dtmfsender.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {
class BaseChannel;
class VideoChannel;
class VoiceChannel;
}  // namespace cricket

namespace webrtc {

// The part of the legacy statistics collector that audio senders feed: the
// local audio track of each send SSRC.
class LocalAudioTrackStats {
 public:
  virtual void AddLocalAudioTrack(AudioTrackInterface* track,
                                  uint32_t ssrc) = 0;
  virtual void RemoveLocalAudioTrack(AudioTrackInterface* track,
                                     uint32_t ssrc) = 0;

 protected:
  virtual ~LocalAudioTrackStats() = default;
};

// The operations of a sender that only the peer connection uses.
class RtpSenderInternal : public RtpSenderInterface {
 public:
  // 0 clears the send state; nothing when stopped or unchanged.
  virtual void SetSsrc(uint32_t ssrc) = 0;
  virtual void set_stream_id(const std::string& stream_id) = 0;
  virtual std::string stream_id() const = 0;
  // For ever: later SetTrack fails and SetSsrc is ignored.
  virtual void Stop() = 0;

 protected:
  ~RtpSenderInternal() override = default;
};

// Passes a track's PCM on to the one media-engine sink that takes the
// sender's audio. The data comes from the thread that delivers the track's
// audio, the sink from the worker thread: both under one lock.
class AudioSendSinkAdapter : public AudioTrackSink,
                             public cricket::AudioSource {
 public:
  AudioSendSinkAdapter() = default;
  // Tells the current sink that its source closes.
  ~AudioSendSinkAdapter() override;

  void OnData(const void* audio_data, int bits_per_sample, int sample_rate,
              size_t number_of_channels, size_t number_of_frames) override;
  void SetSink(cricket::AudioSource::Sink* sink) override;

 private:
  rtc::CriticalSection lock_;
  cricket::AudioSource::Sink* sink_ RTC_GUARDED_BY(lock_) = nullptr;
};

// What both senders share: ids, SSRC, channel, the stopped flag and the
// first-packet report. |ChannelT| is the voice or the video channel.
template <class ChannelT>
class RtpSenderBase : public RtpSenderInternal, public sigslot::has_slots<> {
 public:
  uint32_t ssrc() const override { return ssrc_; }
  std::string id() const override { return id_; }
  std::vector<std::string> stream_ids() const override { return {stream_id_}; }
  RtpParameters GetParameters() const override;
  bool SetParameters(const RtpParameters& parameters) override;
  // A late observer hears of a first packet sent before; none makes the
  // next packet count as a first packet again.
  void SetObserver(RtpSenderEventObserver* observer) override;
  void set_stream_id(const std::string& stream_id) override {
    stream_id_ = stream_id;
  }
  std::string stream_id() const override { return stream_id_; }
  // Replaces the channel; the send state is not pushed to the new one.
  void SetChannel(ChannelT* channel);

 protected:
  RtpSenderBase(const std::string& id, const std::string& stream_id,
                ChannelT* channel);
  // Forgets the SSRC's first packet on the channel.
  ~RtpSenderBase() override;

  // False, with its error line, when stopped or |track| is of the other
  // kind.
  bool CanTakeTrack(const MediaStreamTrackInterface* track) const;
  void ConnectFirstPacketSent();
  // A stopped sender may outlive its connection (an observer holds it): it
  // lets go of the channel while the channel stands, first forgetting its
  // SSRC's first packet there, as its destruction would have.
  void LetGoOfChannel();

  const std::string id_;
  std::string stream_id_;
  ChannelT* channel_;
  uint32_t ssrc_ = 0;
  bool stopped_ = false;

 private:
  void OnFirstPacketSent(cricket::BaseChannel* channel, uint32_t ssrc);

  RtpSenderEventObserver* observer_ = nullptr;
  bool first_packet_sent_ = false;
};

// Ties a local audio track to a send SSRC of the voice channel, provides
// the DTMF sender's telephone events, registers (track, SSRC) with the
// statistics and writes the track's enabled state under "audio.bEnable".
// Signalling thread.
class AudioRtpSender : public DtmfProvider,
                       public ChangeObserver,
                       public RtpSenderBase<cricket::VoiceChannel> {
 public:
  AudioRtpSender(AudioTrackInterface* track, const std::string& stream_id,
                 cricket::VoiceChannel* channel, LocalAudioTrackStats* stats);
  // With a random stream id.
  AudioRtpSender(AudioTrackInterface* track, cricket::VoiceChannel* channel,
                 LocalAudioTrackStats* stats);
  // Without a track: random id and stream id.
  AudioRtpSender(cricket::VoiceChannel* channel, LocalAudioTrackStats* stats);

  bool SetTrack(MediaStreamTrackInterface* track) override;
  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_.get();
  }
  cricket::MediaType media_type() const override {
    return cricket::MEDIA_TYPE_AUDIO;
  }
  rtc::scoped_refptr<DtmfSenderInterface> GetDtmfSender() const override {
    return dtmf_sender_;
  }
  void SetSsrc(uint32_t ssrc) override;
  void Stop() override;

  // DtmfProvider.
  bool CanInsertDtmf() override;
  bool InsertDtmf(int code, int duration) override;
  sigslot::signal0<>* DestroyedSignal() override { return &destroyed_; }

  // The track changed.
  void OnChanged() override;

 protected:
  ~AudioRtpSender() override;

 private:
  AudioRtpSender(const std::string& id, AudioTrackInterface* track,
                 const std::string& stream_id, cricket::VoiceChannel* channel,
                 LocalAudioTrackStats* stats);

  bool can_send() const { return track_ && ssrc_ != 0; }
  void SetAudioSend();
  void ClearAudioSend();
  void CreateDtmfSender();

  sigslot::signal0<> destroyed_;
  LocalAudioTrackStats* const stats_;
  rtc::scoped_refptr<AudioTrackInterface> track_;
  rtc::scoped_refptr<DtmfSenderInterface> dtmf_sender_;
  bool cached_track_enabled_ = false;
  std::unique_ptr<AudioSendSinkAdapter> sink_adapter_;
};

// Ties a local video track to a send SSRC of the video channel. It hears
// of first packets only from a channel given with SetChannel. Signalling
// thread.
class VideoRtpSender : public ChangeObserver,
                       public RtpSenderBase<cricket::VideoChannel> {
 public:
  VideoRtpSender(VideoTrackInterface* track, const std::string& stream_id,
                 cricket::VideoChannel* channel);
  VideoRtpSender(VideoTrackInterface* track, cricket::VideoChannel* channel);
  explicit VideoRtpSender(cricket::VideoChannel* channel);

  bool SetTrack(MediaStreamTrackInterface* track) override;
  rtc::scoped_refptr<MediaStreamTrackInterface> track() const override {
    return track_.get();
  }
  cricket::MediaType media_type() const override {
    return cricket::MEDIA_TYPE_VIDEO;
  }
  // Null, with an error line.
  rtc::scoped_refptr<DtmfSenderInterface> GetDtmfSender() const override;
  void SetSsrc(uint32_t ssrc) override;
  void Stop() override;

  void OnChanged() override;

 protected:
  ~VideoRtpSender() override;

 private:
  VideoRtpSender(const std::string& id, VideoTrackInterface* track,
                 const std::string& stream_id, cricket::VideoChannel* channel);

  bool can_send() const { return track_ && ssrc_ != 0; }
  void SetVideoSend();
  void ClearVideoSend();

  rtc::scoped_refptr<VideoTrackInterface> track_;
  bool cached_track_enabled_ = false;
  VideoTrackInterface::ContentHint cached_track_content_hint_ =
      VideoTrackInterface::ContentHint::kNone;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTPSENDER_H_
