#ifndef UA_SIGNAL_QUORIX_WS_SIGNAL_CLIENT_DISCONNECT_H_
#define UA_SIGNAL_QUORIX_WS_SIGNAL_CLIENT_DISCONNECT_H_

// The process-wide "signalling disconnected" flag that the media stack reads;
// the WebSocket session sets it on every rebuild and clears it on every
// connection. False until first set. Safe from any thread.
void SetSignalClientDisconnect(bool disconnected);
bool GetSignalClientDisconnect();

#endif  // UA_SIGNAL_QUORIX_WS_SIGNAL_CLIENT_DISCONNECT_H_
