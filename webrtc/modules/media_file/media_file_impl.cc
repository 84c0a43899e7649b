#include "webrtc/modules/media_file/media_file_impl.h"

#include <string.h>
#include <strings.h>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

namespace {

constexpr int kStereoEngineMode = 17;
constexpr uint32_t kMinPlayDurationMs = 20;

void ClearCodec(CodecInst* codec) {
  codec->pltype = 0;
  codec->plname[0] = '\0';
}

}  // namespace

MediaFileImpl::MediaFileImpl(int32_t id) : id_(id) {
  memset(&codec_, 0, sizeof(codec_));
  file_name_[0] = '\0';
  Trace::Add(kTraceMemory, kTraceFile, id_, "Created");
}

MediaFileImpl::~MediaFileImpl() {
  Trace::Add(kTraceMemory, kTraceFile, id_, "~MediaFileImpl()");
  rtc::CritScope lock(&lock_);
  if (is_playing_) StopPlayingLocked();
  if (is_recording_) StopRecordingLocked();
}

int64_t MediaFileImpl::TimeUntilNextProcess() {
  Trace::Add(kTraceWarning, kTraceFile, id_,
             "TimeUntilNextProcess: This method is not used by MediaFile class.");
  return -1;
}

void MediaFileImpl::Process() {
  Trace::Add(kTraceWarning, kTraceFile, id_,
             "Process: This method is not used by MediaFile class.");
}

bool MediaFileImpl::ValidFileFormat(FileFormats format, const CodecInst* codec_inst) {
  if (codec_inst == nullptr &&
      (format == kFileFormatPreencodedFile || format == kFileFormatPcm8kHzFile ||
       format == kFileFormatPcm16kHzFile || format == kFileFormatPcm32kHzFile ||
       format == kFileFormatPcm48kHzFile)) {
    Trace::Add(kTraceError, kTraceFile, -1, "Codec info required for file format specified!");
    return false;
  }
  return true;
}

bool MediaFileImpl::ValidFileName(const char* file_name) {
  if (file_name == nullptr || file_name[0] == '\0') {
    Trace::Add(kTraceError, kTraceFile, -1, "FileName not specified!");
    return false;
  }
  return true;
}

bool MediaFileImpl::ValidFilePositions(uint32_t start_point_ms, uint32_t stop_point_ms) {
  if (start_point_ms == 0 && stop_point_ms == 0) return true;  // The whole file.
  if (stop_point_ms == 0) return true;
  if (start_point_ms >= stop_point_ms) {
    Trace::Add(kTraceError, kTraceFile, -1, "startPointMs must be less than stopPointMs!");
    return false;
  }
  if (stop_point_ms - start_point_ms < kMinPlayDurationMs) {
    Trace::Add(kTraceError, kTraceFile, -1, "minimum play duration for files is 20 ms!");
    return false;
  }
  return true;
}

bool MediaFileImpl::ValidFrequency(uint32_t frequency) {
  if (frequency == 8000 || frequency == 16000 || frequency == 32000 || frequency == 48000) {
    return true;
  }
  Trace::Add(kTraceError, kTraceFile, -1, "Frequency should be 8000, 16000 or 32000 ,48000 (Hz)");
  return false;
}

void MediaFileImpl::SetFileName(const char* file_name) {
  strncpy(file_name_, file_name, kMaxFileNameSize - 1);
  file_name_[kMaxFileNameSize - 1] = '\0';
}

