#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSIONS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSIONS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/stream_id.h"

// The value formats of the header extensions. Each class names its type, its
// URI and its value size, and has a reader and a writer:
//   static bool Parse(const uint8_t* data, size_t size, <out values>);
//     false, leaving the outputs untouched, on a wrong length or value;
//   static size_t ValueSize(<values>);
//   static bool Write(uint8_t* data, <values>);   // ValueSize bytes.
// Packet::GetExtension / SetExtension use them by type.

namespace webrtc {

// RFC 5450: a signed 24-bit offset in RTP clock units.
class TransmissionOffset {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionTransmissionTimeOffset;
  static constexpr uint8_t kValueSizeBytes = 3;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, int32_t* rtp_time);
  static size_t ValueSize(int32_t) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, int32_t rtp_time);
};

// RFC 6464: voice activity in bit 7, the level in -dBov in bits 6-0.
class AudioLevel {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionAudioLevel;
  static constexpr uint8_t kValueSizeBytes = 1;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, bool* voice_activity, uint8_t* audio_level);
  static size_t ValueSize(bool, uint8_t) { return kValueSizeBytes; }
  // `audio_level` above 127 is a caller error (fatal check).
  static bool Write(uint8_t* data, bool voice_activity, uint8_t audio_level);
};

// Unsigned 24-bit 6.18 fixed-point seconds.
class AbsoluteSendTime {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionAbsoluteSendTime;
  static constexpr uint8_t kValueSizeBytes = 3;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, uint32_t* time_24bits);
  static size_t ValueSize(uint32_t) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, uint32_t time_24bits);
};

// Rotation in degrees (0, 90, 180, 270) in bits 1-0.
class VideoOrientation {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionVideoRotation;
  static constexpr uint8_t kValueSizeBytes = 1;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, int* rotation_degrees);
  static size_t ValueSize(int) { return kValueSizeBytes; }
  // Any value other than 90, 180 and 270 is written as 0.
  static bool Write(uint8_t* data, int rotation_degrees);
};

class TransportSequenceNumber {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionTransportSequenceNumber;
  static constexpr uint8_t kValueSizeBytes = 2;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, uint16_t* value);
  static size_t ValueSize(uint16_t) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, uint16_t value);
};

// 12-bit minimum and maximum in units of 10 ms; limits in 0-40950 ms.
class PlayoutDelayLimits {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionPlayoutDelay;
  static constexpr uint8_t kValueSizeBytes = 3;
  static constexpr int kGranularityMs = 10;
  static constexpr int kMaxMs = 0xfff * kGranularityMs;
  static const char* Uri();

  // Refuses a maximum below the minimum.
  static bool Parse(const uint8_t* data, size_t size, PlayoutDelay* playout_delay);
  static size_t ValueSize(const PlayoutDelay&) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, const PlayoutDelay& playout_delay);
};

// 0 unspecified, 1 screen share; other values are refused.
class VideoContentTypeExtension {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionVideoContentType;
  static constexpr uint8_t kValueSizeBytes = 1;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, uint8_t* content_type);
  static size_t ValueSize(uint8_t) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, uint8_t content_type);
};

// Six 16-bit millisecond deltas from the capture time.
class VideoTimingExtension {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionVideoTiming;
  static constexpr uint8_t kValueSizeBytes = 12;
  // Field indices for WriteField.
  static constexpr size_t kPacerExitDeltaIndex = 3;
  static constexpr size_t kNetworkTimestampDeltaIndex = 4;
  static constexpr size_t kNetwork2TimestampDeltaIndex = 5;
  static const char* Uri();

  // Marks the result as a timing frame.
  static bool Parse(const uint8_t* data, size_t size, VideoSendTiming* timing);
  static size_t ValueSize(const VideoSendTiming&) { return kValueSizeBytes; }
  // The first four deltas; the two network fields are written as 0.
  static bool Write(uint8_t* data, const VideoSendTiming& timing);
  // One delta at field `index` of a value already written.
  static bool WriteField(uint8_t* data, uint16_t delta_ms, size_t index);
};

// RFC 8852 stream ids: 1-16 bytes of text whose first byte is not 0.
class BaseRtpStringExtension {
 public:
  static bool Parse(const uint8_t* data, size_t size, StreamId* rsid);
  // Up to the first zero byte.
  static bool Parse(const uint8_t* data, size_t size, std::string* rsid);
  static size_t ValueSize(const StreamId& rsid) { return rsid.size(); }
  static size_t ValueSize(const std::string& rsid) { return rsid.size(); }
  static bool Write(uint8_t* data, const StreamId& rsid);
  static bool Write(uint8_t* data, const std::string& rsid);
};

class RtpStreamId : public BaseRtpStringExtension {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionRtpStreamId;
  static const char* Uri();
};

class RepairedRtpStreamId : public BaseRtpStringExtension {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionRepairedRtpStreamId;
  static const char* Uri();
};

// The ranking flag in bit 7, the ranking level in bits 6-0.
class AudioRankingLevel {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionAudioRankingLevel;
  static constexpr uint8_t kValueSizeBytes = 1;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, bool* ranking_flag, uint8_t* ranking_level);
  static size_t ValueSize(bool, uint8_t) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, bool ranking_flag, uint8_t ranking_level);
};

// The system's picture id value (PictureIdInfo) in 6 bytes.
class PictureIdExtension {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionPictureId;
  static constexpr uint8_t kValueSizeBytes = 6;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, PictureIdInfo* picture_id);
  static size_t ValueSize(const PictureIdInfo&) { return kValueSizeBytes; }
  // Every bit of an absent field is written as 0.
  static bool Write(uint8_t* data, const PictureIdInfo& picture_id);
};

// Eight opaque bytes copied unchanged.
class MediaExtensionData {
 public:
  static constexpr RTPExtensionType kId = kRtpExtensionMediaExtensionData;
  static constexpr uint8_t kValueSizeBytes = 8;
  static const char* Uri();

  static bool Parse(const uint8_t* data, size_t size, uint8_t* value);
  static size_t ValueSize(const uint8_t*) { return kValueSizeBytes; }
  static bool Write(uint8_t* data, const uint8_t* value);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSIONS_H_
