/*
 * Runs the sending half of a voice channel: it starts and stops sending, prepares 10 ms audio
 * frames for the encoder, and passes encoded payloads to the RTP module and finished packets to a
 * registered transport. Audio enters either as a captured frame, encoded on the calling thread, or
 * as raw samples, which are remixed and posted to the encoder queue. Both paths meet in
 * EncodeFrameLocked() under encode_lock_, so one frame is encoded at a time.
 * encoder_queue_is_active_ gates both entries, and stopping clears it before draining the work in
 * progress. Where locks nest, encode_lock_ is taken before the encoder queue, state and volume
 * locks.
 */
#include <string.h>

#include <utility>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/channel.h"

namespace webrtc {
namespace voe {
namespace {

// One posted capture frame; runs the channel's encode step and frees the
// frame.
class EncodeFrameTask : public rtc::QueuedTask {
 public:
  EncodeFrameTask(Channel* channel, std::unique_ptr<AudioFrame> frame)
      : channel_(channel), frame_(std::move(frame)) {}
  bool Run() override {
    channel_->EncodeAudioFrameTask(std::move(frame_));
    // Returning true leaves the task to the queue to delete; the frame has already been moved out
    // and is freed when EncodeAudioFrameTask() returns.
    return true;
  }

 private:
  // Not owned. The channel has to outlive each posted task, which draining the queue with
  // FlushEncoderQueue() makes possible.
  Channel* const channel_;
  std::unique_ptr<AudioFrame> frame_;
};

}  // namespace

bool Channel::Sending() const {
  rtc::CritScope lock(&state_lock_);
  return state_.sending;
}

// Returns 0 at once when already sending, so repeated calls do not touch the RTP module again.
int32_t Channel::StartSend() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StartSend()");
  {
    rtc::CritScope lock(&state_lock_);
    if (state_.sending) return 0;
    state_.sending = true;
  }
  {
    // The gate is written under the lock that both encode entries hold when they read it.
    rtc::CritScope lock(&encoder_queue_lock_);
    encoder_queue_is_active_ = true;
  }
  // Continues the numbering saved by StopSend(): if 1200 was saved, the module is set back to
  // 1200. Zero counts as nothing saved, and the module keeps its own number.
  if (send_sequence_number_) rtp_rtcp_module_->SetSequenceNumber(send_sequence_number_);
  rtp_rtcp_module_->SetSendingMediaStatus(true);
  if (rtp_rtcp_module_->SetSendingStatus(true) != 0) {
    SetLastError(10026, kTraceError, "StartSend() RTP/RTCP failed to start sending");
    rtp_rtcp_module_->SetSendingMediaStatus(false);
    rtc::CritScope lock(&state_lock_);
    // Left true, this flag would make a later StartSend() return 0 at the early exit without
    // starting anything.
    state_.sending = false;
    return -1;
  }
  return 0;
}

// Closes the gate, then waits for both encode paths. It must not run on the encoder queue, because
// it would wait for a task queued behind itself, nor with encoder_queue_lock_ held.
void Channel::FlushEncoderQueue() {
  rtc::Event flushed(false, false);
  {
    rtc::CritScope lock(&encoder_queue_lock_);
    encoder_queue_is_active_ = false;
    // The queue runs tasks in order, so the marker fires after the encode tasks posted earlier.
    // Capturing the local event by reference works because this function does not return before
    // the event is set. With no queue there is nothing to drain, and the event is set directly.
    if (encoder_queue_) encoder_queue_->PostTask([&flushed] { flushed.Set(); });
    else flushed.Set();
  }
  // Waits with encoder_queue_lock_ released. EncodeCapturedFrame() takes that lock while holding
  // encode_lock_, so holding them here in the opposite order could deadlock.
  flushed.Wait(rtc::Event::kForever);
  // A captured frame being encoded on the capture thread finishes first; the
  // next one sees the queue inactive.
  rtc::CritScope encode(&encode_lock_);
}

// Does nothing unless the channel is sending, so a second call does not overwrite the saved
// sequence number.
void Channel::StopSend() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StopSend()");
  {
    rtc::CritScope lock(&state_lock_);
    if (!state_.sending) return;
    state_.sending = false;
  }
  // Every encode task queued before this point runs first; none after.
  FlushEncoderQueue();
  // Read after the flush, when the queued frames have been through the encoder, so that the saved
  // number takes in the packets they produced.
  send_sequence_number_ = rtp_rtcp_module_->SequenceNumber();
  if (rtp_rtcp_module_->SetSendingStatus(false) == -1) {
    SetLastError(10026, kTraceWarning, "StartSend() RTP/RTCP failed to stop sending");
  }
  rtp_rtcp_module_->SetSendingMediaStatus(false);
}

