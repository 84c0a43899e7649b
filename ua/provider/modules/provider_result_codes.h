#ifndef UA_PROVIDER_MODULES_PROVIDER_RESULT_CODES_H_
#define UA_PROVIDER_MODULES_PROVIDER_RESULT_CODES_H_

#include <cstdint>

// Result codes of the media provider, 0x0101MMNN: MM 01 the peer-connection
// clients, 03 the channel, 04 publishing, 05 subscribing. The live-streaming
// codes, 0x0107NNNN, are the provider's too.
enum ProviderResultCode : int32_t {
  kFactoryFailure = 0x01010101,
  kLocalStreamsFailed = 0x01010102,
  kNoPCClient = 0x01010103,
  kStaleAnswer = 0x01010108,
  kSdpParseFailed = 0x01010109,
  kInitFailed = 0x0101010A,
  kAlreadyInitialized = 0x0101010B,
  kNoSender = 0x0101010C,
  kNoReceiver = 0x0101010D,
  kNoPeerConnectionFactory = 0x0101010E,
  kPlayoutDeviceNotFound = 0x0101010F,
  kRecordingDeviceNotFound = 0x01010111,
  kAnswerNotApplied = 0x01010112,

  kAlreadyInChannel = 0x01010301,
  kLeaveInProgress = 0x01010302,
  kLeaveSyncTimedOut = 0x01010303,
  kNotInChannel = 0x01010304,

  kPublishInProgress = 0x01010401,
  kNotPublisher = 0x01010402,
  kBitrateRefused = 0x01010403,
  kAlreadyPublisher = 0x01010404,
  kBadPublishConfig = 0x01010405,

  kBadSubscribeConfig = 0x01010501,

  kLiveNoAnswer = 0x01070003,
  kLiveSdpFailed = 0x01070004,
  kLiveNoStream = 0x01070005,  // status 404, or nothing to pull
  kLiveRedirected = 0x01070006,        // status 302
  kLiveStreamLimit = 0x01070008,       // status 611
  kLiveForbidden = 0x0107000A,         // status 403
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_RESULT_CODES_H_
