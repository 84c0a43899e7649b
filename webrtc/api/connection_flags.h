#ifndef WEBRTC_API_CONNECTION_FLAGS_H_
#define WEBRTC_API_CONNECTION_FLAGS_H_

#include <stdint.h>

// Process-wide flags through which the signalling, the ICE transport, the
// call and the SDK's stream and quality modules tell each other about lost
// connections. Safe from any thread; times are rtc::TimeMillis milliseconds
// and 0 clears them. The signalling-disconnected flag is the signalling stack's
// (ua/signal/quorix/signal_client_disconnect.h).

void SetIceDisconnectStartTime(int64_t time_ms);
// True when an ICE down time is set and more than 8000 ms have passed since.
bool is_ice_network_disconnect();

// Set while at least one remote stream is subscribed.
void SetNetworkDisconnectFlag(bool flag);
bool GetNetworkDisconnectFlag();

void SetRemoteDisconnectStartTime(int64_t time_ms);
// True when a remote silence start is set and more than 12000 ms have passed since.
bool is_remote_network_disconnect();

#endif  // WEBRTC_API_CONNECTION_FLAGS_H_