int32_t MediaFileImpl::PlayoutData(int8_t* buffer, size_t& data_length_in_bytes) {
  Trace::Add(kTraceStream, kTraceFile, id_, "MediaFileImpl::PlayoutData(buffer= 0x%p, bufLen= %zu)",
             buffer, data_length_in_bytes);
  const size_t buffer_length = data_length_in_bytes;
  data_length_in_bytes = 0;
  if (buffer == nullptr || buffer_length == 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "Buffer pointer or length is NULL!");
    return -1;
  }
  int32_t bytes_read = 0;
  {
    rtc::CritScope lock(&lock_);
    if (!is_playing_) {
      Trace::Add(kTraceWarning, kTraceFile, id_, "Not currently playing!");
      return -1;
    }
    if (!utility_) {
      Trace::Add(kTraceError, kTraceFile, id_, "Playing, but no FileUtility object!");
      StopPlayingLocked();
      return -1;
    }
    switch (file_format_) {
      case kFileFormatWavFile:
        bytes_read = is_stereo_ ? utility_->ReadWavDataAsStereo(*in_stream_, buffer, buffer_length)
                                : utility_->ReadWavDataAsMono(*in_stream_, buffer, buffer_length);
        break;
      case kFileFormatCompressedFile:
        bytes_read = utility_->ReadCompressedData(*in_stream_, buffer, buffer_length);
        break;
      case kFileFormatPreencodedFile:
        bytes_read = utility_->ReadPreEncodedData(*in_stream_, buffer, buffer_length);
        if (bytes_read > 0) {
          data_length_in_bytes = static_cast<size_t>(bytes_read);
          return 0;
        }
        break;
      case kFileFormatPcm8kHzFile:
      case kFileFormatPcm16kHzFile:
      case kFileFormatPcm32kHzFile:
      case kFileFormatPcm48kHzFile:
        bytes_read = utility_->ReadPCMData(*in_stream_, buffer, buffer_length);
        break;
      default:
        Trace::Add(kTraceError, kTraceFile, id_, "Invalid file format: %d", file_format_);
        break;
    }
    if (bytes_read > 0) data_length_in_bytes = static_cast<size_t>(bytes_read);
  }
  HandlePlayCallbacks(bytes_read);
  return 0;
}

void MediaFileImpl::HandlePlayCallbacks(int32_t bytes_read) {
  bool notify = false;
  bool ended = false;
  uint32_t position_ms = 0;
  {
    rtc::CritScope lock(&lock_);
    if (bytes_read > 0) {
      playout_position_ms_ = utility_ ? utility_->PlayoutPosition() : playout_position_ms_;
      if (notification_ms_ > 0 && playout_position_ms_ >= notification_ms_) {
        notification_ms_ = 0;
        notify = true;
        position_ms = playout_position_ms_;
      }
    } else {
      StopPlayingLocked();
      ended = true;
    }
  }
  rtc::CritScope lock(&callback_lock_);
  if (!callback_) return;
  if (notify) callback_->PlayNotification(id_, position_ms);
  if (ended) callback_->PlayFileEnded(id_);
}

int32_t MediaFileImpl::PlayoutStereoData(int8_t* left, int8_t* right,
                                         size_t& data_length_in_bytes) {
  Trace::Add(kTraceStream, kTraceFile, id_,
             "MediaFileImpl::PlayoutStereoData(Left = 0x%p, Right = 0x%p, Len= %zu)", left, right,
             data_length_in_bytes);
  const size_t buffer_length = data_length_in_bytes;
  data_length_in_bytes = 0;
  if (left == nullptr || right == nullptr || buffer_length == 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "A buffer pointer or the length is NULL!");
    return -1;
  }
  int32_t bytes_read = 0;
  {
    rtc::CritScope lock(&lock_);
    if (!is_playing_ || !is_stereo_) {
      Trace::Add(kTraceWarning, kTraceFile, id_, "Not currently playing stereo!");
      return -1;
    }
    if (!utility_) {
      Trace::Add(kTraceError, kTraceFile, id_,
                 "Playing stereo, but the FileUtility objects is NULL!");
      StopPlayingLocked();
      return -1;
    }
    if (file_format_ == kFileFormatWavFile) {
      bytes_read = utility_->ReadWavDataAsStereo(*in_stream_, left, right, buffer_length);
      if (bytes_read > 0) data_length_in_bytes = static_cast<size_t>(bytes_read);
    } else {
      Trace::Add(kTraceError, kTraceFile, id_,
                 "Trying to read non-WAV as stereo audio (not supported)");
    }
  }
  HandlePlayCallbacks(bytes_read);
  return 0;
}

