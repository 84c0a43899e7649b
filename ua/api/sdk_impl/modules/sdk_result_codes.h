#ifndef UA_API_SDK_IMPL_MODULES_SDK_RESULT_CODES_H_
#define UA_API_SDK_IMPL_MODULES_SDK_RESULT_CODES_H_

#include "ua/signal/quorix/quorix_result_codes.h"

// Result codes of the SDK core: 0x0103MMNN for its own operations (MM 01
// arguments, 02 state, 03 publishing, 04 subscribing, 07 name resolution),
// 0x0104 camera events, 0x0105 and 0x0107 connection and media events. The
// codes of the signalling and of the provider are in their own headers.
enum SdkResultCode : int32_t {
  SDK_RESULT_INVALID_PARAMETER = 0x01030101,
  SDK_RESULT_PARKED = 0x01030104,  // behind another operation of its key
  SDK_RESULT_WRONG_STATE_ERROR = 0x01030204,
  SDK_RESULT_PUBLISHED_ALREADY = 0x01030302,
  SDK_RESULT_NO_PUBLISH_STREAM = 0x01030304,
  SDK_RESULT_NO_PUBLISH_CALL_ID = 0x01030305,
  SDK_RESULT_PUBLISH_RESULT_AWAITED = 0x01030306,
  SDK_RESULT_NO_TRACK = 0x01030309,
  SDK_RESULT_CAMERA_DEVICE_ERROR = 0x01030602,  // no such camera name or id, or in use
  SDK_RESULT_NO_CAMERA = 0x01030604,
  SDK_RESULT_PUBLISH_REFUSED_FOR_ROLE = 0x0103030D,
  // An accepted publish-side or subscribe-side operation whose result never
  // came.
  SDK_RESULT_STREAM_RESULT_TIMED_OUT = 0x0103030E,
  SDK_RESULT_SUBSCRIBED_ALREADY = 0x01030401,
  SDK_RESULT_SUBSCRIBE_FAILED = 0x01030402,
  SDK_RESULT_NO_SUBSCRIBE_STREAM = 0x01030403,
  SDK_RESULT_NO_SUBSCRIBE_CALL_ID = 0x01030404,
  SDK_RESULT_NO_TRACK_LABEL = 0x01030405,
  SDK_RESULT_DNS_FAILED = 0x01030707,

  SDK_RESULT_ROLE_REFUSED = 0x01020110,
  // An incomplete credential record is reported as the signalling's refusal.
  SDK_RESULT_STS_PARAMETER_INVALID = kQuorixStsUpdateRefused,

  SDK_RESULT_CAPTURE_FAILED = 0x01040104,  // also camera error 2
  SDK_RESULT_CAMERA_ERROR_3 = 0x01040106,
  SDK_RESULT_CAMERA_ERROR_6 = 0x01040201,

  SDK_RESULT_ICE_CONNECTED_TIMEOUT = 0x01050201,
  SDK_RESULT_ICE_FAILED_TIMEOUT = 0x01050202,
  SDK_RESULT_NETWORK_INTERRUPTED = 0x01070009,
  SDK_RESULT_STREAM_BUFFER_FULL = 0x01070101,
  // A provider error handled as the loss of the signalling connection.
  SDK_RESULT_CONNECTION_LOST = 0x02010105,
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_RESULT_CODES_H_
