// Linked into the test-audio service program only: the real service, whose
// provider makes the production peer connection factory over its device
// control's module as always, and then plays a WAV file as the engine's
// microphone, writes what the device plays (its subscribe tap) to a file,
// records what each audio encoder is given and each audio decoder writes,
// reports the processing module's switches while it encodes,
// and may dump into a /tmp of its own, where test/service/test_audio_variables.h
// names them.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "test/service/test_audio_variables.h"
#include "test/support/audio_codec_wrappers/wrapping_audio_decoder_factory.h"
#include "test/support/audio_codec_wrappers/wrapping_audio_encoder_factory.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_dump_file.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace {

constexpr int kSubscribeTap = 1;

// The call's processing module, once the factory made it.
std::atomic<webrtc::AudioProcessing*> g_processing{nullptr};

// Appends the module's switches to the file the environment names when they
// differ from the last line written (on the coding threads: a test build's
// cost).
void ReportProcessingSwitches() {
  static const char* const path = getenv(kiv_test::kTestAudioProcessingSwitchesVariable);
  webrtc::AudioProcessing* apm = g_processing;
  if (!path || !apm) return;
  char line[64];
  snprintf(line, sizeof(line), "ec=%d aecm=%d agc=%d ns=%d hpf=%d\n",
           apm->echo_cancellation()->is_enabled(), apm->echo_control_mobile()->is_enabled(),
           apm->gain_control()->enabled(), apm->noise_suppression()->is_enabled(),
           apm->GetConfig().high_pass_filter.enabled);
  static std::mutex mutex;
  static std::string last;
  std::lock_guard<std::mutex> hold(mutex);
  if (last == line) return;
  last = line;
  if (FILE* file = fopen(path, "a")) {
    fputs(line, file);
    fclose(file);
  }
}

// The played blocks' first channel, appended to a file as they come (on the
// playout pump: a test build's cost).
class TapFile : public ::AudioDeviceDataObserver {
 public:
  explicit TapFile(const std::string& path) : path_(path), file_(fopen(path.c_str(), "wb")) {}
  bool ok() const { return file_ != nullptr; }
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t, size_t channels,
                    uint32_t sample_rate) override {
    if (!rate_written_) {
      if (FILE* rate = fopen((path_ + ".rate").c_str(), "w")) {
        fprintf(rate, "%u\n", sample_rate);
        fclose(rate);
      }
      rate_written_ = true;
    }
    for (size_t i = 0; i < samples_per_channel; ++i) fwrite(&samples[i * channels], 2, 1, file_);
    fflush(file_);
  }
  void OnVolumeData(int, uint32_t, bool) override {}

 private:
  const std::string path_;
  FILE* const file_;
  bool rate_written_ = false;
};

// A raw 16-bit interleaved recording: "<rate> <channels>" written to the
// path with ".format" added, then each block appended as it comes (on the
// coding threads: a test build's cost).
class RawAudioFile {
 public:
  RawAudioFile(const std::string& path, int sample_rate, size_t channels) {
    if (FILE* format = fopen((path + ".format").c_str(), "w")) {
      fprintf(format, "%d %zu\n", sample_rate, channels);
      fclose(format);
    }
    file_ = fopen(path.c_str(), "wb");
  }
  ~RawAudioFile() {
    if (file_) fclose(file_);
  }
  void Append(const int16_t* samples, size_t count) {
    if (!file_) return;
    fwrite(samples, 2, count, file_);
    fflush(file_);
  }

 private:
  FILE* file_ = nullptr;
};

// A built-in encoder that records what it is given.
class RecordingEncoder : public kiv_test::WrappedSpeechEncoder {
 public:
  RecordingEncoder(std::unique_ptr<webrtc::AudioEncoder> encoder, const std::string& path)
      : WrappedSpeechEncoder(std::move(encoder)), file_(path, SampleRateHz(), NumChannels()) {}

 protected:
  webrtc::AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t samples,
                                      rtc::Buffer* encoded) override {
    file_.Append(audio, samples);
    ReportProcessingSwitches();
    return WrappedSpeechEncoder::EncodeImpl(rtp_timestamp, audio, samples, encoded);
  }

 private:
  RawAudioFile file_;
};

// A built-in decoder that records what it writes.
class RecordingDecoder : public kiv_test::ObservedAudioDecoder {
 public:
  RecordingDecoder(std::unique_ptr<webrtc::AudioDecoder> decoder, const std::string& path)
      : ObservedAudioDecoder(std::move(decoder)), file_(path, SampleRateHz(), Channels()) {}

 protected:
  void OnDecoded(const int16_t* decoded, size_t samples) override { file_.Append(decoded, samples); }

 private:
  RawAudioFile file_;
};

