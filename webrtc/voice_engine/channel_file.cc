#include <strings.h>

#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"

namespace webrtc {
namespace voe {
namespace {

// 10 ms of 48 kHz stereo, the most a channel's file player is asked for;
// the player itself may write up to this many samples.
constexpr size_t kFileBufferSamples = 1920;

const CodecInst kDefaultRecordingCodec = {100, "L16", 16000, 320, 1, 320000};

}  // namespace

int Channel::StartPlayingFileLocally(const char* file_name, bool loop, FileFormats format,
                                     int start_position, float volume_scaling, int stop_position,
                                     const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "Channel::StartPlayingFileLocally(fileNameUTF8[]=%s, loop=%d, format=%d, "
             "volumeScaling=%5.3f, startPosition=%d, stopPosition=%d)",
             file_name, loop, format, volume_scaling, start_position, stop_position);
  return StartPlayingLocally(FileSource::Named(file_name, loop), format,
                             {start_position, volume_scaling, stop_position, codec_inst},
                             "StartPlayingFileLocally() filePlayer format is not correct");
}

int Channel::StartPlayingFileLocally(InStream* stream, FileFormats format, int start_position,
                                     float volume_scaling, int stop_position,
                                     const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "Channel::StartPlayingFileLocally(format=%d, volumeScaling=%5.3f, startPosition=%d, "
             "stopPosition=%d)",
             format, volume_scaling, start_position, stop_position);
  if (stream == nullptr) {
    SetLastError(10016, kTraceError, "StartPlayingFileLocally() NULL as input stream");
    return -1;
  }
  return StartPlayingLocally(FileSource::Stream(stream), format,
                             {start_position, volume_scaling, stop_position, codec_inst},
                             "StartPlayingFileLocally() filePlayer format isnot correct");
}

int Channel::StartPlayingLocally(const FileSource& source, FileFormats format,
                                 const PlaySpan& span, const char* bad_format_text) {
  if (IsPlayingFileLocally()) {
    SetLastError(8020, kTraceError, "StartPlayingFileLocally() is already playing");
    return -1;
  }
  {
    rtc::CritScope lock(&file_lock_);
    if (StartFilePlayer(&output_file_player_, output_file_player_id_, format, source, span,
                        bad_format_text) != 0) {
      return -1;
    }
    rtc::CritScope state_lock(&state_lock_);
    state_.output_file_playing = true;
  }
  return AddFileToMixer() != 0 ? -1 : 0;
}

int Channel::StartFilePlayer(std::unique_ptr<FilePlayer>* player, int id, FileFormats format,
                             const FileSource& source, const PlaySpan& span,
                             const char* bad_format_text) {
  if (*player) {
    (*player)->RegisterModuleFileCallback(nullptr);
    player->reset();
  }
  *player = FilePlayer::CreateFilePlayer(id, format);
  if (!*player) {
    SetLastError(8005, kTraceError, bad_format_text);
    return -1;
  }
  const int started =
      source.stream ? (*player)->StartPlayingFile(source.stream, span.start_position,
                                                  span.volume_scaling, 0, span.stop_position,
                                                  span.codec)
                    : (*player)->StartPlayingFile(source.file_name, source.loop,
                                                  span.start_position, span.volume_scaling, 0,
                                                  span.stop_position, span.codec);
  if (started != 0) {
    SetLastError(10016, kTraceError, "StartPlayingFile() failed to start file playout");
    (*player)->StopPlayingFile();
    player->reset();
    return -1;
  }
  (*player)->RegisterModuleFileCallback(this);
  return 0;
}

int Channel::AddFileToMixer() {
  {
    rtc::CritScope lock(&state_lock_);
    if (!state_.playing || !state_.output_file_playing) return 0;
  }
  if (output_mixer_->SetAnonymousMixabilityStatus(this, true) != 0) {
    {
      rtc::CritScope lock(&state_lock_);
      state_.output_file_playing = false;
    }
    rtc::CritScope lock(&file_lock_);
    SetLastError(10035, kTraceError, "StartPlayingFile() failed to add participant as file to mixer");
    output_file_player_->StopPlayingFile();
    output_file_player_.reset();
    return -1;
  }
  return 0;
}

