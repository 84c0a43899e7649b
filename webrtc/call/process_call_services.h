#ifndef WEBRTC_CALL_PROCESS_CALL_SERVICES_H_
#define WEBRTC_CALL_PROCESS_CALL_SERVICES_H_

#include "webrtc/call/call.h"

namespace webrtc {

// The process's audio dynamic control as production calls are wired to it.
CallFactoryServices ProcessCallFactoryServices();

}  // namespace webrtc

#endif  // WEBRTC_CALL_PROCESS_CALL_SERVICES_H_