// Sets the gate and the cached codec together under one lock, so EncodePushedAudio() never sees
// the new gate with the old codec. Nothing is registered with the coding or RTP module here, and
// the call cannot fail.
int32_t Channel::EnableEncodingWithCodec(bool enable, const CodecInst& codec) {
  rtc::CritScope lock(&encoder_queue_lock_);
  encoder_queue_is_active_ = enable;
  cached_send_codec_ = codec;
  return 0;
}

void Channel::EncodeCapturedFrame(const AudioFrame& audio_frame) {
  // Encoded here, on the capture thread that processed it: no hand-over to
  // wake the encoder queue for, no frame to allocate.
  rtc::CritScope encode(&encode_lock_);
  {
    rtc::CritScope lock(&encoder_queue_lock_);
    if (!encoder_queue_is_active_ || !encoder_queue_) return;
  }
  // EncodeFrameLocked() changes its frame, and the input is const, so it works on a copy. The
  // member is reused for each captured frame, which is sound because encode_lock_ is held from the
  // copy to the end of encoding.
  captured_frame_.CopyFrom(audio_frame);
  captured_frame_.id_ = channel_id_;
  EncodeFrameLocked(&captured_frame_);
}

// Takes interleaved samples in the caller's format and queues them as a frame in a format the
// codec can use. Audio is dropped silently while the gate is closed, without a queue, or when no
// send codec is known.
void Channel::EncodePushedAudio(const int16_t* audio_data, int sample_rate,
                                size_t number_of_frames, size_t number_of_channels) {
  // Held through PostTask(), so the gate check and the post are one step. Otherwise
  // FlushEncoderQueue() could slip in between, and an encode task would land behind its marker.
  rtc::CritScope lock(&encoder_queue_lock_);
  if (!encoder_queue_is_active_ || !encoder_queue_) return;
  CodecInst codec;
  if (cached_send_codec_) {
    codec = *cached_send_codec_;
  } else {
    std::optional<CodecInst> send_codec = audio_coding_->SendCodec();
    if (!send_codec) return;
    codec = *send_codec;
  }
  std::unique_ptr<AudioFrame> frame(new AudioFrame());
  frame->id_ = channel_id_;
  // Takes the lower of input and codec values, so audio is reduced early but never upsampled or
  // upmixed here. For example, 48000 Hz stereo for a 16000 Hz mono codec becomes 16000 Hz mono,
  // while 8000 Hz mono stays as it is.
  frame->sample_rate_hz_ = std::min(sample_rate, codec.plfreq);
  frame->num_channels_ = std::min(number_of_channels, codec.channels);
  // Reads the target rate and channel count from the frame, so both have to be set first. The
  // resampler is a member shared between calls and is used here under encoder_queue_lock_.
  RemixAndResample(audio_data, number_of_frames, number_of_channels, sample_rate,
                   &input_resampler_, frame.get());
  encoder_queue_->PostTask(std::unique_ptr<rtc::QueuedTask>(new EncodeFrameTask(this, std::move(frame))));
}

void Channel::EncodeAudioFrameTask(std::unique_ptr<AudioFrame> audio_frame) {
  rtc::CritScope encode(&encode_lock_);
  EncodeFrameLocked(audio_frame.get());
}

