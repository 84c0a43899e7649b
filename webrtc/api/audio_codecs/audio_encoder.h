#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoded_info.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

class RtcEventLog;

// The interface of every audio encoder. Encode takes exactly 10 ms of
// interleaved samples and appends the encoded bytes to the caller's buffer;
// the other operations tune the encoder and default to "not supported".
class AudioEncoder {
 public:
  enum class Application { kSpeech = 0, kAudio = 1 };

  virtual ~AudioEncoder() = default;

  virtual int SampleRateHz() const = 0;
  virtual size_t NumChannels() const = 0;
  // The RTP timestamp rate; the sample rate unless the codec says otherwise.
  virtual int RtpTimestampRateHz() const;
  // 10 ms frames the next packet will hold.
  virtual size_t Num10MsFramesInNextPacket() const = 0;
  // The largest number of 10 ms frames a packet can hold.
  virtual size_t Max10MsFramesInAPacket() const = 0;
  // The bitrate the encoder aims at, in bps.
  virtual int GetTargetBitrate() const = 0;
  // Drops any buffered audio.
  virtual void Reset() = 0;
  // True when the setting took effect; the default accepts only "off".
  virtual bool SetFec(bool enable);
  virtual bool SetDtx(bool enable);
  virtual bool GetDtx() const;
  // False: the default encoder has no application setting.
  virtual bool SetApplication(Application application);
  virtual void SetMaxPlaybackRate(int frequency_hz);
  virtual void SetTargetBitrate(int target_bps);
  // The speech encoders this encoder wraps, which the caller may take back;
  // empty for a plain encoder.
  virtual std::vector<std::unique_ptr<AudioEncoder>*> ReclaimContainedEncoders();
  // True when the audio network adaptor is on after the call.
  virtual bool EnableAudioNetworkAdaptor(const std::string& config_string, RtcEventLog* event_log);
  virtual void DisableAudioNetworkAdaptor();
  virtual void OnReceivedUplinkPacketLossFraction(float uplink_packet_loss_fraction);
  virtual void OnReceivedUplinkRecoverablePacketLossFraction(
      float uplink_recoverable_packet_loss_fraction);
  // By default the same as OnReceivedUplinkBandwidth without a probing interval.
  virtual void OnReceivedTargetAudioBitrate(int target_bps);
  virtual void OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                         std::optional<int64_t> bwe_period_ms);
  virtual void OnReceivedRtt(int rtt_ms);
  virtual void OnReceivedOverhead(size_t overhead_bytes_per_packet);
  virtual void SetReceiverFrameLengthRange(int min_frame_length_ms, int max_frame_length_ms);

  // Encodes one 10 ms block of NumChannels() x SampleRateHz() / 100 samples,
  // appending to encoded. A block of another size, or an implementation that
  // appends a byte count other than the one it reports, is a fatal error.
  AudioEncodedInfo Encode(uint32_t rtp_timestamp, const int16_t* audio, size_t audio_samples,
                          rtc::Buffer* encoded);

 protected:
  // Appends the encoding of the block (audio is null when there are no
  // samples) and reports the byte count in encoded_bytes.
  virtual AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                      size_t audio_samples, rtc::Buffer* encoded) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_H_