int32_t MediaFileImpl::StartPlayingAudioFile(const char* file_name, uint32_t notification_time_ms,
                                             bool loop, FileFormats format,
                                             const CodecInst* codec_inst, uint32_t start_point_ms,
                                             uint32_t stop_point_ms) {
  if (!ValidFileName(file_name) || !ValidFileFormat(format, codec_inst) ||
      !ValidFilePositions(start_point_ms, stop_point_ms)) {
    return -1;
  }
  if (start_point_ms != 0 && stop_point_ms != 0 && !loop &&
      notification_time_ms > stop_point_ms - start_point_ms) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "specified notification time is longer than amount of ms that will be played");
    return -1;
  }
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  if (!file->OpenFile(file_name, true)) {
    Trace::Add(kTraceError, kTraceFile, id_, "Could not open input file %s", file_name);
    return -1;
  }
  if (StartPlayingStream(*file, loop, notification_time_ms, format, codec_inst, start_point_ms,
                         stop_point_ms) == -1) {
    return -1;  // `file` is closed and deleted.
  }
  rtc::CritScope lock(&lock_);
  owned_file_ = std::move(file);
  SetFileName(file_name);
  return 0;
}

int32_t MediaFileImpl::StartPlayingAudioStream(InStream& stream, uint32_t notification_time_ms,
                                               FileFormats format, const CodecInst* codec_inst,
                                               uint32_t start_point_ms, uint32_t stop_point_ms) {
  return StartPlayingStream(stream, false, notification_time_ms, format, codec_inst, start_point_ms,
                            stop_point_ms);
}

int32_t MediaFileImpl::StartPlayingStream(InStream& stream, bool /*loop*/,
                                          uint32_t notification_time_ms, FileFormats format,
                                          const CodecInst* codec_inst, uint32_t start_point_ms,
                                          uint32_t stop_point_ms) {
  if (!ValidFileFormat(format, codec_inst) || !ValidFilePositions(start_point_ms, stop_point_ms)) {
    return -1;
  }
  rtc::CritScope lock(&lock_);
  if (is_playing_ || is_recording_) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "StartPlaying called, but already playing or recording file %s",
               file_name_[0] == '\0' ? "(name not set)" : file_name_);
    return -1;
  }
  if (utility_) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "StartPlaying called, but FileUtilityObj already exists!");
    StopPlayingLocked();
    return -1;
  }
  utility_.reset(new ModuleFileUtility(id_));
  switch (format) {
    case kFileFormatWavFile:
      if (utility_->InitWavReading(stream, start_point_ms, stop_point_ms) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Not a valid WAV file!");
        StopPlayingLocked();
        return -1;
      }
      break;
    case kFileFormatCompressedFile:
      if (utility_->InitCompressedReading(stream, start_point_ms, stop_point_ms) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Not a valid Compressed file!");
        StopPlayingLocked();
        return -1;
      }
      break;
    case kFileFormatPreencodedFile:
      if (utility_->InitPreEncodedReading(stream, *codec_inst) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Not a valid PreEncoded file!");
        StopPlayingLocked();
        return -1;
      }
      break;
    case kFileFormatPcm8kHzFile:
    case kFileFormatPcm16kHzFile:
    case kFileFormatPcm32kHzFile:
    case kFileFormatPcm48kHzFile:
      if (!ValidFrequency(static_cast<uint32_t>(codec_inst->plfreq)) ||
          utility_->InitPCMReading(stream, start_point_ms, stop_point_ms,
                                   static_cast<uint32_t>(codec_inst->plfreq)) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Not a valid raw 8 or 16 KHz PCM file!");
        StopPlayingLocked();
        return -1;
      }
      break;
    default:
      Trace::Add(kTraceError, kTraceFile, id_, "Invalid file format: %d", format);
      break;
  }
  if (utility_->codec_info(&codec_) == -1) {
    Trace::Add(kTraceError, kTraceFile, id_, "Failed to retrieve codec info!");
    StopPlayingLocked();
    return -1;
  }
  if (format == kFileFormatWavFile) {
    codec_.channels = KivGlobalConfig::GetEngineMode() == kStereoEngineMode ? 2 : 1;
  }
  is_stereo_ = codec_.channels == 2;
  is_playing_ = true;
  playout_position_ms_ = utility_->PlayoutPosition();
  in_stream_ = &stream;
  notification_ms_ = notification_time_ms;
  file_format_ = format;
  return 0;
}

