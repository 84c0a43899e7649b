#ifndef UA_API_SDK_IMPL_MODULES_SDK_RECORDERS_H_
#define UA_API_SDK_IMPL_MODULES_SDK_RECORDERS_H_

#include <stdint.h>

#include <functional>
#include <memory>

// What the SDK core's recording operations drive. The recorders themselves
// sit above the SDK core (they tap its audio data observers), so the program
// hands their factories in; without them a recording cannot be made.

// Records the call's audio into one file.
class SdkAudioFileRecorder {
 public:
  virtual ~SdkAudioFileRecorder() = default;
  // 0 when the file was created and recording runs, else -1.
  virtual int32_t StartAudioRecording(const char* path) = 0;
  // 0 after stopping, -1 when idle.
  virtual int32_t StopAudioRecording() = 0;
};

// The audio part of a media recording's settings.
struct MediaRecordAudioSettings {
  int16_t channels = 1;
  int16_t bits_per_sample = 16;
  int32_t sample_rate = 16000;
  int32_t audio_value = 0;
  uint8_t flag_a = 0;
  uint8_t flag_b = 1;
};

// The video part of a media recording's settings.
struct MediaRecordVideoSettings {
  int32_t first = 0;
  int32_t second = 0;
};

// Records the call's media into one file and reports its events.
class SdkMediaFileRecorder {
 public:
  // (event code, value); may be called from the thread that stops the
  // recorder and from the recorder's own threads.
  using EventCallback = std::function<void(int32_t event, int64_t value)>;

  virtual ~SdkMediaFileRecorder() = default;
  virtual void SetEventCallback(EventCallback callback) = 0;
  // 0 when recording runs.
  virtual int32_t StartRecord(int32_t type, int32_t format, const char* path,
                              const MediaRecordAudioSettings& audio,
                              const MediaRecordVideoSettings& video, uint8_t flag) = 0;
  // -1 while not recording.
  virtual int32_t StopRecord() = 0;
};

// codec_type 4097 (AAC) or 4100 (WAV); quality 0..2.
using SdkAudioFileRecorderFactory = std::function<std::unique_ptr<SdkAudioFileRecorder>(
    int32_t codec_type, int32_t sample_rate, int32_t quality)>;
using SdkMediaFileRecorderFactory = std::function<std::unique_ptr<SdkMediaFileRecorder>()>;

struct SdkRecorderFactories {
  SdkAudioFileRecorderFactory audio_file;
  SdkMediaFileRecorderFactory media_file;
};

// The process's recorders, set once by the program before the SDK core is
// made (tests set their own and reset them with empty factories).
void SetSdkRecorderFactories(SdkRecorderFactories factories);
SdkRecorderFactories GetSdkRecorderFactories();

#endif  // UA_API_SDK_IMPL_MODULES_SDK_RECORDERS_H_
