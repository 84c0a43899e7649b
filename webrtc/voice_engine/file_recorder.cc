/*
 * Turns audio frames into the bytes of a recording and passes them to the media file. A start
 * stores the codec record, opens the media file and then prepares the encoder if the format needs
 * one. After that, each frame is matched to the file's channel count, encoded or resampled into
 * one shared buffer, and written. A nonzero rate in the stored codec record is the sign that
 * recording is on, so failed starts and stops zero the record.
 */
#include "webrtc/voice_engine/file_recorder.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Counted in int16_t, as the raw PCM path writes them, and tied to the size of encoded_. 10 ms of
// 48 kHz stereo takes 960.
constexpr size_t kMaxEncodedSamples = 1920;  // The 3840-byte buffer.

bool IsL16(const CodecInst& codec) { return strcasecmp(codec.plname, "L16") == 0; }

}  // namespace

std::unique_ptr<FileRecorder> FileRecorder::CreateFileRecorder(uint32_t instance_id,
                                                               FileFormats format) {
  return CreateFileRecorder(instance_id, format,
                            CreateFileCodingModule(static_cast<int>(instance_id)));
}

std::unique_ptr<FileRecorder> FileRecorder::CreateFileRecorder(
    uint32_t instance_id, FileFormats format, std::unique_ptr<FileCodingModule> module) {
  return std::unique_ptr<FileRecorder>(new FileRecorder(instance_id, format, std::move(module)));
}

FileRecorder::FileRecorder(uint32_t instance_id, FileFormats format,
                           std::unique_ptr<FileCodingModule> module)
    : file_format_(format),
      media_file_(static_cast<int32_t>(instance_id)),
      encoder_(instance_id, std::move(module)) {
  // The zero rate makes codec_info() and RecordAudioToFile() refuse until a start succeeds.
  memset(&codec_, 0, sizeof(codec_));
}

FileRecorder::~FileRecorder() = default;

int32_t FileRecorder::RegisterModuleFileCallback(FileCallback* callback) {
  return media_file_.SetModuleFileCallback(callback);
}

int32_t FileRecorder::StartRecordingAudioFile(const char* file_name, const CodecInst& codec_inst,
                                              uint32_t notification_time_ms) {
  // Stored before the outcome is known, because SetUpAudioEncoder() reads it; a failure below
  // clears it again.
  codec_ = codec_inst;
  int32_t result = media_file_.StartRecordingAudioFile(file_name, file_format_, codec_inst,
                                                       notification_time_ms, 0);
  if (result == 0) result = SetUpAudioEncoder();
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "Failed to initialize file " << file_name << " for recording.";
    // If the encoder refused the codec, the media file is already recording and has to be stopped
    // here.
    if (media_file_.IsRecording()) media_file_.StopRecording();
    memset(&codec_, 0, sizeof(codec_));
  }
  return result;
}

int32_t FileRecorder::StartRecordingAudioFile(OutStream* destination_stream,
                                              const CodecInst& codec_inst,
                                              uint32_t notification_time_ms) {
  codec_ = codec_inst;
  // The stream is dereferenced, so it must not be null.
  int32_t result = media_file_.StartRecordingAudioStream(*destination_stream, file_format_,
                                                         codec_inst, notification_time_ms);
  if (result == 0) result = SetUpAudioEncoder();
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "Failed to initialize outStream for recording.";
    if (media_file_.IsRecording()) media_file_.StopRecording();
    memset(&codec_, 0, sizeof(codec_));
  }
  return result;
}

int32_t FileRecorder::StopRecording() {
  // Cleared first, so later frames are refused whatever the media file returns.
  memset(&codec_, 0, sizeof(codec_));
  return media_file_.StopRecording();
}

bool FileRecorder::IsRecording() const { return media_file_.IsRecording(); }

int32_t FileRecorder::codec_info(CodecInst* codec_inst) const {
  // Leaves *codec_inst untouched when nothing is being recorded.
  if (codec_.plfreq == 0) return -1;
  *codec_inst = codec_;
  return 0;
}