// Requires encode_lock_, which guards the mute history and the send timestamp carried from frame
// to frame. The order matters: file audio is mixed in before muting, so mute covers it too, and
// the level is measured on what remains.
void Channel::EncodeFrameLocked(AudioFrame* audio_frame) {
  bool input_file_playing;
  {
    // The flag is copied out so that state_lock_ is not held during the file mixing; volume_lock_
    // is handled the same way below.
    rtc::CritScope lock(&state_lock_);
    input_file_playing = state_.input_file_playing;
  }
  if (input_file_playing) MixOrReplaceAudioWithFile(audio_frame);

  bool is_muted;
  {
    rtc::CritScope lock(&volume_lock_);
    is_muted = input_mute_;
  }
  if (KivGlobalConfig::GetMuteLocalAudioMode() != 2) {
    // Needs the mute state of both the previous and the current frame to recognise a transition,
    // so previous_frame_muted_ may be updated only further down.
    AudioFrameOps::FadeMute(audio_frame, previous_frame_muted_, is_muted);
  }
  if (is_muted != previous_frame_muted_) {
    RTC_LOG(LS_INFO) << "AudioFrame data, muted=" << is_muted;
  }
  if (include_audio_level_indication_ || include_audio_ranking_level_) {
    const size_t length = audio_frame->samples_per_channel_ * audio_frame->num_channels_;
    RTC_CHECK_LE(length, AudioFrame::kMaxDataSizeBytes);
    // A frame counts as silent only when the one before it was muted too. The first muted frame
    // can still carry audio that is fading out, so its samples are measured.
    if (is_muted && previous_frame_muted_) {
      rms_level_.AnalyzeMuted(length);
    } else {
      rms_level_.Analyze(audio_frame->data(), length);
    }
  }
  previous_frame_muted_ = is_muted;

  audio_frame->timestamp_ = send_timestamp_;
  if (audio_coding_->Add10MsData(*audio_frame) < 0) {
    RTC_LOG(LS_ERROR) << "ACM::Add10MsData() failed for channel " << channel_id_;
    return;
  }
  // Advances by samples per channel, not total samples: a 10 ms stereo frame at 48000 Hz holds 960
  // samples and adds 480. A frame the coding module rejects leaves the timestamp unchanged, so the
  // next frame reuses it. The unsigned value wraps around at 32 bits.
  send_timestamp_ += static_cast<uint32_t>(audio_frame->samples_per_channel_);
}

// Takes an encoded payload on to the RTP module. The level values are set before
// SendOutgoingData() so that they are in place for the packet built from this payload.
int32_t Channel::SendData(int frame_type, uint8_t payload_type, uint32_t timestamp,
                          int64_t capture_time_ms, const uint8_t* payload_data,
                          float speech_activity, size_t payload_size,
                          const RTPFragmentationHeader* fragmentation) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "Channel::SendData(frameType=%u, payloadType=%u, timeStamp=%u, payloadSize=%zu, "
             "fragmentation=%p)",
             frame_type, payload_type, timestamp, payload_size,
             static_cast<const void*>(fragmentation));
  if (include_audio_level_indication_) {
    rtp_rtcp_module_->SetAudioLevel(static_cast<uint8_t>(rms_level_.Average()));
  }
  if (include_audio_ranking_level_) {
    rtp_rtcp_module_->SetAudioRankingLevel(static_cast<uint8_t>(rms_level_.WeightedAverage()),
                                           speech_activity);
  }
  if (!rtp_rtcp_module_->SendOutgoingData(frame_type, static_cast<int8_t>(payload_type), timestamp,
                                          capture_time_ms, payload_data, payload_size,
                                          fragmentation, nullptr, nullptr)) {
    SetLastError(10026, kTraceWarning, "Channel::SendData() failed to send data to RTP/RTCP module");
    return -1;
  }
  return 0;
}

