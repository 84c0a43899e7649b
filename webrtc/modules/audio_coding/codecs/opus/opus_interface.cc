/*
 * Wraps libopus encoders and decoders in instance records behind plain functions. When encoding,
 * every packet libopus produces passes through FollowPacket, which reads its mode and pitch,
 * partly with a second decoder, and keeps them in the encoder record; after that, only the first
 * of a run of header-only packets is reported. When decoding, an estimate of the packet's duration
 * sets the room given to libopus, and a successful decode updates the DTX flag and the duration
 * that a later concealment reuses. Settings go through one control helper.
 */
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

#include <opus.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_inst.h"

namespace {

// libopus's CELT-only packets have bit 7 of the TOC byte set.
constexpr uint8_t kTocCeltOnlyBit = 0x80;

// The pitch decoder's output rate: SILK reports its pitch in 48 kHz samples
// whatever the output rate, and the lowest rate makes the least PCM.
constexpr int kShadowRate = 8000;
// Room for 120 ms, the longest Opus packet: 8 samples per ms times 120 is 960 samples per channel.
constexpr size_t kShadowMaxSamplesPerChannel = kShadowRate / 1000 * 120;

bool SupportedRate(int sample_rate) {
  return sample_rate == 8000 || sample_rate == 16000 || sample_rate == 48000;
}

}  // namespace

namespace {

// Accepts a half-built record, because WebRtcOpus_EncoderCreate also calls it when one of the two
// libopus objects could not be created. The record itself must not be null.
void FreeEncoder(OpusEncInst* inst) {
  if (inst->encoder)
    opus_encoder_destroy(inst->encoder);
  if (inst->shadow_decoder)
    opus_decoder_destroy(inst->shadow_decoder);
  delete inst;
}

bool DigitalSilence(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (samples[i] != 0)
      return false;
  return true;
}

// Reads the mode and pitch of the packet just produced. A packet coded from
// digital silence behind a silent frame (longer than the encoder's 6.5 ms
// look-ahead) holds no voiced frame, so its pitch is 0 without decoding it.
// Entry 1 (the stereo side channel) stays 0: a stock decoder reports the
// pitch of the mid channel only.
void FollowPacket(OpusEncInst* inst, const uint8_t* packet, int length, bool silent) {
  const bool celt_only = (packet[0] & kTocCeltOnlyBit) != 0;
  inst->last_celt_only = celt_only ? 1 : 0;
  if (silent && length > 2) {
    if (!celt_only)
      inst->pitch_activity[0] = 0.0f;
    return;
  }
  // Header-only and CELT-only packets are decoded too, which keeps the shadow decoder's state in
  // step with the stream; its PCM is never read. On a decode error the earlier pitch stays, as it
  // does for a CELT-only packet, which carries no pitch.
  if (opus_decode(inst->shadow_decoder, packet, length, inst->shadow_output.data(),
                  static_cast<int>(kShadowMaxSamplesPerChannel), 0) < 0)
    return;
  if (length <= 2) {
    inst->pitch_activity[0] = 0.0f;
    return;
  }
  if (celt_only)
    return;
  opus_int32 pitch = 0;
  opus_decoder_ctl(inst->shadow_decoder, OPUS_GET_PITCH(&pitch));
  // The pitch comes in 48 kHz samples at every rate: the period in ms less 2.
  inst->pitch_activity[0] = pitch == 0 ? 0.0f : static_cast<float>(pitch) / 48.0f - 2.0f;
}

// The null check serves the setters that pass their instance straight through. The value is an
// opus_int32 because libopus reads it with that type from a variable argument list.
int16_t EncoderCtl(OpusEncInst* inst, int request, opus_int32 value) {
  if (!inst)
    return -1;
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, request, value));
}

}  // namespace

int16_t WebRtcOpus_EncoderCreate(OpusEncInst** inst, size_t channels, int32_t application,
                                 int sample_rate) {
  if (!inst || (application != 0 && application != 1) || !SupportedRate(sample_rate))
    return -1;
  auto* state = new OpusEncInst;
  const int opus_application = application == 0 ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO;
  int error = OPUS_OK;
  state->encoder = opus_encoder_create(sample_rate, static_cast<int>(channels), opus_application,
                                       &error);
  int shadow_error = OPUS_OK;
  if (state->encoder && error == OPUS_OK)
    state->shadow_decoder =
        opus_decoder_create(kShadowRate, static_cast<int>(channels), &shadow_error);
  if (!state->encoder || error != OPUS_OK || !state->shadow_decoder || shadow_error != OPUS_OK) {
    FreeEncoder(state);
    return -1;
  }
  // Sized once for the longest packet, interleaved: 960 samples for mono, 1920 for stereo. The
  // caller's pointer is written only after this, so a failed creation leaves it as it was.
  state->shadow_output.resize(kShadowMaxSamplesPerChannel * channels);
  state->channels = channels;
  *inst = state;
  return 0;
}

