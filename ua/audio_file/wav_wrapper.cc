/*
 * Serves the samples of a WAV file block by block, leaving the parsing to ModuleFileUtility. Open
 * parses the header and caches the format that GetFormat and Read hand out; Rewind returns to the
 * start of the file and parses again. File and state are used under one mutex, so a Pause from
 * another thread waits for a Read in progress.
 */
#include "ua/audio_file/wav_wrapper.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define WAV_LOG(sev, cls) RTC_LOG_TAG(sev, "PAAS_KIVSDK", cls)

WavWrapper::WavWrapper()
    : utility_(new webrtc::ModuleFileUtility(0)), file_(webrtc::FileWrapper::Create()) {}

WavWrapper::~WavWrapper() = default;

int32_t WavWrapper::Open(const char* file_name) {
  if (!file_name || file_name[0] == '\0') {
    WAV_LOG(LS_ERROR, "WavWrapper") << "FileName not specified!";
    return 4;
  }
  rtc::MutexLock hold(&mutex_);
  if (!file_->OpenFile(file_name, true)) {
    WAV_LOG(LS_ERROR, "WavWrapper") << "Could not open input file";
    return 3;
  }
  file_name_ = file_name;
  if (utility_->InitWavReading(*file_, 0, 0) == -1) {
    WAV_LOG(LS_ERROR, "WavWrapper") << "Not a valid WAV file!";
    file_->CloseFile();
    return 1;
  }
  const auto& format = utility_->wav_format();
  // Reached only after a successful parse; a failed Open leaves the earlier format in place.
  channels_ = static_cast<int16_t>(format.channels);
  sample_rate_ = static_cast<int32_t>(format.samples_per_sec);
  bits_per_sample_ = static_cast<int16_t>(format.bits_per_sample);
  return 0;
}

int32_t WavWrapper::GetFormat(AudioPcmFormat* format, int32_t* codec) {
  rtc::MutexLock hold(&mutex_);
  if (format) {
    format->channels = channels_;
    format->bits_per_sample = bits_per_sample_;
    format->sample_rate = sample_rate_;
  }
  if (codec) *codec = kAudioCodecPcm;
  return 0;
}

int32_t WavWrapper::Pause() {
  rtc::MutexLock hold(&mutex_);
  paused_ = true;
  return 0;
}

int32_t WavWrapper::Resume() {
  rtc::MutexLock hold(&mutex_);
  paused_ = false;
  return 0;
}

int32_t WavWrapper::Rewind() {
  rtc::MutexLock hold(&mutex_);
  if (file_->Rewind() == -1) return -1;
  // The file now stands at its header, so it must be parsed again before Read can find the
  // samples.
  return utility_->InitWavReading(*file_, 0, 0);
}

int32_t WavWrapper::Read(void* buffer, int32_t length, AudioPcmFormat* format) {
  rtc::MutexLock hold(&mutex_);
  // A negative length would turn into a huge size_t in the call below.
  if (paused_ || length < 0) return -1;
  const int32_t read =
      utility_->ReadWavData(*file_, static_cast<int8_t*>(buffer), static_cast<size_t>(length));
  if (format) {
    format->channels = channels_;
    format->sample_rate = sample_rate_;
  }
  const int64_t now = rtc::TimeMillis();
  // The first read only starts the interval: with reads at 1000, 5999 and 6000 ms, just the last
  // one logs.
  if (last_size_log_ms_ < 0) {
    last_size_log_ms_ = now;
  } else if (now - last_size_log_ms_ >= kSizeLogIntervalMs) {
    WAV_LOG(LS_INFO, "WavWrapper") << "Read size " << read;
    last_size_log_ms_ = now;
  }
  return read;
}

int32_t WavWrapper::Close() {
  rtc::MutexLock hold(&mutex_);
  file_->CloseFile();
  return 0;
}
