#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_CODEC_DATABASE_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_CODEC_DATABASE_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codec_database/generic_decoder.h"
#include "webrtc/modules/video_coding/codec_database/generic_encoder.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace webrtc {

class VCMEncodedFrameCallback;

// The codec-specific settings used where none were configured; every byte
// not named below is zero.
// VP8: resilient stream, 1 temporal layer, denoising and frame dropping on,
// a key frame every 3000 frames.
VideoCodecVP8 DefaultVp8CodecSettings();
// VP9: resilience, denoising, frame dropping, adaptive QP and automatic
// resize on, 1 temporal and 1 spatial layer, a key frame every 3000 frames.
VideoCodecVP9 DefaultVp9CodecSettings();
// H.264: frame dropping on, a key frame every 3000 frames, constrained
// baseline, 3 temporal layers, no SPS or PPS.
VideoCodecH264 DefaultH264CodecSettings();

// The codecs of one video coding module and the coding objects made from
// them: on the send side the borrowed encoder, the send codec and the
// generic encoder over them; on the receive side the receive codecs and
// borrowed external decoders by payload type and the current decoder. No
// lock: the owning sender or receiver locks.
class CodecDatabase {
 public:
  static constexpr size_t kDefaultPayloadSize = 1440;

  // `encoded_frame_callback` (not owned) gets the generic encoder's output;
  // null in a receive-side database.
  explicit CodecDatabase(VCMEncodedFrameCallback* encoded_frame_callback);
  CodecDatabase(const CodecDatabase&) = delete;
  CodecDatabase& operator=(const CodecDatabase&) = delete;
  // Releases the generic encoder and the current decoder before deleting
  // them; a borrowed encoder or external decoder is released, never deleted.
  ~CodecDatabase();

  int number_of_cores() const { return number_of_cores_; }
  size_t max_payload_size() const { return max_payload_size_; }
  // True until a send codec built the generic encoder.
  bool pending_encoder_reset() const { return pending_encoder_reset_; }
  // The largest send picture seen so far; 0 x 0 before the first.
  uint16_t history_highest_width() const { return history_highest_width_; }
  uint16_t history_highest_height() const { return history_highest_height_; }

  // Send side. Rebuilds the generic encoder over the external encoder when
  // the new send codec needs it (an H.264 size change within the largest
  // area seen so far does not); false when the encoder refused it.
  bool SetSendCodec(const VideoCodecSettings& settings, int number_of_cores,
                    size_t max_payload_size);
  // `encoder` (not owned) codes `payload_type`; the next SetSendCodec
  // rebuilds. It must stay alive until it is deregistered or the database
  // is gone (the destructor releases it).
  void RegisterExternalEncoder(VideoEncoder* encoder, uint8_t payload_type, bool internal_source);
  // False for another payload type; `was_send_codec` tells whether the
  // send codec went with it.
  bool DeregisterExternalEncoder(uint8_t payload_type, bool* was_send_codec);
  VCMGenericEncoder* GetEncoder() { return encoder_.get(); }
  bool MatchesCurrentResolution(int width, int height) const;
  const VideoCodecSettings& send_codec() const { return send_codec_; }

  // Receive side. False for negative cores or an unknown codec type; a
  // codec of the same payload type is replaced.
  bool RegisterReceiveCodec(const VideoCodecSettings& settings, int number_of_cores,
                            bool require_key_frame);
  bool DeregisterReceiveCodec(uint8_t payload_type);
  // `decoder` (not owned) decodes `payload_type` instead of an internal one.
  void RegisterExternalDecoder(VideoDecoder* decoder, uint8_t payload_type);
  bool DeregisterExternalDecoder(uint8_t payload_type);
  // The decoder for `frame`'s payload type, made, initialised and bound to
  // `callback` when the type changed (payload type 0 keeps the current
  // one); null when there is none.
  VCMGenericDecoder* GetDecoder(const EncodedFrameRecord& frame,
                                VCMDecodedFrameCallback* callback);
  // The settings of the current decoder's codec.
  const VideoCodecSettings& receive_codec() const { return receive_codec_; }

 private:
  struct DecoderItem {
    std::unique_ptr<VideoCodecSettings> settings;
    int number_of_cores = 0;
    bool require_key_frame = false;
  };
  bool RequiresEncoderReset(const VideoCodecSettings& new_send_codec);
  std::unique_ptr<VCMGenericDecoder> CreateAndInitDecoder(const EncodedFrameRecord& frame);
  void ReleaseCurrentDecoder();

  struct ExternalDecoderItem {
    uint8_t payload_type = 0;
    VideoDecoder* decoder = nullptr;  // not owned
  };

  int number_of_cores_ = 0;
  size_t max_payload_size_ = kDefaultPayloadSize;
  bool pending_encoder_reset_ = true;
  VideoCodecSettings send_codec_;
  VideoCodecSettings receive_codec_;
  uint8_t encoder_payload_type_ = 0;
  VideoEncoder* external_encoder_ = nullptr;  // not owned
  bool internal_source_ = false;
  VCMEncodedFrameCallback* const encoded_frame_callback_;
  std::unique_ptr<VCMGenericEncoder> encoder_;
  std::unique_ptr<VCMGenericDecoder> current_decoder_;
  std::map<uint8_t, DecoderItem> decoders_;
  std::map<uint8_t, ExternalDecoderItem> external_decoders_;
  uint16_t history_highest_width_ = 0;
  uint16_t history_highest_height_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_CODEC_DATABASE_H_
