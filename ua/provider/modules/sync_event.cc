#include "ua/provider/modules/sync_event.h"

SyncEvent::SyncEvent() : event_(webrtc::EventWrapper::Create()) {}

SyncEvent::~SyncEvent() = default;

void SyncEvent::Set() {
  event_->Set();
}

bool SyncEvent::Wait(unsigned long timeout_ms) {  // NOLINT
  return event_->Wait(timeout_ms) == webrtc::kEventSignaled;
}
