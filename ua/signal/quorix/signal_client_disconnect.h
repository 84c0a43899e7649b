#ifndef UA_SIGNAL_QUORIX_SIGNAL_CLIENT_DISCONNECT_H_
#define UA_SIGNAL_QUORIX_SIGNAL_CLIENT_DISCONNECT_H_

// The process-wide "signalling is disconnected" flag: the signalling stacks
// write it from their connection checks, the media stack reads it.
void SetSignalClientDisconnect(bool disconnected);
// False until first set.
bool GetSignalClientDisconnect();

#endif  // UA_SIGNAL_QUORIX_SIGNAL_CLIENT_DISCONNECT_H_
