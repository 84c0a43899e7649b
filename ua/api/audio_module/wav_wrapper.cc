#include "ua/api/audio_module/audio_file_decoder.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Stands in for the WAV reader until it is built: it opens nothing, so every
// start fails with its state record.
class WavWrapper : public AudioFileDecoder {
 public:
  int32_t Open(const std::string& path, const AudioFileFormat&) override {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "WavWrapper")
        << "WavWrapper::Open: WAV reading is not available yet, file: " << path;
    return 3;
  }
  int32_t Start() override { return 0; }
  int32_t GetAudioInfo(AudioFileFormat*, int32_t*) override { return -1; }
  int32_t Stop() override { return 0; }
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int64_t GetDuration() override { return 0; }
  int64_t GetCurrentPosition() override { return 0; }
  int32_t SetPosition(int64_t) override { return 0; }
  int32_t Rewind() override { return -1; }
  int32_t GetOutputData(uint8_t*, size_t, AudioFileFormat*) override { return -1; }
  int32_t Close() override { return 0; }
};

}  // namespace

std::unique_ptr<AudioFileDecoder> CreateWavWrapper() { return std::make_unique<WavWrapper>(); }
