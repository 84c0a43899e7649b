/*
 * Gives the SDK core's participation states explicit 32-bit numbers, so reordering the enumerators
 * leaves their values unchanged.
 */
#ifndef UA_API_SDK_IMPL_SDK_STATE_H_
#define UA_API_SDK_IMPL_SDK_STATE_H_

#include <stdint.h>

// The participation state `mState`.
enum SdkState : uint32_t {
  SDK_STATE_IDLE = 0,
  SDK_STATE_ALLOCATING = 1,
  SDK_STATE_JOINING = 2,
  SDK_STATE_JOINED = 3,
  SDK_STATE_LEAVING = 4,
  SDK_STATE_CONNECTION_LOST = 5,
  SDK_STATE_DESTROYED = 6,
};

#endif  // UA_API_SDK_IMPL_SDK_STATE_H_
