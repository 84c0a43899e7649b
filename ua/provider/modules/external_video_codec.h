#ifndef UA_PROVIDER_MODULES_EXTERNAL_VIDEO_CODEC_H_
#define UA_PROVIDER_MODULES_EXTERNAL_VIDEO_CODEC_H_

#include <stdint.h>

// What passes between the SDK and an application's own H.264 codec. The
// application's objects live outside this program; these records and
// operations bind whatever stands in their place.

struct ExternalVideoCodecSettings {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t start_bitrate_kbps = 0;
  uint32_t max_bitrate_kbps = 0;
  uint32_t min_bitrate_kbps = 0;
  uint32_t target_bitrate_kbps = 0;
  int32_t key_frame_interval = 0;
  uint32_t max_qp = 0;
  uint32_t max_framerate = 0;
  int32_t codec_type = 0;  // 2: H.264
  int32_t mode = 0;        // the engine's codec mode
};

struct ExternalEncodedFrame {
  const uint8_t* data = nullptr;
  uint64_t length = 0;  // bytes of the frame
  uint64_t size = 0;    // bytes of the buffer
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rtp_timestamp = 0;  // 90 kHz
  int32_t frame_type = 0;      // 3 key, 4 delta
  int32_t rotation = 0;
  int64_t capture_time_ms = 0;
};

struct ExternalVideoFrame {
  uint64_t reserved64[4] = {0, 0, 0, 0};
  int32_t reserved32 = 0;
  const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t strides[3] = {0, 0, 0};
  int32_t width = 0;
  int32_t height = 0;
  int64_t timestamp = 0;  // the low 32 bits are the RTP timestamp of a decoded picture
  int32_t rotation = 0;
  int32_t trailing = 0;
};

// Where an application decoder hands its pictures: 0 taken, -1 not delivered.
class ExternalDecoderSink {
 public:
  virtual int32_t OnDecoded(const ExternalVideoFrame* frame) = 0;

 protected:
  virtual ~ExternalDecoderSink() = default;
};

class ExternalVideoDecoder {
 public:
  virtual ~ExternalVideoDecoder() = default;
  virtual int32_t Init(const ExternalVideoCodecSettings* settings, int32_t number_of_cores) = 0;
  virtual int32_t Decode(const ExternalEncodedFrame* frame) = 0;
  virtual int32_t RegisterSink(ExternalDecoderSink* sink) = 0;
  virtual int32_t Release() = 0;
};

// Makes the application's decoders; the factory that holds it owns it.
class ExternalVideoDecoderSource {
 public:
  virtual ~ExternalVideoDecoderSource() = default;
  // Null when it has none.
  virtual ExternalVideoDecoder* CreateDecoder() = 0;
};

// Where an application encoder hands each encoded H.264 frame (Annex B,
// `size` bytes): 0 delivered, -4 no NAL unit found, -1 refused.
class ExternalEncoderSink {
 public:
  virtual int32_t OnEncoded(const ExternalEncodedFrame* frame) = 0;

 protected:
  virtual ~ExternalEncoderSink() = default;
};

// Every operation answers 0 on success.
class ExternalVideoEncoder {
 public:
  virtual ~ExternalVideoEncoder() = default;
  virtual int32_t Init(const ExternalVideoCodecSettings* settings, int32_t number_of_cores,
                       uint64_t max_payload_size) = 0;
  virtual int32_t Encode(const ExternalVideoFrame* frame, bool key_frame) = 0;
  virtual int32_t RegisterSink(ExternalEncoderSink* sink) = 0;
  // `packet_loss` as the engine gives it (a fraction of 255).
  virtual int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) = 0;
  virtual int32_t SetRates(uint32_t bitrate_kbps, uint32_t framerate) = 0;
  virtual int32_t Release() = 0;
};

// Makes the application's encoders; the factory that holds it owns it.
class ExternalVideoEncoderSource {
 public:
  virtual ~ExternalVideoEncoderSource() = default;
  virtual ExternalVideoEncoder* CreateEncoder() = 0;
};

#endif  // UA_PROVIDER_MODULES_EXTERNAL_VIDEO_CODEC_H_