int Channel::StopPlayingFileLocally() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StopPlayingFileLocally()");
  {
    rtc::CritScope lock(&file_lock_);
    // Read under the file lock: a file that ends in a playout read clears
    // the flag there, and a stop racing that end would otherwise find a
    // stopped player and fail.
    if (!IsPlayingFileLocally()) return 0;
    if (output_file_player_->StopPlayingFile() != 0) {
      SetLastError(8030, kTraceError, "StopPlayingFile() could not stop playing");
      return -1;
    }
    output_file_player_->RegisterModuleFileCallback(nullptr);
    output_file_player_.reset();
    rtc::CritScope state_lock(&state_lock_);
    state_.output_file_playing = false;
  }
  if (output_mixer_->SetAnonymousMixabilityStatus(this, false) != 0) {
    SetLastError(10035, kTraceError,
                 "StopPlayingFile() failed to stop participant from playing asfile in the mixer");
    return -1;
  }
  return 0;
}

int Channel::IsPlayingFileLocally() const {
  rtc::CritScope lock(&state_lock_);
  return state_.output_file_playing;
}

int Channel::SetLocalFileVolume(float scale) {
  rtc::CritScope lock(&file_lock_);
  if (!IsPlayingFileLocally() || !output_file_player_) return 0;
  return output_file_player_->SetAudioScaling(scale);
}

int Channel::StartPlayingFileAsMicrophone(const char* file_name, bool loop, FileFormats format,
                                          int start_position, float volume_scaling,
                                          int stop_position, const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "Channel::StartPlayingFileAsMicrophone(fileNameUTF8[]=%s, loop=%d, format=%d, "
             "volumeScaling=%5.3f, startPosition=%d, stopPosition=%d)",
             file_name, loop, format, volume_scaling, start_position, stop_position);
  return StartPlayingAsMicrophone(FileSource::Named(file_name, loop), format,
                                  {start_position, volume_scaling, stop_position, codec_inst},
                                  "StartPlayingFileAsMicrophone() filePlayer is playing",
                                  "StartPlayingFileAsMicrophone() filePlayer format isnot correct");
}

int Channel::StartPlayingFileAsMicrophone(InStream* stream, FileFormats format, int start_position,
                                          float volume_scaling, int stop_position,
                                          const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "Channel::StartPlayingFileAsMicrophone(format=%d, volumeScaling=%5.3f, "
             "startPosition=%d, stopPosition=%d)",
             format, volume_scaling, start_position, stop_position);
  if (stream == nullptr) {
    SetLastError(10016, kTraceError, "StartPlayingFileAsMicrophone NULL as input stream");
    return -1;
  }
  return StartPlayingAsMicrophone(FileSource::Stream(stream), format,
                                  {start_position, volume_scaling, stop_position, codec_inst},
                                  "StartPlayingFileAsMicrophone() is playing",
                                  "StartPlayingInputFile() filePlayer format isnot correct");
}

int Channel::StartPlayingAsMicrophone(const FileSource& source, FileFormats format,
                                      const PlaySpan& span, const char* already_playing_text,
                                      const char* bad_format_text) {
  rtc::CritScope lock(&file_lock_);
  if (IsPlayingFileAsMicrophone()) {
    SetLastError(8020, kTraceWarning, already_playing_text);
    return 0;
  }
  if (StartFilePlayer(&input_file_player_, input_file_player_id_, format, source, span,
                      bad_format_text) != 0) {
    return -1;
  }
  rtc::CritScope state_lock(&state_lock_);
  state_.input_file_playing = true;
  return 0;
}

int Channel::StopPlayingFileAsMicrophone() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StopPlayingFileAsMicrophone()");
  rtc::CritScope lock(&file_lock_);
  if (!IsPlayingFileAsMicrophone()) return 0;
  if (input_file_player_->StopPlayingFile() != 0) {
    SetLastError(8030, kTraceError, "StopPlayingFile() could not stop playing");
    return -1;
  }
  input_file_player_->RegisterModuleFileCallback(nullptr);
  input_file_player_.reset();
  rtc::CritScope state_lock(&state_lock_);
  state_.input_file_playing = false;
  return 0;
}

