// A capture device switch by name through the SDK core on the virtual audio
// device (stop, select, initialise, start), beside the device control's bare
// stop, initialise and start of the same running capture.
#include <benchmark/benchmark.h>

#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"

namespace {

// The SDK core over the real provider, capture running on the virtual device.
struct Bench {
  Bench() {
    KivSDKInterfaceImpl::SetLogRootPath(root.path());
    SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
    sdk = KivSDKInterfaceImpl::Create(&listener, "{}", nullptr, nullptr);
    device = sdk ? GetAudioDeviceCtl() : nullptr;
    if (device) {
      sdk->EnumerateAudioCaptureDevices();
      device->InitRecording();
      device->StartRecording();
    }
  }
  ~Bench() {
    if (device) device->StopRecording();
    if (sdk) KivSDKInterfaceImpl::Destroy(sdk);
    SetSdkMediaProviderFactory(nullptr);
  }
  kiv_test::ScopedTempDir root;
  sdk_test::RecordingListener listener;
  KivSDKInterfaceImpl* sdk = nullptr;
  AudioDeviceCtl* device = nullptr;
};

void BM_CaptureSwitchByName(benchmark::State& state) {
  Bench bench;
  if (!bench.device) return state.SkipWithError("no audio device control");
  for (auto _ : state) {
    if (bench.sdk->SetAudioCaptureDeviceByName("nexo_device", false) != 0) {
      return state.SkipWithError("the switch failed");
    }
  }
}
BENCHMARK(BM_CaptureSwitchByName)->Unit(benchmark::kMicrosecond);

void BM_BareStopInitStart(benchmark::State& state) {
  Bench bench;
  if (!bench.device) return state.SkipWithError("no audio device control");
  for (auto _ : state) {
    if (bench.device->StopRecording() != 0 || bench.device->InitRecording() != 0 ||
        bench.device->StartRecording() != 0) {
      return state.SkipWithError("the restart failed");
    }
  }
}
BENCHMARK(BM_BareStopInitStart)->Unit(benchmark::kMicrosecond);

}  // namespace
