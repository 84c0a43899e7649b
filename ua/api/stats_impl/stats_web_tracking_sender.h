#ifndef UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_
#define UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_

#include <map>
#include <memory>
#include <string>

#include "ua/base/looper.h"

// Where web-tracking events go: "http://<project>.<endpoint>/logstores/<logstore>/track".
// An empty project leaves the endpoint alone as the host; an endpoint that
// names its scheme ("https://...") keeps it.
struct WebTrackingSettings {
  std::string project = "kivrtc";
  std::string endpoint;
  std::string logstore = "client";
};
void SetWebTrackingSettings(const WebTrackingSettings& settings);
WebTrackingSettings GetWebTrackingSettings();

// The tracking settings as the application gives them in the environment,
// which its core service inherits; when none of the three is set the
// settings stay as they are, and with no endpoint nothing is sent.
extern const char kWebTrackingEndpointVariable[];  // "KIV_RTC_WEB_TRACKING_ENDPOINT" (host[:port])
extern const char kWebTrackingProjectVariable[];   // "KIV_RTC_WEB_TRACKING_PROJECT" (may be empty)
extern const char kWebTrackingLogstoreVariable[];  // "KIV_RTC_WEB_TRACKING_LOGSTORE"
void ApplyWebTrackingEnvironment();

// Sends event reports as web-tracking GET requests from its own looper; the
// caller never waits and never learns the outcome. Any complete answer, an
// error status included, counts as delivered; a failed transfer is retried.
class StatsWebTrackingSender {
 public:
  StatsWebTrackingSender();
  ~StatsWebTrackingSender();
  StatsWebTrackingSender(const StatsWebTrackingSender&) = delete;
  StatsWebTrackingSender& operator=(const StatsWebTrackingSender&) = delete;

  // Starts the looper thread; false (and every later send refused) when
  // that failed.
  bool Start();
  // Queues one report: at once for attempt 0, after 2^attempt seconds for
  // attempts 1 to 10; later attempts are dropped. Any thread.
  void Send(const std::map<std::string, std::string>& fields, int attempt);

  // The request URL of a report under the given settings.
  static std::string TrackUrl(const WebTrackingSettings& settings,
                              const std::map<std::string, std::string>& fields);

 private:
  // One attempt, on the looper thread; a failed transfer queues the next.
  void SendNow(const std::map<std::string, std::string>& fields, int attempt);

  std::unique_ptr<Looper> looper_;
  LooperHandle handle_;
  bool started_ = false;
};

#endif  // UA_API_STATS_IMPL_STATS_WEB_TRACKING_SENDER_H_