int32_t MediaFileImpl::StopPlaying() {
  rtc::CritScope lock(&lock_);
  return StopPlayingLocked();
}

int32_t MediaFileImpl::StopPlayingLocked() {
  is_stereo_ = false;
  utility_.reset();
  if (owned_file_ && in_stream_ == owned_file_.get()) owned_file_.reset();
  in_stream_ = nullptr;
  ClearCodec(&codec_);
  if (!is_playing_) {
    Trace::Add(kTraceWarning, kTraceFile, id_, "playing is not active!");
    return -1;
  }
  is_playing_ = false;
  return 0;
}

bool MediaFileImpl::IsPlaying() {
  Trace::Add(kTraceStream, kTraceFile, id_, "MediaFileImpl::IsPlaying()");
  rtc::CritScope lock(&lock_);
  return is_playing_;
}

int32_t MediaFileImpl::PlayoutPositionMs(uint32_t& position_ms) const {
  rtc::CritScope lock(&lock_);
  position_ms = is_playing_ ? playout_position_ms_ : 0;
  return is_playing_ ? 0 : -1;
}

int32_t MediaFileImpl::IncomingData(const int8_t* buffer, size_t buffer_length) {
  Trace::Add(kTraceStream, kTraceFile, id_, "MediaFile::IncomingData(buffer= 0x%p, bufLen= %zu",
             buffer, buffer_length);
  if (buffer == nullptr || buffer_length == 0) {
    Trace::Add(kTraceError, kTraceFile, id_, "Buffer pointer or length is NULL!");
    return -1;
  }
  bool notify = false;
  bool ended = false;
  uint32_t duration_ms = 0;
  {
    rtc::CritScope lock(&lock_);
    if (!is_recording_) {
      Trace::Add(kTraceWarning, kTraceFile, id_, "Not currently recording!");
      return -1;
    }
    if (out_stream_ == nullptr) {
      Trace::Add(kTraceError, kTraceFile, id_, "Recording is active, but output stream is NULL!");
      return -1;
    }
    int32_t bytes_written = 0;
    uint32_t samples_written = static_cast<uint32_t>(codec_.pacsize);
    if (utility_) {
      switch (file_format_) {
        case kFileFormatWavFile:
          bytes_written = utility_->WriteWavData(*out_stream_, buffer, buffer_length);
          if (bytes_written > 0 && strncasecmp(codec_.plname, "L16", 4) == 0) {
            samples_written = static_cast<uint32_t>(bytes_written) / 2;
          }
          break;
        case kFileFormatCompressedFile:
          bytes_written = utility_->WriteCompressedData(*out_stream_, buffer, buffer_length);
          break;
        case kFileFormatPreencodedFile:
          bytes_written = utility_->WritePreEncodedData(*out_stream_, buffer, buffer_length);
          break;
        case kFileFormatPcm8kHzFile:
        case kFileFormatPcm16kHzFile:
        case kFileFormatPcm32kHzFile:
        case kFileFormatPcm48kHzFile:
          bytes_written = utility_->WritePCMData(*out_stream_, buffer, buffer_length);
          if (bytes_written > 0) samples_written = static_cast<uint32_t>(bytes_written) / 2;
          break;
        default:
          Trace::Add(kTraceError, kTraceFile, id_, "Invalid file format: %d", file_format_);
          break;
      }
    } else if (out_stream_->Write(buffer, buffer_length)) {
      bytes_written = static_cast<int32_t>(buffer_length);
    }
    if (codec_.plfreq >= 1000) record_duration_ms_ += samples_written / (codec_.plfreq / 1000);
    if (notification_ms_ > 0 && record_duration_ms_ >= notification_ms_) {
      notification_ms_ = 0;
      notify = true;
      duration_ms = record_duration_ms_;
    }
    if (bytes_written < static_cast<int32_t>(buffer_length)) {
      Trace::Add(kTraceWarning, kTraceFile, id_, "Failed to write all requested bytes!");
      StopRecordingLocked();
      ended = true;
    }
  }
  rtc::CritScope lock(&callback_lock_);
  if (callback_) {
    if (notify) callback_->RecordNotification(id_, duration_ms);
    if (ended) {
      callback_->RecordFileEnded(id_);
      return -1;
    }
  }
  return 0;
}

