#ifndef WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_IMPL_H_
#define WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/modules/media_file/media_file_utility.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/stream.h"

namespace webrtc {

// Plays or records one audio file or stream at a time: validates the
// request, opens the file, lets ModuleFileUtility parse or write the
// format, tracks the playout position and recorded duration, and tells a
// callback about notification times and the end of a file. It moves bytes
// only; decoding, encoding and resampling belong to the file player and
// recorder. Reads come from audio threads, starts and stops from API
// threads; callbacks are made with only the callback lock held.
class MediaFileImpl : public Module {
 public:
  static constexpr size_t kMaxFileNameSize = 512;

  explicit MediaFileImpl(int32_t id);
  ~MediaFileImpl();
  MediaFileImpl(const MediaFileImpl&) = delete;
  MediaFileImpl& operator=(const MediaFileImpl&) = delete;

  // Not used: -1 and 0 with a warning trace.
  int64_t TimeUntilNextProcess() override;
  void Process() override;

  // Reads 10 ms into the buffer; the length becomes the bytes read (0 at
  // the end of the file, which stops playing). 0, or -1 when not playing.
  int32_t PlayoutData(int8_t* audio_buffer, size_t& data_length_in_bytes);
  int32_t PlayoutStereoData(int8_t* audio_buffer_left, int8_t* audio_buffer_right,
                            size_t& data_length_in_bytes);
  int32_t StartPlayingAudioFile(const char* file_name, uint32_t notification_time_ms, bool loop,
                                FileFormats format, const CodecInst* codec_inst,
                                uint32_t start_point_ms, uint32_t stop_point_ms);
  int32_t StartPlayingAudioStream(InStream& stream, uint32_t notification_time_ms,
                                  FileFormats format, const CodecInst* codec_inst,
                                  uint32_t start_point_ms, uint32_t stop_point_ms);
  int32_t StopPlaying();
  bool IsPlaying();
  int32_t PlayoutPositionMs(uint32_t& position_ms) const;

  // Writes the bytes; -1 when not recording or after a short write.
  int32_t IncomingData(const int8_t* audio_buffer, size_t buffer_length);
  int32_t StartRecordingAudioFile(const char* file_name, FileFormats format,
                                  const CodecInst& codec_inst, uint32_t notification_time_ms,
                                  uint32_t max_size_bytes);
  int32_t StartRecordingAudioStream(OutStream& stream, FileFormats format,
                                    const CodecInst& codec_inst, uint32_t notification_time_ms);
  int32_t StopRecording();
  bool IsRecording();
  int32_t RecordDurationMs(uint32_t& duration_ms);

  bool IsStereo();
  int32_t SetModuleFileCallback(FileCallback* callback);
  int32_t FileDurationMs(const char* file_name, uint32_t& duration_ms, FileFormats format,
                         uint32_t freq_in_hz = 16000);
  int32_t codec_info(CodecInst& codec_inst) const;

 private:
  static bool ValidFileFormat(FileFormats format, const CodecInst* codec_inst);
  static bool ValidFileName(const char* file_name);
  static bool ValidFilePositions(uint32_t start_point_ms, uint32_t stop_point_ms);
  static bool ValidFrequency(uint32_t frequency);
  void HandlePlayCallbacks(int32_t bytes_read);
  int32_t StartPlayingStream(InStream& stream, bool loop, uint32_t notification_time_ms,
                             FileFormats format, const CodecInst* codec_inst,
                             uint32_t start_point_ms, uint32_t stop_point_ms);
  int32_t StopPlayingLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  int32_t StopRecordingLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void SetFileName(const char* file_name) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const int32_t id_;
  rtc::CriticalSection lock_;
  rtc::CriticalSection callback_lock_;
  std::unique_ptr<ModuleFileUtility> utility_ RTC_GUARDED_BY(lock_);
  CodecInst codec_ RTC_GUARDED_BY(lock_);
  InStream* in_stream_ RTC_GUARDED_BY(lock_) = nullptr;
  OutStream* out_stream_ RTC_GUARDED_BY(lock_) = nullptr;
  FileFormats file_format_ RTC_GUARDED_BY(lock_) = static_cast<FileFormats>(-1);
  uint32_t record_duration_ms_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t playout_position_ms_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t notification_ms_ RTC_GUARDED_BY(lock_) = 0;
  bool is_playing_ RTC_GUARDED_BY(lock_) = false;
  bool is_recording_ RTC_GUARDED_BY(lock_) = false;
  bool is_stereo_ RTC_GUARDED_BY(lock_) = false;
  // The file this object opened and must close.
  std::unique_ptr<FileWrapper> owned_file_ RTC_GUARDED_BY(lock_);
  char file_name_[kMaxFileNameSize] RTC_GUARDED_BY(lock_);
  FileCallback* callback_ RTC_GUARDED_BY(callback_lock_) = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_IMPL_H_