int16_t WebRtcOpus_EncoderFree(OpusEncInst* inst) {
  if (!inst)
    return -1;
  FreeEncoder(inst);
  return 0;
}

// Encodes one frame and brings the record up to date before deciding what to return. The pitch
// pair is copied after FollowPacket has run, and a header-only packet reported as 0 has still been
// followed.
int WebRtcOpus_Encode(OpusEncInst* inst, const int16_t* samples, size_t samples_per_channel,
                      size_t max_bytes, uint8_t* out_bytes, float* pitch_activity) {
  if (samples_per_channel > kOpusMaxEncodeSamplesPerChannel)
    return -1;
  // Clamped before the cast, since a larger size_t would become a wrong or negative room.
  const opus_int32 room = static_cast<opus_int32>(std::min<size_t>(max_bytes, 0x7FFFFFFF));
  const int result = opus_encode(inst->encoder, samples, static_cast<int>(samples_per_channel),
                                 out_bytes, room);
  // Silence counts only together with the previous frame's, because the encoder's look-ahead lets
  // the end of a sounding frame reach the next packet. The flag is stored after its old value was
  // used, also when the encode failed.
  const bool silent = DigitalSilence(samples, samples_per_channel * inst->channels);
  if (result > 0)
    FollowPacket(inst, out_bytes, result, silent && inst->last_input_silent);
  inst->last_input_silent = silent;
  if (pitch_activity) {
    pitch_activity[0] = inst->pitch_activity[0];
    pitch_activity[1] = inst->pitch_activity[1];
  }
  if (result <= 0)
    return -1;
  // Packet lengths of 40, 1, 1, 40, 1 come back as 40, 1, 0, 40, 1: a longer packet clears the
  // flag, so the next header-only one is reported again.
  if (result <= 2) {
    if (inst->in_dtx_mode)
      return 0;
    inst->in_dtx_mode = 1;
    return result;
  }
  inst->in_dtx_mode = 0;
  return result;
}

int WebRtcOpus_LastFrameCeltOnly(const OpusEncInst* inst) {
  return inst->last_celt_only;
}

int16_t WebRtcOpus_SetBitRate(OpusEncInst* inst, int32_t bits_per_second) {
  return EncoderCtl(inst, OPUS_SET_BITRATE_REQUEST, bits_per_second);
}

int16_t WebRtcOpus_SetPacketLossRate(OpusEncInst* inst, int32_t loss_percent) {
  return EncoderCtl(inst, OPUS_SET_PACKET_LOSS_PERC_REQUEST, loss_percent);
}

int16_t WebRtcOpus_SetMaxPlaybackRate(OpusEncInst* inst, int32_t frequency_hz) {
  // Picks the narrowest band whose limit is not below the rate: 12000 gives mediumband, 12001
  // wideband, and anything above 24000 stays fullband. Zero and negative rates end up as
  // narrowband.
  opus_int32 bandwidth = OPUS_BANDWIDTH_FULLBAND;
  if (frequency_hz <= 8000)
    bandwidth = OPUS_BANDWIDTH_NARROWBAND;
  else if (frequency_hz <= 12000)
    bandwidth = OPUS_BANDWIDTH_MEDIUMBAND;
  else if (frequency_hz <= 16000)
    bandwidth = OPUS_BANDWIDTH_WIDEBAND;
  else if (frequency_hz <= 24000)
    bandwidth = OPUS_BANDWIDTH_SUPERWIDEBAND;
  return EncoderCtl(inst, OPUS_SET_MAX_BANDWIDTH_REQUEST, bandwidth);
}

int16_t WebRtcOpus_EnableFec(OpusEncInst* inst) {
  return EncoderCtl(inst, OPUS_SET_INBAND_FEC_REQUEST, 1);
}

int16_t WebRtcOpus_DisableFec(OpusEncInst* inst) {
  return EncoderCtl(inst, OPUS_SET_INBAND_FEC_REQUEST, 0);
}

int16_t WebRtcOpus_EnableDtx(OpusEncInst* inst) {
  // The signal type goes first, so a failure here leaves the DTX setting unchanged.
  const int16_t signal = EncoderCtl(inst, OPUS_SET_SIGNAL_REQUEST, OPUS_SIGNAL_VOICE);
  if (signal != OPUS_OK)
    return signal;
  return EncoderCtl(inst, OPUS_SET_DTX_REQUEST, 1);
}

