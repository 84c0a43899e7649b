#ifndef WEBRTC_VOICE_ENGINE_FILE_PLAYER_H_
#define WEBRTC_VOICE_ENGINE_FILE_PLAYER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/modules/media_file/media_file_impl.h"
#include "webrtc/voice_engine/file_audio_coder.h"

namespace webrtc {

// Turns an audio file or stream into 10 ms blocks of 16-bit samples at the
// caller's rate: the media file reads it, the file audio coder decodes what
// is not raw PCM, the fixed-ratio resampler converts the rate. One owner
// drives a player; nothing allocates per block.
class FilePlayer {
 public:
  // A player for formats 1, 2, 4, 7, 8, 9 and 10; none for others.
  static std::unique_ptr<FilePlayer> CreateFilePlayer(uint32_t instance_id, FileFormats format);
  // The same over the given coding module (for tests).
  static std::unique_ptr<FilePlayer> CreateFilePlayer(uint32_t instance_id, FileFormats format,
                                                      std::unique_ptr<FileCodingModule> module);
  virtual ~FilePlayer();
  FilePlayer(const FilePlayer&) = delete;
  FilePlayer& operator=(const FilePlayer&) = delete;

  // 10 ms at frequency_hz into out (room for 1920 samples); length_in_samples
  // is per channel, 0 at the end of the file. -1 when not playing.
  virtual int Get10msAudioFromFile(int16_t* out_buffer, size_t* length_in_samples,
                                   int frequency_hz);
  virtual int RegisterModuleFileCallback(FileCallback* callback);
  virtual int StartPlayingFile(const char* file_name, bool loop, uint32_t start_position_ms,
                               float volume_scaling, uint32_t notification_ms,
                               uint32_t stop_position_ms, const CodecInst* codec_inst);
  virtual int StartPlayingFile(InStream* source_stream, uint32_t start_position_ms,
                               float volume_scaling, uint32_t notification_ms,
                               uint32_t stop_position_ms, const CodecInst* codec_inst);
  virtual int StopPlayingFile();
  virtual bool IsPlayingFile() const;
  virtual int GetPlayoutPosition(uint32_t* duration_ms);
  virtual int AudioCodec(CodecInst* codec_inst) const;
  // The rate the file is best mixed at; -1 when not playing.
  virtual int Frequency() const;
  // 0 for factors 0..2, else -1.
  virtual int SetAudioScaling(float scale_factor);

 protected:
  FilePlayer(uint32_t instance_id, FileFormats format, std::unique_ptr<FileCodingModule> module);

 private:
  // What the media file is asked to play: the codec record (the raw PCM one
  // this player builds, the caller's, or none) and the positions.
  struct PlayRequest {
    const CodecInst* codec() const { return raw_pcm ? &raw_pcm_codec : caller_codec; }
    bool raw_pcm = false;
    CodecInst raw_pcm_codec = {};
    const CodecInst* caller_codec = nullptr;
    uint32_t start_ms = 0;
    uint32_t stop_ms = 0;
  };
  PlayRequest RequestFor(const CodecInst* codec_inst, uint32_t start_position_ms,
                         uint32_t stop_position_ms, size_t raw_pcm_channels) const;
  int FinishStart();
  int SetUpAudioDecoder();

  const FileFormats file_format_;
  // mutable: the media file locks internally, its queries are not const.
  mutable MediaFileImpl media_file_;
  uint32_t decoded_length_ms_ = 0;
  FileAudioCoder decoder_;
  CodecInst codec_;
  int frames_per_packet_ = 0;
  int blocks_consumed_ = 0;
  FixedRatioResampler resampler_;
  float scaling_ = 1.0f;
  AudioFrame unresampled_;
  int8_t encoded_[3840];
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_FILE_PLAYER_H_