int Channel::IsPlayingFileAsMicrophone() const {
  rtc::CritScope lock(&state_lock_);
  return state_.input_file_playing;
}

int Channel::SetMicFileVolume(float scale) {
  rtc::CritScope lock(&file_lock_);
  if (!IsPlayingFileAsMicrophone() || !input_file_player_) return 0;
  return input_file_player_->SetAudioScaling(scale);
}

void Channel::SetMixWithMicrophone(bool mix) {
  rtc::CritScope lock(&file_lock_);
  mix_file_with_microphone_ = mix;
}

int Channel::StartRecordingPlayout(const char* file_name, const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StartRecordingPlayout(fileName=%s)",
             file_name);
  return StartRecording(file_name, nullptr, codec_inst,
                        "StartRecordingAudioFile() failed to start file recording");
}

int Channel::StartRecordingPlayout(OutStream* stream, const CodecInst* codec_inst) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StartRecordingPlayout()");
  return StartRecording(nullptr, stream, codec_inst,
                        "StartRecordingPlayout() failed to start file recording");
}

int Channel::StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec_inst,
                            const char* start_failure_text) {
  rtc::CritScope lock(&file_lock_);
  if (output_file_recording_) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "StartRecordingPlayout() is already recording");
    return 0;
  }
  FileFormats format = kFileFormatPcm16kHzFile;
  const CodecInst* codec = &kDefaultRecordingCodec;
  if (codec_inst) {
    // A stream takes mono only; a file mono or stereo.
    const size_t max_channels = stream ? 1 : 2;
    if (codec_inst->channels < 1 || codec_inst->channels > max_channels) {
      SetLastError(10021, kTraceError, "StartRecordingPlayout() invalid compression");
      return -1;
    }
    const bool wav = strcasecmp(codec_inst->plname, "L16") == 0 ||
                     strcasecmp(codec_inst->plname, "PCMU") == 0 ||
                     strcasecmp(codec_inst->plname, "PCMA") == 0;
    format = wav ? kFileFormatWavFile : kFileFormatCompressedFile;
    codec = codec_inst;
  }
  if (output_file_recorder_) {
    output_file_recorder_->RegisterModuleFileCallback(nullptr);
    output_file_recorder_.reset();
  }
  output_file_recorder_ = FileRecorder::CreateFileRecorder(output_file_recorder_id_, format);
  if (!output_file_recorder_) {
    SetLastError(8005, kTraceError, "StartRecordingPlayout() fileRecorder format isnot correct");
    return -1;
  }
  const int32_t started = stream
                              ? output_file_recorder_->StartRecordingAudioFile(stream, *codec, 0)
                              : output_file_recorder_->StartRecordingAudioFile(file_name, *codec, 0);
  if (started != 0) {
    SetLastError(10016, kTraceError, start_failure_text);
    output_file_recorder_->StopRecording();
    output_file_recorder_.reset();
    return -1;
  }
  output_file_recorder_->RegisterModuleFileCallback(this);
  output_file_recording_ = true;
  return 0;
}

int Channel::StopRecordingPlayout() {
  Trace::Add(kTraceInfo, kTraceVoice, static_cast<int32_t>((instance_id_ << 16) + 99),
             "Channel::StopRecordingPlayout()");
  rtc::CritScope lock(&file_lock_);
  if (!output_file_recording_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "StopRecordingPlayout() isnot recording");
    return -1;
  }
  if (output_file_recorder_->StopRecording() != 0) {
    SetLastError(8030, kTraceError, "StopRecording() could not stop recording");
    return -1;
  }
  output_file_recorder_->RegisterModuleFileCallback(nullptr);
  output_file_recorder_.reset();
  output_file_recording_ = false;
  return 0;
}

void Channel::PlayNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::PlayNotification(id=%d, durationMs=%d)",
             id, duration_ms);
}

void Channel::RecordNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "Channel::RecordNotification(id=%d, durationMs=%d)", id, duration_ms);
}

