/*
 * Converts header extension values between network bytes and C++ values, with Parse and Write
 * functions for each format. Each Parse checks the length before it touches the data, so a short
 * value is not read past its end. Write gets no buffer size: the caller must provide as many bytes
 * as ValueSize gives. Multi-byte integers are big-endian, and flags are packed with masks that
 * must match in both directions. The classes hold no state, and each Uri result is the text the
 * extension map matches on.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"

#include <string.h>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

const char* TransmissionOffset::Uri() { return RtpExtension::kTimestampOffsetUri; }

// The signed three-byte reader extends the sign: FF FF FF becomes -1 and 00 00 05 becomes 5.
bool TransmissionOffset::Parse(const uint8_t* data, size_t size, int32_t* rtp_time) {
  if (size != kValueSizeBytes) return false;
  *rtp_time = ByteReader<int32_t, 3>::ReadBigEndian(data);
  return true;
}

bool TransmissionOffset::Write(uint8_t* data, int32_t rtp_time) {
  // The mask drops the sign copies above bit 23 so the value fits three bytes: -1 goes out as FF
  // FF FF, and Parse restores it.
  ByteWriter<uint32_t, 3>::WriteBigEndian(data, static_cast<uint32_t>(rtp_time) & 0xFFFFFF);
  return true;
}

const char* AudioLevel::Uri() { return RtpExtension::kAudioLevelUri; }

bool AudioLevel::Parse(const uint8_t* data, size_t size, bool* voice_activity,
                       uint8_t* audio_level) {
  if (size != kValueSizeBytes) return false;
  *voice_activity = (data[0] & 0x80) != 0;
  *audio_level = data[0] & 0x7F;
  return true;
}

bool AudioLevel::Write(uint8_t* data, bool voice_activity, uint8_t audio_level) {
  // A level of 128 would set bit 7 and be read back as voice activity, so it is stopped here.
  RTC_CHECK_LE(audio_level, 0x7f);
  data[0] = static_cast<uint8_t>((voice_activity ? 0x80 : 0x00) | audio_level);
  return true;
}

const char* AbsoluteSendTime::Uri() { return RtpExtension::kAbsSendTimeUri; }

bool AbsoluteSendTime::Parse(const uint8_t* data, size_t size, uint32_t* time_24bits) {
  if (size != kValueSizeBytes) return false;
  *time_24bits = ByteReader<uint32_t, 3>::ReadBigEndian(data);
  return true;
}

// One second is 1 << 18 in this format and is written as 04 00 00; with six integer bits the time
// wraps every 64 seconds.
bool AbsoluteSendTime::Write(uint8_t* data, uint32_t time_24bits) {
  ByteWriter<uint32_t, 3>::WriteBigEndian(data, time_24bits);
  return true;
}

const char* VideoOrientation::Uri() { return RtpExtension::kVideoRotationUri; }

// Only the low two bits count: 0x03 gives 270, and so does 0x07.
bool VideoOrientation::Parse(const uint8_t* data, size_t size, int* rotation_degrees) {
  if (size != kValueSizeBytes) return false;
  *rotation_degrees = 90 * (data[0] & 0x03);
  return true;
}

bool VideoOrientation::Write(uint8_t* data, int rotation_degrees) {
  switch (rotation_degrees) {
    case 90: data[0] = 1; break;
    case 180: data[0] = 2; break;
    case 270: data[0] = 3; break;
    default: data[0] = 0; break;
  }
  return true;
}

const char* TransportSequenceNumber::Uri() { return RtpExtension::kTransportSequenceNumberUri; }

bool TransportSequenceNumber::Parse(const uint8_t* data, size_t size, uint16_t* value) {
  if (size != kValueSizeBytes) return false;
  *value = ByteReader<uint16_t>::ReadBigEndian(data);
  return true;
}

bool TransportSequenceNumber::Write(uint8_t* data, uint16_t value) {
  ByteWriter<uint16_t>::WriteBigEndian(data, value);
  return true;
}

const char* PlayoutDelayLimits::Uri() { return RtpExtension::kPlayoutDelayUri; }

bool PlayoutDelayLimits::Parse(const uint8_t* data, size_t size, PlayoutDelay* playout_delay) {
  if (size != kValueSizeBytes) return false;
  // The minimum fills the upper 12 bits and the maximum the lower 12: bytes 00 A0 14 hold 10 and
  // 20, giving 100 ms and 200 ms.
  const uint32_t raw = ByteReader<uint32_t, 3>::ReadBigEndian(data);
  const int min_raw = raw >> 12;
  const int max_raw = raw & 0xfff;
  // Tested before either field is stored, so a refused value leaves playout_delay unchanged; equal
  // limits pass.
  if (max_raw < min_raw) return false;
  playout_delay->min_ms = min_raw * kGranularityMs;
  playout_delay->max_ms = max_raw * kGranularityMs;
  return true;
}

bool PlayoutDelayLimits::Write(uint8_t* data, const PlayoutDelay& playout_delay) {
  // Integer division rounds down to the 10 ms step, so 105 ms is sent as 10 and read back as 100
  // ms.
  const uint32_t min_delay = playout_delay.min_ms / kGranularityMs;
  const uint32_t max_delay = playout_delay.max_ms / kGranularityMs;
  ByteWriter<uint32_t, 3>::WriteBigEndian(data, ((min_delay & 0xfff) << 12) | (max_delay & 0xfff));
  return true;
}

const char* VideoContentTypeExtension::Uri() { return RtpExtension::kVideoContentTypeUri; }

bool VideoContentTypeExtension::Parse(const uint8_t* data, size_t size, uint8_t* content_type) {
  // The length test comes first so that data[0] is read only when that byte exists.
  if (size != kValueSizeBytes || data[0] > 1) return false;
  *content_type = data[0];
  return true;
}

bool VideoContentTypeExtension::Write(uint8_t* data, uint8_t content_type) {
  data[0] = content_type;
  return true;
}

const char* VideoTimingExtension::Uri() { return RtpExtension::kVideoTimingUri; }

bool VideoTimingExtension::Parse(const uint8_t* data, size_t size, VideoSendTiming* timing) {
  if (size != kValueSizeBytes) return false;
  timing->encode_start_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data);
  timing->encode_finish_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data + 2);
  timing->packetization_finish_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data + 4);
  timing->pacer_exit_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data + 6);
  timing->network_timestamp_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data + 8);
  timing->network2_timestamp_delta_ms = ByteReader<uint16_t>::ReadBigEndian(data + 10);
  timing->is_timing_frame = true;
  return true;
}

bool VideoTimingExtension::Write(uint8_t* data, const VideoSendTiming& timing) {
  ByteWriter<uint16_t>::WriteBigEndian(data, timing.encode_start_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(data + 2, timing.encode_finish_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(data + 4, timing.packetization_finish_delta_ms);
  ByteWriter<uint16_t>::WriteBigEndian(data + 6, timing.pacer_exit_delta_ms);
  // These zeros hold the place of the fields that WriteField can fill later through indices 4 and
  // 5, without rewriting the rest.
  ByteWriter<uint16_t>::WriteBigEndian(data + 8, 0);
  ByteWriter<uint16_t>::WriteBigEndian(data + 10, 0);
  return true;
}

bool VideoTimingExtension::WriteField(uint8_t* data, uint16_t delta_ms, size_t index) {
  // Twelve bytes make six fields, so index runs 0-5; the check is active in debug builds only.
  // Index 3 lands on byte 6, the pacer exit delta.
  RTC_DCHECK_LT(index, kValueSizeBytes / 2);
  ByteWriter<uint16_t>::WriteBigEndian(data + 2 * index, delta_ms);
  return true;
}

bool BaseRtpStringExtension::Parse(const uint8_t* data, size_t size, StreamId* rsid) {
  if (size < 1 || size > StreamId::kMaxSize || data[0] == 0) return false;
  // The whole size is handed over, zero bytes included; the std::string overload below cuts at the
  // first one itself.
  rsid->Set(reinterpret_cast<const char*>(data), size);
  return true;
}

bool BaseRtpStringExtension::Parse(const uint8_t* data, size_t size, std::string* rsid) {
  if (size < 1 || size > StreamId::kMaxSize || data[0] == 0) return false;
  // The value carries no terminator, so strnlen is bounded by size: 'h' 'i' 0 0 gives "hi", while
  // sixteen nonzero bytes are kept whole.
  const char* text = reinterpret_cast<const char*>(data);
  *rsid = std::string(text, strnlen(text, size));
  return true;
}

bool BaseRtpStringExtension::Write(uint8_t* data, const StreamId& rsid) {
  // Neither a terminator nor a length is written, so the length has to travel outside the value.
  memcpy(data, rsid.data(), rsid.size());
  return true;
}

bool BaseRtpStringExtension::Write(uint8_t* data, const std::string& rsid) {
  memcpy(data, rsid.data(), rsid.size());
  return true;
}

const char* RtpStreamId::Uri() { return RtpExtension::kRtpStreamIdUri; }

const char* RepairedRtpStreamId::Uri() { return RtpExtension::kRepairedRtpStreamIdUri; }

const char* AudioRankingLevel::Uri() { return RtpExtension::kAudioRankingLevelUri; }

bool AudioRankingLevel::Parse(const uint8_t* data, size_t size, bool* ranking_flag,
                              uint8_t* ranking_level) {
  if (size != kValueSizeBytes) return false;
  *ranking_flag = (data[0] & 0x80) != 0;
  *ranking_level = data[0] & 0x7F;
  return true;
}

// Unlike AudioLevel::Write, this masks a level above 127 instead of checking it: 200 is sent as
// 72.
bool AudioRankingLevel::Write(uint8_t* data, bool ranking_flag, uint8_t ranking_level) {
  data[0] = static_cast<uint8_t>((ranking_flag ? 0x80 : 0x00) | (ranking_level & 0x7F));
  return true;
}

const char* PictureIdExtension::Uri() { return RtpExtension::kPictureIdUri; }

bool PictureIdExtension::Parse(const uint8_t* data, size_t size, PictureIdInfo* picture_id) {
  if (size != kValueSizeBytes) return false;
  picture_id->picid = ByteReader<uint16_t>::ReadBigEndian(data) & 0x7FFF;
  // Byte 2 packs two flags, two bits of tid and four of rpicdelta: 0xD3 sets both flags with tid 1
  // and rpicdelta 3.
  picture_id->has_tid = (data[2] & 0x80) != 0;
  picture_id->has_rpicdelta = (data[2] & 0x40) != 0;
  // tid and rpicdelta are extracted whether or not their flags are set, so has_tid and
  // has_rpicdelta decide if they mean anything.
  picture_id->tid = (data[2] >> 4) & 0x03;
  picture_id->rpicdelta = data[2] & 0x0F;
  picture_id->has_real_seq_num = (data[3] & 0x80) != 0;
  picture_id->d_bit = (data[3] & 0x40) != 0;
  picture_id->e_bit = (data[3] & 0x20) != 0;
  picture_id->w_value = (data[3] >> 3) & 0x03;
  // Bytes 4 and 5 count only when the flag is set; otherwise the field is 0 whatever they hold.
  picture_id->real_seq_num =
      picture_id->has_real_seq_num ? ByteReader<uint16_t>::ReadBigEndian(data + 4) : 0;
  return true;
}

bool PictureIdExtension::Write(uint8_t* data, const PictureIdInfo& picture_id) {
  ByteWriter<uint16_t>::WriteBigEndian(data, picture_id.picid & 0x7FFF);
  // Each flag is merged together with its value, so a leftover tid behind a false has_tid is not
  // sent. With tid 1 and rpicdelta 3 present the byte is 0x90 | 0x43 = 0xD3.
  data[2] = static_cast<uint8_t>((picture_id.has_tid ? 0x80 | ((picture_id.tid & 0x03) << 4) : 0) |
                                 (picture_id.has_rpicdelta ? 0x40 | (picture_id.rpicdelta & 0x0F)
                                                           : 0));
  data[3] = static_cast<uint8_t>((picture_id.has_real_seq_num ? 0x80 : 0) |
                                 (picture_id.d_bit ? 0x40 : 0) | (picture_id.e_bit ? 0x20 : 0) |
                                 ((picture_id.w_value & 0x03) << 3));
  ByteWriter<uint16_t>::WriteBigEndian(
      data + 4, picture_id.has_real_seq_num ? picture_id.real_seq_num : 0);
  return true;
}

const char* MediaExtensionData::Uri() { return RtpExtension::kMediaExtensionDataUri; }

bool MediaExtensionData::Parse(const uint8_t* data, size_t size, uint8_t* value) {
  if (size != kValueSizeBytes) return false;
  // The caller's value must have room for eight bytes and, as memcpy requires, must not overlap
  // data.
  memcpy(value, data, kValueSizeBytes);
  return true;
}

bool MediaExtensionData::Write(uint8_t* data, const uint8_t* value) {
  memcpy(data, value, kValueSizeBytes);
  return true;
}

}  // namespace webrtc
