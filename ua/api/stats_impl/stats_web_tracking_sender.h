#ifndef UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_
#define UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_

#include <map>
#include <memory>
#include <string>

#include "ua/base/looper.h"

// Where web-tracking events go: "http://<project>.<endpoint>/logstores/<logstore>/track".
// An empty project leaves the endpoint alone as the host.
struct WebTrackingSettings {
  std::string project;
  std::string endpoint;
  std::string logstore;
};
void SetWebTrackingSettings(const WebTrackingSettings& settings);
WebTrackingSettings GetWebTrackingSettings();

// Sends event reports as web-tracking GET requests from its own looper; the
// caller never waits and never learns the outcome.
class StatsWebTrackingSender {
 public:
  StatsWebTrackingSender();
  ~StatsWebTrackingSender();
  StatsWebTrackingSender(const StatsWebTrackingSender&) = delete;
  StatsWebTrackingSender& operator=(const StatsWebTrackingSender&) = delete;

  // Starts the looper thread; later sends are refused when this failed.
  void Init();
  // Queues one report: at once for attempt 0, after 2^attempt seconds for
  // attempts 1 to 10; later attempts are dropped.
  void Send(const std::map<std::string, std::string>& fields, int attempt);

  // The request URL of a report under the given settings.
  static std::string TrackUrl(const WebTrackingSettings& settings,
                              const std::map<std::string, std::string>& fields);

 private:
  std::unique_ptr<Looper> looper_;
  LooperHandle handle_;
  bool initialised_ = false;
};

#endif  // UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_
