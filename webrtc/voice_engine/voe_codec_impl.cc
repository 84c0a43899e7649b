/*
 * Passes codec settings and queries for the voice engine on to a single channel. Most methods
 * trace the call, stop with -1 if the engine is not initialized, find the channel by id through
 * Locate, and give the request to that channel. The owner returned by Locate stays in scope until
 * the method returns, so the channel is used only while it is held. Some methods also check or
 * adjust values first and record a numbered last error when they refuse. NumOfCodecs and GetCodec
 * need neither an initialized engine nor a channel, as they ask the audio coding module directly.
 */
#include "webrtc/voice_engine/voe_codec_impl.h"

#include <strings.h>

#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"
#include "webrtc/voice_engine/channel.h"

namespace webrtc {

VoECodecImpl::VoECodecImpl(VoiceEngineImpl* engine) : EngineFacet(engine) {
  // The trace id holds the engine instance above the low 16 bits and a fixed 99 below, so lines
  // from several engines can be told apart: instance 1 gives 65536 + 99 = 65635.
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "VoECodecImpl() - ctor");
}

VoECodecImpl::~VoECodecImpl() {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "~VoECodecImpl() - dtor");
}

// The cast keeps the low eight bits, so the result always lies between 0 and 255.
int VoECodecImpl::NumOfCodecs() { return static_cast<uint8_t>(AudioCodingModule::NumberOfCodecs()); }

int VoECodecImpl::GetCodec(int index, CodecInst& codec) {
  if (AudioCodingModule::Codec(index, &codec) == -1) {
    shared_->SetLastError(8004, kTraceError, "GetCodec() invalid index");
    return -1;
  }
  return 0;
}

// Checks run from the codec's own fields to the channel lookup and then to the coding module. The
// first failure decides the last error, so a codec with three channels is reported as such even
// when the channel id is unknown too.
int VoECodecImpl::SetSendCodec(int channel, const CodecInst& codec) {
  TraceApiCall("SetSendCodec(channel=%d, codec)", channel);
  Trace::Add(kTraceInfo, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "codec: plname=%s, pacsize=%d, plfreq=%d, pltype=%d, channels=%zu, rate=%d",
             codec.plname, codec.pacsize, codec.plfreq, codec.pltype, codec.channels, codec.rate);
  if (!CheckInitialized()) return -1;
  // Names are compared without regard to case, so "l16" is caught as well. A packet size of 959
  // passes this test and 960 is refused.
  if (strcasecmp(codec.plname, "L16") == 0 && codec.pacsize >= 960) {
    shared_->SetLastError(8005, kTraceError, "SetSendCodec() invalid L16 packet size");
    return -1;
  }
  // Comfort noise, telephone events and redundancy accompany a speech codec and cannot serve as
  // the main one. The comfort noise payload type has its own setter, SetSendCNPayloadType.
  if (strcasecmp(codec.plname, "CN") == 0 || strcasecmp(codec.plname, "TELEPHONE-EVENT") == 0 ||
      strcasecmp(codec.plname, "RED") == 0) {
    shared_->SetLastError(8005, kTraceError, "SetSendCodec() invalid codec name");
    return -1;
  }
  if (codec.channels != 1 && codec.channels != 2) {
    shared_->SetLastError(8005, kTraceError, "SetSendCodec() invalid number of channels");
    return -1;
  }
  voe::VoiceChannelOwner owner = Locate(channel, "SetSendCodec() failed to locate channel");
  if (!owner.channel()) return -1;
  if (!AudioCodingModule::CheckCodec(codec)) {
    shared_->SetLastError(8005, kTraceError, "SetSendCodec() invalid codec");
    return -1;
  }
  // Whatever nonzero value the channel returns, the caller sees -1 and finds 8084 as the last
  // error.
  if (owner.channel()->SetSendCodec(codec) != 0) {
    shared_->SetLastError(8084, kTraceError, "SetSendCodec() failed to set send codec");
    return -1;
  }
  return 0;
}

int VoECodecImpl::GetSendCodec(int channel, CodecInst& codec) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetSendCodec() failed to locate channel");
  if (!owner.channel()) return -1;
  if (owner.channel()->GetSendCodec(codec) != 0) {
    shared_->SetLastError(8110, kTraceError, "GetSendCodec() failed to get send codec");
    return -1;
  }
  return 0;
}

// A result of 0 means that the channel was found and given the rate; it does not tell whether the
// encoder adopted it.
int VoECodecImpl::SetBitRate(int channel, int bitrate_bps) {
  TraceApiCall("SetBitRate(bitrate_bps=%d)", bitrate_bps);
  if (!CheckInitialized()) return -1;
  // An unknown channel is refused (no channel to give the rate to).
  voe::VoiceChannelOwner owner = Locate(channel, "SetBitRate() failed to locate channel");
  if (!owner.channel()) return -1;
  owner.channel()->SetBitRate(bitrate_bps, 3000);
  return 0;
}

// The channel's result is returned unchanged, and unlike GetSendCodec no last error is added here
// when it fails.
int VoECodecImpl::GetRecCodec(int channel, CodecInst& codec) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRecCodec() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRecCodec(codec);
}

