/*
 * Logs a warning for each round-trip sample and drops it, storing nothing and sending no report.
 */
#include "ua/api/server_prober/turn_rtt_window.h"

#include "webrtc/rtc_base/logging.h"

void UnbuiltTurnRttWindow::AddTurnRttSample(const TurnRttSample& sample) {
  RTC_LOG(LS_WARNING) << "TurnProber: the TURN round-trip window is not available yet; sample "
                      << sample.server << " rtt=" << sample.rtt_ms << " dropped";
}
