#ifndef WEBRTC_VOICE_ENGINE_FILE_RECORDER_H_
#define WEBRTC_VOICE_ENGINE_FILE_RECORDER_H_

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

// Writes 10 ms frames into an audio file or stream: raw 16-bit PCM is
// resampled to the file's rate, other codecs are encoded by the file audio
// coder; stereo frames go into mono files averaged, mono frames into stereo
// files doubled. One owner drives a recorder.
class FileRecorder {
 public:
  // Every format is accepted here; the media file checks it when recording starts.
  static std::unique_ptr<FileRecorder> CreateFileRecorder(uint32_t instance_id, FileFormats format);
  // The same over the given coding module (for tests).
  static std::unique_ptr<FileRecorder> CreateFileRecorder(uint32_t instance_id, FileFormats format,
                                                          std::unique_ptr<FileCodingModule> module);
  virtual ~FileRecorder();
  FileRecorder(const FileRecorder&) = delete;
  FileRecorder& operator=(const FileRecorder&) = delete;

  virtual int32_t RegisterModuleFileCallback(FileCallback* callback);
  virtual FileFormats RecordingFileFormat() const { return file_format_; }
  // 0, or the failing step's result with the recorder stopped.
  virtual int32_t StartRecordingAudioFile(const char* file_name, const CodecInst& codec_inst,
                                          uint32_t notification_time_ms);
  virtual int32_t StartRecordingAudioFile(OutStream* destination_stream,
                                          const CodecInst& codec_inst,
                                          uint32_t notification_time_ms);
  virtual int32_t StopRecording();
  virtual bool IsRecording() const;
  virtual int32_t codec_info(CodecInst* codec_inst) const;
  // 0 or -1 for this frame.
  virtual int32_t RecordAudioToFile(const AudioFrame& frame);

 protected:
  FileRecorder(uint32_t instance_id, FileFormats format, std::unique_ptr<FileCodingModule> module);

 private:
  int32_t SetUpAudioEncoder();

  const FileFormats file_format_;
  mutable MediaFileImpl media_file_;
  CodecInst codec_;
  int8_t encoded_[3840];
  FileAudioCoder encoder_;
  FixedRatioResampler resampler_;
  AudioFrame channel_adapted_;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_FILE_RECORDER_H_