int VoECodecImpl::SetRecPayloadType(int channel, const CodecInst& codec) {
  TraceApiCall("SetRecPayloadType(channel=%d, codec)", channel);
  Trace::Add(kTraceInfo, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "codec: plname=%s, plfreq=%d, pltype=%d, channels=%zu, pacsize=%d, rate=%d",
             codec.plname, codec.plfreq, codec.pltype, codec.channels, codec.pacsize, codec.rate);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetRecPayloadType() failed to locate channel");
  if (!owner.channel()) return -1;
  // The payload type travels separately from the format, because the SDP form describes the codec
  // and not the number it is received under.
  return owner.channel()->SetRecPayloadType(codec.pltype, CodecInstToAudioSdpFormat(codec));
}

int VoECodecImpl::GetRecPayloadType(int channel, CodecInst& codec) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRecPayloadType() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRecPayloadType(codec);
}

int VoECodecImpl::SetSendCNPayloadType(int channel, int type, int frequency) {
  TraceApiCall("SetSendCNPayloadType(channel=%d, type=%d, frequency=%d)", channel, type, frequency);
  if (!CheckInitialized()) return -1;
  // RTP sets aside 96 to 127 for dynamically assigned payload types, so 95 and 128 are both
  // refused.
  if (type < 96 || type > 127) {
    shared_->SetLastError(8009, kTraceError, "SetSendCNPayloadType() invalid payload type");
    return -1;
  }
  // Narrowband is left out because comfort noise at 8000 Hz has the static RTP payload type 13.
  // Only the wider rates need a number assigned.
  if (frequency != 16000 && frequency != 32000) {
    shared_->SetLastError(8008, kTraceError, "SetSendCNPayloadType() invalid payload frequency");
    return -1;
  }
  voe::VoiceChannelOwner owner = Locate(channel, "SetSendCNPayloadType() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetSendCNPayloadType(type, frequency);
}

int VoECodecImpl::SetCodecFECStatus(int channel, bool enable) {
  TraceApiCall("SetCodecFECStatus(channel=%d, enable=%d)", channel, enable);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetCodecFECStatus() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetCodecFECStatus(enable);
}

int VoECodecImpl::GetFECStatus(int channel, bool& enabled) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetFECStatus() failed to locate channel");
  if (!owner.channel()) return -1;
  // The caller's flag is written only once the channel is found; on a -1 return it keeps its old
  // value.
  enabled = owner.channel()->GetCodecFECStatus();
  return 0;
}

int VoECodecImpl::SetVADStatus(int channel, bool enable, int mode, bool disable_dtx) {
  TraceApiCall("SetVADStatus(channel=%i, enable=%i, mode=%i, disableDTX=%i)", channel, enable, mode,
               disable_dtx);
  if (!CheckInitialized()) return -1;
  // An unknown mode is not an error but falls back to 0: mode 2 stays 2, while 7 and -1 both
  // become 0.
  const int vad_mode = (mode == 1 || mode == 2 || mode == 3) ? mode : 0;
  voe::VoiceChannelOwner owner = Locate(channel, "SetVADStatus failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetVADStatus(enable, vad_mode, disable_dtx);
}

int VoECodecImpl::GetVADStatus(int channel, bool& enabled, int& mode, bool& disabled_dtx) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetVADStatus failed to locate channel");
  if (!owner.channel()) return -1;
  // The mode is read into a local so that the caller's variable changes only for a value in the
  // known range. The other two outputs are handed to the channel directly.
  int vad_mode = 0;
  if (owner.channel()->GetVADStatus(enabled, vad_mode, disabled_dtx) != 0) {
    shared_->SetLastError(8088, kTraceError, "GetVADStatus failed to get VAD mode");
    return -1;
  }
  // A mode outside 0 to 3 leaves the caller's value as it was, and the call still returns 0.
  if (vad_mode >= 0 && vad_mode <= 3) mode = vad_mode;
  return 0;
}

int VoECodecImpl::SetOpusMaxPlaybackRate(int channel, int frequency_hz) {
  TraceApiCall("SetOpusMaxPlaybackRate(channel=%d, frequency_hz=%d)", channel, frequency_hz);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetOpusMaxPlaybackRate failed to locate channel");
  if (!owner.channel()) return -1;
  // No range is checked here, so the channel's return value is what tells the caller whether the
  // rate was accepted.
  return owner.channel()->SetOpusMaxPlaybackRate(frequency_hz);
}

int VoECodecImpl::SetOpusDtx(int channel, bool enable_dtx) {
  TraceApiCall("SetOpusDtx(channel=%d, enable_dtx=%d)", channel, enable_dtx);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetOpusDtx failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetOpusDtx(enable_dtx);
}

int VoECodecImpl::GetOpusDtx(int channel, bool* enabled) {
  TraceApiCall("GetOpusDtx(channel=%d)", channel);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetOpusDtx failed to locate channel");
  if (!owner.channel()) return -1;
  // The return value reports success and the setting itself comes back through the pointer, so
  // check the result before reading it.
  return owner.channel()->GetOpusDtx(enabled);
}

}  // namespace webrtc