int32_t FileRecorder::SetUpAudioEncoder() {
  // L16 skips the encoder except in pre-encoded files. RecordAudioToFile() repeats this condition,
  // and the two must agree, or frames would reach an encoder that was never set up.
  if (file_format_ == kFileFormatPreencodedFile || !IsL16(codec_)) {
    if (encoder_.SetEncodeCodec(codec_) == -1) {
      RTC_LOG(LS_ERROR) << "SetUpAudioEncoder() codec " << codec_.plname << " not supported.";
      return -1;
    }
  }
  return 0;
}

int32_t FileRecorder::RecordAudioToFile(const AudioFrame& incoming) {
  if (codec_.plfreq == 0) {
    RTC_LOG(LS_WARNING) << "RecordAudioToFile() recording audio is not "
                        << "turned on.";
    return -1;
  }
  const AudioFrame* frame = &incoming;
  const bool file_stereo = media_file_.IsStereo();
  // Only mono and stereo are converted; other channel counts pass through as they are.
  if ((incoming.num_channels_ == 2 && !file_stereo) ||
      (incoming.num_channels_ == 1 && file_stereo)) {
    const size_t channels = file_stereo ? 2 : 1;
    channel_adapted_.Reset();
    channel_adapted_.num_channels_ = channels;
    channel_adapted_.sample_rate_hz_ = incoming.sample_rate_hz_;
    channel_adapted_.samples_per_channel_ = incoming.samples_per_channel_;
    // For a muted frame nothing is copied: the adapted frame stays silent as Reset() left it, but
    // keeps its length, so the recording does not get shorter.
    if (!incoming.muted()) {
      if (file_stereo) {
        AudioFrameOps::DuplicateMonoToStereo(incoming.data(), incoming.samples_per_channel_,
                                             channel_adapted_.mutable_data());
      } else {
        AudioFrameOps::AverageStereoToMono(incoming.data(), incoming.samples_per_channel_,
                                           channel_adapted_.mutable_data());
      }
    }
    if (channel_adapted_.samples_per_channel_ > 0) frame = &channel_adapted_;
  }

  size_t encoded_length = 0;
  if (file_format_ == kFileFormatPreencodedFile || !IsL16(codec_)) {
    if (encoder_.Encode(*frame, encoded_, &encoded_length) == -1) {
      RTC_LOG(LS_WARNING) << "RecordAudioToFile() codec " << codec_.plname
                          << " not supported or failed to encode stream.";
      return -1;
    }
  } else {
    const size_t channels = frame->num_channels_;
    // Checked per frame, since the incoming rate may change during a recording while the file's
    // rate stays fixed.
    if (resampler_.ResetIfNeeded(frame->sample_rate_hz_, codec_.plfreq, channels) == -1) {
      RTC_LOG(LS_WARNING) << "RecordAudioToFile() unexpected rate " << frame->sample_rate_hz_;
      return -1;
    }
    size_t out_length = 0;
    // Samples of all channels, capped at what a frame can hold in case its counts claim more.
    const size_t in_length =
        std::min(channels * frame->samples_per_channel_, AudioFrame::kMaxDataSizeSamples);
    if (resampler_.Push(frame->data(), in_length, reinterpret_cast<int16_t*>(encoded_),
                        kMaxEncodedSamples, &out_length) == -1) {
      RTC_LOG(LS_WARNING) << "RecordAudioToFile() resampling failed.";
      return -1;
    }
    // Two bytes per sample: 160 samples make 320 bytes.
    encoded_length = out_length * 2;
  }
  // No bytes is not an error: with 20 ms packets, the first 10 ms frame only fills half a packet.
  if (encoded_length == 0) return 0;
  return media_file_.IncomingData(encoded_, encoded_length) == -1 ? -1 : 0;
}

}  // namespace webrtc
