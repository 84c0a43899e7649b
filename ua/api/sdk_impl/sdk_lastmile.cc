// The application's switch for the last-mile probe before a join; a probe
// that the call itself runs is never stopped from here.

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/server_prober/turn_prober.h"
#include "ua/api/stats_impl/stats_report.h"

std::shared_ptr<TurnProber> KivSDKInterfaceImpl::CurrentTurnProber() {
  rtc::MutexLock hold(&turn_prober_mutex_);
  return turn_prober_;
}

void KivSDKInterfaceImpl::SetTurnProberForTesting(std::shared_ptr<TurnProber> prober) {
  rtc::MutexLock hold(&turn_prober_mutex_);
  turn_prober_ = std::move(prober);
}

int KivSDKInterfaceImpl::StartLastmileDetect() {
  std::shared_ptr<TurnProber> prober = CurrentTurnProber();
  if (!prober) return -1;
  // The flags are read and the lock released before Start, which checks
  // again under the prober's lock: a racing second start is refused there.
  if (!prober->ReadState().stopped) {
    SDK_LOG(LS_WARNING) << "TurnProber: Detect is running!";
    return -1;
  }
  return prober->Start(true);
}

int KivSDKInterfaceImpl::StopLastmileDetect() {
  std::shared_ptr<TurnProber> prober = CurrentTurnProber();
  if (!prober) return -1;
  const TurnProber::State state = prober->ReadState();
  if (!state.stopped && !state.is_before_join) {
    SDK_LOG(LS_WARNING) << "TurnProber: Stop invalid during calling!";
    return -1;
  }
  return prober->Stop();
}

void KivSDKInterfaceImpl::ReportVideoStatsValue(const TurnRttSample& sample) {
  stats_report_->AddTurnRttSample(sample);
}

void KivSDKInterfaceImpl::NotifyLastmileDetectResult(int quality) {
  proxy->onLastmileDetectResultWithQuality(quality);
}