int16_t WebRtcOpus_DisableDtx(OpusEncInst* inst) {
  const int16_t signal = EncoderCtl(inst, OPUS_SET_SIGNAL_REQUEST, OPUS_AUTO);
  if (signal != OPUS_OK)
    return signal;
  return EncoderCtl(inst, OPUS_SET_DTX_REQUEST, 0);
}

int16_t WebRtcOpus_EnableCbr(OpusEncInst* inst) {
  return EncoderCtl(inst, OPUS_SET_VBR_REQUEST, 0);
}

int16_t WebRtcOpus_DisableCbr(OpusEncInst* inst) {
  return EncoderCtl(inst, OPUS_SET_VBR_REQUEST, 1);
}

int16_t WebRtcOpus_SetComplexity(OpusEncInst* inst, int32_t complexity) {
  return EncoderCtl(inst, OPUS_SET_COMPLEXITY_REQUEST, complexity);
}

int16_t WebRtcOpus_SetForceChannels(OpusEncInst* inst, size_t num_channels) {
  if (!inst || num_channels > 2)
    return -1;
  const opus_int32 value = num_channels == 0 ? OPUS_AUTO : static_cast<opus_int32>(num_channels);
  return EncoderCtl(inst, OPUS_SET_FORCE_CHANNELS_REQUEST, value);
}

int16_t WebRtcOpus_DecoderCreate(OpusDecInst** inst, size_t channels, int sample_rate) {
  if (!SupportedRate(sample_rate) || !inst)
    return -1;
  webrtc::SigProcInit();
  auto* state = new OpusDecInst;
  int error = OPUS_OK;
  state->decoder = opus_decoder_create(sample_rate, static_cast<int>(channels), &error);
  if (!state->decoder || error != OPUS_OK) {
    if (state->decoder)
      opus_decoder_destroy(state->decoder);
    delete state;
    return -1;
  }
  state->channels = channels;
  // Gives concealment a length before any packet was decoded: 960 samples are 20 ms at 48 kHz and
  // 60 ms at 16 kHz.
  state->prev_decoded_samples = 960;
  state->sample_rate = sample_rate;
  *inst = state;
  return 0;
}

int16_t WebRtcOpus_DecoderFree(OpusDecInst* inst) {
  if (!inst)
    return -1;
  opus_decoder_destroy(inst->decoder);
  delete inst;
  return 0;
}

void WebRtcOpus_SquelchQuietFrame(int16_t* samples, size_t count) {
  if (webrtc::SigProcMaxAbsValue16(samples, count) <= kOpusSquelchPeak)
    std::fill(samples, samples + count, 0);
}

// Keeps prev_decoded_samples, so a loss right after the reset is still concealed at the last
// duration.
void WebRtcOpus_DecoderInit(OpusDecInst* inst) {
  opus_decoder_ctl(inst->decoder, OPUS_RESET_STATE);
  inst->in_dtx_mode = 0;
}

namespace {

// Header-only packets (1 or 2 bytes) mean the sender is in DTX.
int16_t FollowDtx(OpusDecInst* inst, size_t length) {
  inst->in_dtx_mode = length <= 2 ? 1 : 0;
  return inst->in_dtx_mode ? 2 : 0;
}

}  // namespace

// Decodes or conceals, and stores the new duration only on success. A refused or failed packet
// leaves audio_type unwritten and the DTX flag unchanged, but pitch is written on every path.
int WebRtcOpus_Decode(OpusDecInst* inst, const uint8_t* bytes, size_t length,
                      int16_t* out_samples, int16_t* audio_type, int* pitch) {
  const int room = static_cast<int>(kOpusMaxDecodeSamplesPerChannel);
  int n = 0;
  if (length > 0) {
    // Asked for no more than the packet's estimated duration: the room a
    // decoder class checks before decoding. Packets without an estimate are
    // refused.
    const int expected = WebRtcOpus_DurationEst(inst, bytes, length, inst->sample_rate);
    n = expected > 0 ? opus_decode(inst->decoder, bytes,
                                   static_cast<opus_int32>(std::min<size_t>(length, 0x7FFFFFFF)),
                                   out_samples, expected, 0)
                     : -1;
    if (n > 0)
      *audio_type = FollowDtx(inst, length);
  } else {
    *audio_type = inst->in_dtx_mode ? 2 : 0;
    // A null packet makes libopus conceal. No header gives a length here, so the last duration is
    // asked for. The DTX flag is only read, so a loss during DTX still reports comfort noise.
    n = opus_decode(inst->decoder, nullptr, 0, out_samples,
                    std::min(inst->prev_decoded_samples, room), 0);
  }
  opus_int32 decoder_pitch = 0;
  opus_decoder_ctl(inst->decoder, OPUS_GET_PITCH(&decoder_pitch));
  *pitch = decoder_pitch;
  if (n <= 0)
    return -1;
  WebRtcOpus_SquelchQuietFrame(out_samples, static_cast<size_t>(n) * inst->channels);
  inst->prev_decoded_samples = n;
  return n;
}