int32_t MediaFileImpl::StartRecordingAudioFile(const char* file_name, FileFormats format,
                                               const CodecInst& codec_inst,
                                               uint32_t notification_time_ms,
                                               uint32_t max_size_bytes) {
  if (!ValidFileName(file_name) || !ValidFileFormat(format, &codec_inst)) return -1;
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  if (!file->OpenFile(file_name, false)) {
    Trace::Add(kTraceError, kTraceFile, id_, "Could not open output file '%s' for writing!",
               file_name);
    return -1;
  }
  if (max_size_bytes != 0) file->SetMaxFileSize(max_size_bytes);
  if (StartRecordingAudioStream(*file, format, codec_inst, notification_time_ms) == -1) return -1;
  rtc::CritScope lock(&lock_);
  owned_file_ = std::move(file);
  SetFileName(file_name);
  return 0;
}

int32_t MediaFileImpl::StartRecordingAudioStream(OutStream& stream, FileFormats format,
                                                 const CodecInst& codec_inst,
                                                 uint32_t notification_time_ms) {
  rtc::CritScope lock(&lock_);
  if (is_recording_ || is_playing_) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "StartRecording called, but already recording or playing file %s!", file_name_);
    return -1;
  }
  if (utility_) {
    Trace::Add(kTraceError, kTraceFile, id_,
               "StartRecording called, but fileUtilityObj already exists!");
    StopRecordingLocked();
    return -1;
  }
  std::unique_ptr<ModuleFileUtility> utility(new ModuleFileUtility(id_));
  switch (format) {
    case kFileFormatWavFile:
      if (utility->InitWavWriting(stream, codec_inst) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Failed to initialize WAV file!");
        return -1;
      }
      break;
    case kFileFormatCompressedFile:
      if (utility->InitCompressedWriting(stream, codec_inst) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Failed to initialize Compressed file!");
        return -1;
      }
      break;
    case kFileFormatPreencodedFile:
      if (utility->InitPreEncodedWriting(stream, codec_inst) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Failed to initialize Pre-Encoded file!");
        return -1;
      }
      break;
    case kFileFormatPcm8kHzFile:
    case kFileFormatPcm16kHzFile:
    case kFileFormatPcm48kHzFile:
      if (!ValidFrequency(static_cast<uint32_t>(codec_inst.plfreq)) ||
          utility->InitPCMWriting(stream, static_cast<uint32_t>(codec_inst.plfreq)) == -1) {
        Trace::Add(kTraceError, kTraceFile, id_, "Failed to initialize 8 or 16KHz PCM file!");
        return -1;
      }
      break;
    default:
      Trace::Add(kTraceError, kTraceFile, id_, "Invalid file format %d specified!", format);
      return -1;
  }
  const bool stereo = codec_inst.channels == 2;
  if (stereo && format != kFileFormatWavFile) {
    Trace::Add(kTraceWarning, kTraceFile, id_, "Stereo is only allowed for WAV files");
    return -1;
  }
  if (stereo && strncasecmp(codec_inst.plname, "L16", 4) != 0 &&
      strncasecmp(codec_inst.plname, "PCMU", 5) != 0 &&
      strncasecmp(codec_inst.plname, "PCMA", 5) != 0) {
    Trace::Add(kTraceWarning, kTraceFile, id_,
               "Stereo is only allowed for codec PCMU, PCMA and L16 ");
    return -1;
  }
  // A refused request leaves nothing behind: the utility made for it goes
  // with it, so the next start is not refused as already existing.
  utility_ = std::move(utility);
  file_format_ = format;
  is_stereo_ = stereo;
  codec_ = codec_inst;
  is_recording_ = true;
  out_stream_ = &stream;
  notification_ms_ = notification_time_ms;
  record_duration_ms_ = 0;
  return 0;
}