void Channel::PlayFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::PlayFileEnded(id=%d)", id);
  if (id == input_file_player_id_) {
    {
      rtc::CritScope lock(&state_lock_);
      state_.input_file_playing = false;
    }
    Trace::Add(kTraceStateInfo, kTraceVoice, TraceId(),
               "Channel::PlayFileEnded() => input file player module is shutdown");
  } else if (id == output_file_player_id_) {
    {
      rtc::CritScope lock(&state_lock_);
      state_.output_file_playing = false;
    }
    Trace::Add(kTraceStateInfo, kTraceVoice, TraceId(),
               "Channel::PlayFileEnded() => output file player module is shutdown");
  }
}

void Channel::RecordFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::RecordFileEnded(id=%d)", id);
  rtc::CritScope lock(&file_lock_);
  output_file_recording_ = false;
  Trace::Add(kTraceStateInfo, kTraceVoice, TraceId(),
             "Channel::RecordFileEnded() => output file recorder module is shutdown");
}

int32_t Channel::MixOrReplaceAudioWithFile(AudioFrame* audio_frame) {
  int16_t file_buffer[kFileBufferSamples];
  size_t file_samples = 0;
  size_t file_channels = 1;
  const int mixing_frequency = audio_frame->sample_rate_hz_;
  bool mix_with_microphone;
  {
    rtc::CritScope lock(&file_lock_);
    if (!input_file_player_) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "Channel::MixOrReplaceAudioWithFile() fileplayer doesnt exist");
      return -1;
    }
    if (input_file_player_->Get10msAudioFromFile(file_buffer, &file_samples, mixing_frequency) ==
        -1) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "Channel::MixOrReplaceAudioWithFile() file mixing failed");
      return -1;
    }
    if (file_samples == 0) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "Channel::MixOrReplaceAudioWithFile() file is ended");
      return 0;
    }
    CodecInst file_codec;
    if (input_file_player_->AudioCodec(&file_codec) == 0 && file_codec.channels == 2) {
      file_channels = 2;
    }
    mix_with_microphone = mix_file_with_microphone_;
  }
  // The microphone side takes the file as mono: a stereo file is averaged
  // pairwise in place.
  if (file_channels == 2) {
    for (size_t i = 0; i < file_samples; ++i) {
      file_buffer[i] = static_cast<int16_t>(
          (static_cast<int32_t>(file_buffer[2 * i]) + file_buffer[2 * i + 1]) >> 1);
    }
  }
  if (mix_with_microphone) {
    int16_t* samples = audio_frame->mutable_data();  // Zeros for a muted frame.
    MixWithSat(samples, static_cast<int>(audio_frame->num_channels_), file_buffer, 1,
               file_samples);
  } else {
    audio_frame->UpdateFrame(0xFFFFFFFF, file_buffer, file_samples, mixing_frequency,
                             AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown, 1);
    audio_frame->id_ = channel_id_;
  }
  return 0;
}

int32_t Channel::MixAudioWithFile(AudioFrame& audio_frame, int mixing_frequency) {
  int16_t file_buffer[kFileBufferSamples];
  size_t file_samples = 0;
  int file_channels = 1;
  {
    rtc::CritScope lock(&file_lock_);
    CodecInst file_codec;
    if (output_file_player_ && output_file_player_->AudioCodec(&file_codec) == 0 &&
        file_codec.channels == 2) {
      file_channels = 2;
    }
    if (!output_file_player_ ||
        output_file_player_->Get10msAudioFromFile(file_buffer, &file_samples, mixing_frequency) ==
            -1) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "Channel::MixAudioWithFile() file mixing failed");
      return -1;
    }
  }
  if (file_samples != audio_frame.samples_per_channel_) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "Channel::MixAudioWithFile() samples_per_channel_(%zu) != fileSamples(%zu)",
               audio_frame.samples_per_channel_, file_samples);
    return -1;
  }
  // Mixed by the layout the player wrote, so only samples it delivered are read.
  MixWithSat(audio_frame.mutable_data(), static_cast<int>(audio_frame.num_channels_), file_buffer,
             file_channels, file_samples * static_cast<size_t>(file_channels));
  return 0;
}

}  // namespace voe
}  // namespace webrtc