bool Channel::SendRtp(const uint8_t* data, size_t len, const PacketOptions& options) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::SendPacket(channel=%d, len=%zu)",
             channel_id_, len);
  // Held during the transport call, so DeRegisterExternalTransport() cannot return while a packet
  // is still being handed to the old transport.
  rtc::CritScope lock(&callback_lock_);
  if (!transport_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "Channel::SendPacket() failed to send RTP packet due to invalid transport object");
    return false;
  }
  if (!transport_->SendRtp(data, len, options)) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "Channel::SendPacket() RTP transmission using %s failed",
               external_transport_ ? "external transport" : "WebRtc sockets");
    return false;
  }
  return true;
}

bool Channel::SendRtcp(const uint8_t* data, size_t len) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::SendRtcp(len=%zu)", len);
  rtc::CritScope lock(&callback_lock_);
  if (!transport_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "Channel::SendRtcp() failed to send RTCP packet due to invalid transport object");
    return false;
  }
  // What the transport answered: the RTCP sender counts a refused packet as
  // not sent.
  return transport_->SendRtcp(data, len);
}

// The transport is not owned, and the caller keeps it alive until it is deregistered. A second
// registration is refused, leaving the first in place, so replacing a transport means
// deregistering first.
int32_t Channel::RegisterExternalTransport(Transport* transport) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::RegisterExternalTransport()");
  rtc::CritScope lock(&callback_lock_);
  if (external_transport_) {
    SetLastError(8088, kTraceError, "RegisterExternalTransport() external transport already enabled");
    return -1;
  }
  external_transport_ = true;
  transport_ = transport;
  return 0;
}

// Returns 0 even when no transport was set; that case only records a warning. Afterwards SendRtp()
// and SendRtcp() return false until another transport is registered.
int32_t Channel::DeRegisterExternalTransport() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::DeRegisterExternalTransport()");
  rtc::CritScope lock(&callback_lock_);
  if (transport_) {
    Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
               "DeRegisterExternalTransport() all transport is disabled");
  } else {
    SetLastError(8088, kTraceWarning,
                 "DeRegisterExternalTransport() external transport already disabled");
  }
  external_transport_ = false;
  transport_ = nullptr;
  return 0;
}

bool Channel::ExternalTransport() const {
  rtc::CritScope lock(&callback_lock_);
  return external_transport_;
}

// Fails unless the channel is sending. The event has to fit in 8 bits and the duration in 16, as
// the casts keep just the low bits.
int Channel::SendTelephoneEventOutband(int event, int duration_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SendTelephoneEventOutband(...)");
  if (!Sending()) return -1;
  if (rtp_rtcp_module_->SendTelephoneEventOutband(static_cast<uint8_t>(event),
                                                  static_cast<uint16_t>(duration_ms), 10) != 0) {
    SetLastError(9024, kTraceWarning, "SendTelephoneEventOutband() failed to send event");
    return -1;
  }
  return 0;
}

int Channel::SetSendTelephoneEventPayloadType(int payload_type, int payload_frequency) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetSendTelephoneEventPayloadType()");
  CodecInst codec = {};
  codec.pltype = payload_type;
  // The zeroed struct and the size minus one keep the name null-terminated.
  strncpy(codec.plname, "telephone-event", sizeof(codec.plname) - 1);
  codec.plfreq = payload_frequency;
  rtp_rtcp_module_->SetRtpClockRate(static_cast<int8_t>(payload_type), payload_frequency);
  if (RegisterSendPayloadWithRetry(codec) != 0) {
    SetLastError(10026, kTraceError,
                 "SetSendTelephoneEventPayloadType() failed to register sendpayload type");
    return -1;
  }
  return 0;
}

// Registers the codec with the coding module first and the RTP module second.
int32_t Channel::SetSendCodec(const CodecInst& codec) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetSendCodec()");
  if (!audio_coding_->RegisterSendCodec(codec)) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "SetSendCodec() failed to register codec to ACM");
    return -1;
  }
  if (RegisterSendPayloadWithRetry(codec) != 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "SetSendCodec() failed to register codec to RTP/RTCP module");
    return -1;
  }
  rtc::CritScope lock(&encoder_queue_lock_);
  // With the cache empty, GetSendCodec() and EncodePushedAudio() ask the coding module, which now
  // holds this codec. A leftover cached entry would hide it.
  cached_send_codec_.reset();
  return 0;
}