int32_t MediaFileImpl::StopRecording() {
  rtc::CritScope lock(&lock_);
  return StopRecordingLocked();
}

int32_t MediaFileImpl::StopRecordingLocked() {
  if (!is_recording_) {
    Trace::Add(kTraceWarning, kTraceFile, id_, "recording is not active!");
    return -1;
  }
  is_stereo_ = false;
  if (utility_ && file_format_ == kFileFormatWavFile && out_stream_) {
    utility_->UpdateWavHeader(*out_stream_);
  }
  utility_.reset();
  if (owned_file_ && out_stream_ == owned_file_.get()) owned_file_.reset();
  out_stream_ = nullptr;
  is_recording_ = false;
  ClearCodec(&codec_);
  return 0;
}

bool MediaFileImpl::IsRecording() {
  Trace::Add(kTraceStream, kTraceFile, id_, "MediaFileImpl::IsRecording()");
  rtc::CritScope lock(&lock_);
  return is_recording_;
}

int32_t MediaFileImpl::RecordDurationMs(uint32_t& duration_ms) {
  rtc::CritScope lock(&lock_);
  duration_ms = is_recording_ ? record_duration_ms_ : 0;
  return is_recording_ ? 0 : -1;
}

bool MediaFileImpl::IsStereo() {
  Trace::Add(kTraceStream, kTraceFile, id_, "MediaFileImpl::IsStereo()");
  rtc::CritScope lock(&lock_);
  return is_stereo_;
}

int32_t MediaFileImpl::SetModuleFileCallback(FileCallback* callback) {
  rtc::CritScope lock(&callback_lock_);
  callback_ = callback;
  return 0;
}

int32_t MediaFileImpl::FileDurationMs(const char* file_name, uint32_t& duration_ms,
                                      FileFormats format, uint32_t freq_in_hz) {
  if (!ValidFileName(file_name) || !ValidFrequency(freq_in_hz)) return -1;
  ModuleFileUtility utility(id_);
  const int32_t duration = utility.FileDurationMs(file_name, format, freq_in_hz);
  if (duration == -1) {
    duration_ms = 0;
    return -1;
  }
  duration_ms = static_cast<uint32_t>(duration);
  return 0;
}

int32_t MediaFileImpl::codec_info(CodecInst& codec_inst) const {
  rtc::CritScope lock(&lock_);
  if (!is_playing_ && !is_recording_) {
    Trace::Add(kTraceError, kTraceFile, id_, "Neither playout nor recording has been initialized!");
    return -1;
  }
  if (codec_.pltype == 0 && codec_.plname[0] == '\0') {
    Trace::Add(kTraceError, kTraceFile, id_, "The CodecInst for %s is unknown!",
               is_playing_ ? "Playback" : "Recording");
    return -1;
  }
  codec_inst = codec_;
  return 0;
}

}  // namespace webrtc