// The k-th encoder or decoder made (from 0) records to "<path>.<k>".
template <typename Factory, typename Recorder, typename Coder>
class RecordingFactory : public Factory {
 public:
  explicit RecordingFactory(const std::string& path) : path_(path) {}

 protected:
  std::unique_ptr<Coder> Wrap(std::unique_ptr<Coder> coder) override {
    return std::make_unique<Recorder>(std::move(coder), path_ + "." + std::to_string(made_++));
  }

 private:
  const std::string path_;
  std::atomic<int> made_{0};
};
using RecordingEncoderFactory =
    RecordingFactory<kiv_test::WrappingAudioEncoderFactory, RecordingEncoder, webrtc::AudioEncoder>;
using RecordingDecoderFactory =
    RecordingFactory<kiv_test::WrappingAudioDecoderFactory, RecordingDecoder, webrtc::AudioDecoder>;

void StartTestAudio(rtc::Thread* worker, webrtc::AudioDeviceModuleImpl* adm,
                    cricket::WebRtcVoiceEngine* voice_engine) {
  g_processing = voice_engine->apm();
  if (const char* tap_path = getenv(kiv_test::kTestAudioTapVariable)) {
    // Lives as long as the process, as the device module may (held by a
    // static, so leak checks see it reachable).
    static TapFile* tap = nullptr;
    tap = new TapFile(tap_path);
    if (!tap->ok() || adm->RegistDataOberver(kSubscribeTap, tap, true) != 0)
      RTC_LOG(LS_ERROR) << "test audio: cannot record the subscribe tap to " << tap_path;
  }
  if (const char* microphone = getenv(kiv_test::kTestAudioMicrophoneVariable)) {
    worker->Invoke<void>(RTC_FROM_HERE, [&] {
      webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(voice_engine->voice_engine());
      if (file->StartPlayingFileAsMicrophone(-1, microphone, true, false,
                                             webrtc::kFileFormatWavFile) != 0)
        RTC_LOG(LS_ERROR) << "test audio: cannot play " << microphone << " as the microphone";
      file->Release();
    });
  }
}

// Makes `dump_tmp` (/tmp/<run>/<name>) this process's /tmp, with
// /tmp/<run> bound back in, and turns the dump switch on; before any thread
// starts, so that every thread shares the namespace. False (and a line to
// standard error) when it cannot.
bool DumpIntoPrivateTmp(const std::string& dump_tmp) {
  const size_t slash = dump_tmp.rfind('/');
  const std::string run = dump_tmp.substr(0, slash);
  // The run's directory is opened in the new namespace, before /tmp is
  // covered: a bind across namespaces is refused.
  int kept = -1;
  const bool ok = slash != std::string::npos && run.rfind("/tmp/", 0) == 0 &&
                  run.find('/', 5) == std::string::npos && unshare(CLONE_NEWNS) == 0 &&
                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  (kept = open(run.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) >= 0 &&
                  mount(dump_tmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0 &&
                  (mkdir(run.c_str(), 0700) == 0 || errno == EEXIST) &&
                  mount(("/proc/self/fd/" + std::to_string(kept)).c_str(), run.c_str(), nullptr,
                        MS_BIND, nullptr) == 0;
  if (kept >= 0) close(kept);
  if (!ok) {
    fprintf(stderr, "test audio: no private /tmp at %s\n", dump_tmp.c_str());
    return false;
  }
  AudioDumpSwitch::SetAudioDumpEnabled(true);
  return true;
}

struct InstallTestAudio {
  InstallTestAudio() {
    if (const char* dump_tmp = getenv(kiv_test::kTestAudioDumpTmpVariable)) DumpIntoPrivateTmp(dump_tmp);
    SharedData::SetFactoryCreatorForTesting(
        [](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
          rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm =
              SharedData::Instance()->GetAudioDeviceCtl()->CreateAudioDeviceModule();
          rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoders;
          if (const char* path = getenv(kiv_test::kTestAudioEncoderInputVariable))
            encoders = new rtc::RefCountedObject<RecordingEncoderFactory>(path);
          rtc::scoped_refptr<webrtc::AudioDecoderFactory> decoders;
          if (const char* path = getenv(kiv_test::kTestAudioDecoderOutputVariable))
            decoders = new rtc::RefCountedObject<RecordingDecoderFactory>(path);
          rtc::scoped_refptr<ProviderPeerConnectionFactory> factory = CreateProviderPeerConnectionFactory(
              network, worker, signaling, adm.get(), encoders, decoders);
          if (factory && factory->voice_engine()) StartTestAudio(worker, adm.get(), factory->voice_engine());
          return factory;
        });
  }
} g_install_test_audio;

}  // namespace
