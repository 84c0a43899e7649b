/*
 * Refuses Set and Process alike with kVpNotSupported; both share logged_, so one object logs at
 * most one error line.
 */
#include "codec/processing/unavailable_strategy.h"

namespace WelsVP {

int32_t CUnavailableStrategy::Refuse(const char* operation) {
  if (!logged_) {
    logged_ = true;
    wels::WelsLogPrint(trace_.log_context(), wels::WELS_LOG_ERROR, "CVpFrameWork::%s(), method %d is not available yet",
                       operation, m_eMethod);
  }
  return kVpNotSupported;
}

}  // namespace WelsVP
