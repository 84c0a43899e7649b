/*
 * Supplies the defaults for the optional encoder settings and the non-virtual Encode, which wraps
 * a codec's EncodeImpl in a size check before and after. A codec overrides the settings it
 * supports; the defaults left in place ignore their input or report that nothing was enabled.
 */
#include "webrtc/api/audio_codecs/audio_encoder.h"

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

int AudioEncoder::RtpTimestampRateHz() const { return SampleRateHz(); }

// Off is already the state here, so SetFec(false) returns true and SetFec(true) returns false.
bool AudioEncoder::SetFec(bool enable) { return !enable; }

bool AudioEncoder::SetDtx(bool enable) { return !enable; }

bool AudioEncoder::GetDtx() const { return false; }

bool AudioEncoder::SetApplication(Application) { return false; }

void AudioEncoder::SetMaxPlaybackRate(int) {}

void AudioEncoder::SetTargetBitrate(int) {}

std::vector<std::unique_ptr<AudioEncoder>*> AudioEncoder::ReclaimContainedEncoders() {
  return {};
}

bool AudioEncoder::EnableAudioNetworkAdaptor(const std::string&, RtcEventLog*) { return false; }

void AudioEncoder::DisableAudioNetworkAdaptor() {}

void AudioEncoder::OnReceivedUplinkPacketLossFraction(float) {}

void AudioEncoder::OnReceivedUplinkRecoverablePacketLossFraction(float) {}

// Goes through the virtual call, so a codec that overrides only OnReceivedUplinkBandwidth also
// gets these updates.
void AudioEncoder::OnReceivedTargetAudioBitrate(int target_bps) {
  OnReceivedUplinkBandwidth(target_bps, std::nullopt);
}

void AudioEncoder::OnReceivedUplinkBandwidth(int, std::optional<int64_t>) {}

void AudioEncoder::OnReceivedRtt(int) {}

void AudioEncoder::OnReceivedOverhead(size_t) {}

void AudioEncoder::SetReceiverFrameLengthRange(int, int) {}

AudioEncodedInfo AudioEncoder::Encode(uint32_t rtp_timestamp, const int16_t* audio,
                                      size_t audio_samples, rtc::Buffer* encoded) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "AudioEncoder::Encode");
  // The texts name the checks as the callers know them.
  if (audio_samples != static_cast<size_t>(NumChannels() * SampleRateHz() / 100)) {
    // Two channels at 48000 Hz need 2 * 48000 / 100 = 960 samples, counted over all channels.
    RTC_FATAL() << "Check failed: audio.size() == static_cast<size_t>(NumChannels() * "
                   "SampleRateHz() / 100)";
  }
  // The buffer may already hold bytes, so only the growth is compared with the codec's report.
  const size_t old_size = encoded->size();
  AudioEncodedInfo info =
      EncodeImpl(rtp_timestamp, audio_samples > 0 ? audio : nullptr, audio_samples, encoded);
  if (encoded->size() - old_size != info.encoded_bytes) {
    RTC_FATAL() << "Check failed: encoded->size() - old_size == info.encoded_bytes";
  }
  return info;
}

}  // namespace webrtc