// Takes ownership of the encoder, which must not be null because it is read at once. Everything
// needed from it is read before it is moved into the coding module at the end.
bool Channel::SetEncoder(int payload_type, std::unique_ptr<AudioEncoder> encoder) {
  const int rtp_rate = encoder->RtpTimestampRateHz();
  const size_t frames = encoder->Max10MsFramesInAPacket();
  // Makes the packet size below a whole number of samples. One 10 ms frame at 11025 Hz would be
  // 110.25 samples and stops the program here.
  RTC_CHECK_EQ(0, (frames * rtp_rate) % 100) << " is not evenly divisible by ";
  CodecInst rtp_codec = {};
  rtp_codec.pltype = payload_type;
  strncpy(rtp_codec.plname, "audio", sizeof(rtp_codec.plname) - 1);
  rtp_codec.plfreq = rtp_rate;
  // Samples per channel in the longest packet: two 10 ms frames at 48000 Hz give 2 * 48000 / 100 =
  // 960.
  rtp_codec.pacsize = static_cast<int>(frames * rtp_rate / 100);
  rtp_codec.channels = encoder->NumChannels();
  rtp_codec.rate = 0;
  {
    rtc::CritScope lock(&encoder_queue_lock_);
    cached_send_codec_ = rtp_codec;
    // The cached copy carries the encoder's input rate instead of the RTP clock rate, because
    // EncodePushedAudio() resamples to it. The two can differ: G.722 takes 16000 Hz audio but uses
    // an 8000 Hz RTP clock.
    cached_send_codec_->plfreq = encoder->SampleRateHz();
  }
  rtp_rtcp_module_->SetRtpClockRate(static_cast<int8_t>(payload_type), rtp_rate);
  if (RegisterSendPayloadWithRetry(rtp_codec) != 0) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "SetEncoder() failed to register codec to RTP/RTCP module");
    return false;
  }
  audio_coding_->SetEncoder(std::move(encoder));
  return true;
}

// The cached codec takes precedence over the coding module's. When neither has one, the result is
// -1 and codec is left untouched.
int32_t Channel::GetSendCodec(CodecInst& codec) const {
  {
    rtc::CritScope lock(&encoder_queue_lock_);
    if (cached_send_codec_) {
      codec = *cached_send_codec_;
      return 0;
    }
  }
  std::optional<CodecInst> send_codec = audio_coding_->SendCodec();
  if (!send_codec) return -1;
  codec = *send_codec;
  return 0;
}

void Channel::ModifyEncoder(
    const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) {
  audio_coding_->ModifyEncoder(modifier);
}

// Gives the encoder its new bandwidth, if there is one, and caps retransmissions at the same rate.
// The cap is set even without an encoder.
void Channel::SetBitRate(int bitrate_bps, int64_t probing_interval_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetBitRate(bitrate_bps=%d)", bitrate_bps);
  audio_coding_->ModifyEncoder([&](std::unique_ptr<AudioEncoder>* encoder) {
    if (*encoder) (*encoder)->OnReceivedUplinkBandwidth(bitrate_bps, probing_interval_ms);
  });
  retransmission_rate_limiter_->SetMaxRate(static_cast<uint32_t>(bitrate_bps));
}

int32_t Channel::SetVADStatus(bool enable_vad, int mode, bool /*disable_dtx*/) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetVADStatus(mode=%d)", mode);
  if (!audio_coding_->SetVAD(enable_vad, mode)) {
    SetLastError(10027, kTraceError, "SetVADStatus() failed to set VAD");
    return -1;
  }
  return 0;
}

int32_t Channel::GetVADStatus(bool& enabled_vad, int& mode, bool& disabled_dtx) const {
  // Both flags come from this one answer, so they are always opposites of each other.
  enabled_vad = audio_coding_->DtxEnabled();
  mode = audio_coding_->VadMode();
  disabled_dtx = !enabled_vad;
  return 0;
}