// Recovers the frame before this packet, so it has to run before the packet's own normal decode.
// It asks for one frame, not the packet's whole duration.
int WebRtcOpus_DecodeFec(OpusDecInst* inst, const uint8_t* bytes, size_t length,
                         int16_t* out_samples, int16_t* audio_type) {
  if (WebRtcOpus_PacketHasFec(bytes, length) != 1)
    return 0;
  // Counted at the decoder's own rate: at 48 kHz a 16 kHz decoder would be
  // asked for three times the samples of the lost frame.
  const int frame = opus_packet_get_samples_per_frame(bytes, inst->sample_rate);
  const int n = opus_decode(inst->decoder, bytes, static_cast<opus_int32>(length), out_samples,
                            std::min(frame, static_cast<int>(kOpusMaxDecodeSamplesPerChannel)), 1);
  if (n <= 0)
    return -1;
  *audio_type = FollowDtx(inst, length);
  return n;
}

int WebRtcOpus_PacketHasFec(const uint8_t* bytes, size_t length) {
  if (!bytes || length == 0 || (bytes[0] & kTocCeltOnlyBit))
    return 0;
  const int duration_ms = std::max(opus_packet_get_samples_per_frame(bytes, 48000) / 48, 10);
  const int channels = opus_packet_get_nb_channels(bytes);
  int silk_frames = 0;
  switch (duration_ms) {
    case 10:
    case 20:
      silk_frames = 1;
      break;
    case 40:
      silk_frames = 2;
      break;
    case 60:
      silk_frames = 3;
      break;
    default:
      return 0;
  }
  const unsigned char* frames[48];
  opus_int16 sizes[48];
  const int parsed = opus_packet_parse(bytes, static_cast<opus_int32>(std::min<size_t>(length, 0x7FFFFFFF)),
                                       nullptr, frames, sizes, nullptr);
  if (parsed < 1 || sizes[0] < 2)
    return 0;
  // Each channel's SILK header has one voice-activity bit per SILK frame, then one redundancy bit.
  // Mono at 20 ms shifts by 1, giving mask 0x40. Stereo at 60 ms shifts by 3 and 7, giving 0x10
  // and 0x01, so the first byte is enough for every case.
  for (int c = 0; c < channels; ++c) {
    if (frames[0][0] & (0x80 >> ((c + 1) * (silk_frames + 1) - 1)))
      return 1;
  }
  return 0;
}

// Multiplies the frame count by the frame length: three 20 ms frames at 16 kHz give 3 x 320 = 960.
// The instance is read only for length 0, where the answer is the length concealment will ask for.
int WebRtcOpus_DurationEst(const OpusDecInst* inst, const uint8_t* bytes, size_t length,
                           int sample_rate) {
  if (length == 0)
    return std::min(inst->prev_decoded_samples, static_cast<int>(kOpusMaxDecodeSamplesPerChannel));
  const int frames = opus_packet_get_nb_frames(bytes, static_cast<opus_int32>(std::min<size_t>(length, 0x7FFFFFFF)));
  if (frames < 0)
    return 0;
  const int samples = frames * opus_packet_get_samples_per_frame(bytes, sample_rate);
  return samples >= 120 && samples <= static_cast<int>(kOpusMaxDecodeSamplesPerChannel) ? samples
                                                                                          : 0;
}

int WebRtcOpus_FecDurationEst(const uint8_t* bytes, size_t length, int sample_rate) {
  if (WebRtcOpus_PacketHasFec(bytes, length) != 1)
    return 0;
  // Between 10 and 120 ms, counted at the decoder's rate like the FEC decode.
  const int samples = opus_packet_get_samples_per_frame(bytes, sample_rate);
  // At 48 kHz this accepts 480 to 5760 samples, at 16 kHz 160 to 1920.
  return samples >= sample_rate / 100 && samples <= sample_rate / 1000 * 120 ? samples : 0;
}