int32_t Channel::SetSendCNPayloadType(int type, int frequency) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetSendCNPayloadType()");
  // Four rates are looked up as given; another value, such as 44100, is looked up as -1.
  const int lookup_frequency =
      (frequency == 8000 || frequency == 16000 || frequency == 32000 || frequency == 48000)
          ? frequency
          : -1;
  CodecInst codec;
  if (AudioCodingModule::CodecByName("CN", &codec, lookup_frequency, 1) == -1) {
    SetLastError(10027, kTraceError,
                 "SetSendCNPayloadType() failed to retrieve default CN codec settings");
    return -1;
  }
  // Replaces the payload type from the lookup, so it has to follow CodecByName() and precede both
  // registrations.
  codec.pltype = type;
  if (!audio_coding_->RegisterSendCodec(codec)) {
    SetLastError(10027, kTraceError, "SetSendCNPayloadType() failed to register CN to ACM");
    return -1;
  }
  if (RegisterSendPayloadWithRetry(codec) != 0) {
    SetLastError(10026, kTraceError, "SetSendCNPayloadType() failed to register CN to RTP/RTCP module");
    return -1;
  }
  return 0;
}

int Channel::SetCodecFECStatus(bool enable) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetCodecFECStatus()");
  if (!audio_coding_->SetCodecFEC(enable)) {
    SetLastError(10027, kTraceError, "SetCodecFECStatus() failed to set FEC state");
    return -1;
  }
  return 0;
}

bool Channel::GetCodecFECStatus() const { return audio_coding_->CodecFEC(); }

int Channel::SetOpusMaxPlaybackRate(int frequency_hz) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetOpusMaxPlaybackRate()");
  if (audio_coding_->SetOpusMaxPlaybackRate(frequency_hz) != 0) {
    SetLastError(10027, kTraceError, "SetOpusMaxPlaybackRate() failed to set maximum playback rate");
    return -1;
  }
  return 0;
}

int Channel::SetOpusDtx(bool enable_dtx) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetOpusDtx(%d)", enable_dtx);
  const int ret = enable_dtx ? audio_coding_->EnableOpusDtx() : audio_coding_->DisableOpusDtx();
  if (ret != 0) {
    SetLastError(10027, kTraceError, "SetOpusDtx() failed");
    return -1;
  }
  return 0;
}

// Returns -1 and leaves *enabled untouched when there is no encoder. The lambda writes status by
// reference, so it relies on ModifyEncoder() running it before returning.
int Channel::GetOpusDtx(bool* enabled) {
  int status = -1;
  audio_coding_->ModifyEncoder([&](std::unique_ptr<AudioEncoder>* encoder) {
    if (!*encoder) return;
    *enabled = (*encoder)->GetDtx();
    status = 0;
  });
  return status;
}

// Passes the loss rate on only while use_twcc_plr_for_ana_ is set; otherwise the report is
// ignored.
void Channel::OnTransportWideUplinkLoss(float packet_loss_rate) {
  if (use_twcc_plr_for_ana_) OnUplinkPacketLossRate(packet_loss_rate);
}

void Channel::OnRecoverableUplinkLoss(float packet_loss_rate) {
  // The encoder pointer may be empty, in which case the report is dropped and not kept for a later
  // encoder.
  audio_coding_->ModifyEncoder([packet_loss_rate](std::unique_ptr<AudioEncoder>* encoder) {
    if (*encoder) (*encoder)->OnReceivedUplinkRecoverablePacketLossFraction(packet_loss_rate);
  });
}

// Takes effect at the next frame that reads the flag in EncodeFrameLocked(); a frame past that
// point keeps the old state.
void Channel::SetInputMute(bool enable) {
  rtc::CritScope lock(&volume_lock_);
  input_mute_ = enable;
}

bool Channel::InputMute() const {
  rtc::CritScope lock(&volume_lock_);
  return input_mute_;
}

}  // namespace voe
}  // namespace webrtc
