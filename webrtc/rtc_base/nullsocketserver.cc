/*
 * Lets a thread sleep on an event until its time runs out or WakeUp is called, with no sockets
 * behind it.
 */
#include "webrtc/rtc_base/nullsocketserver.h"

namespace rtc {

// Auto-reset and unset at first: a WakeUp that comes before Wait is kept and ends that one wait.
NullSocketServer::NullSocketServer() : event_(false, false) {}

NullSocketServer::~NullSocketServer() = default;

bool NullSocketServer::Wait(int cms, bool /*process_io*/) {
  event_.Wait(cms == kForever ? Event::kForever : cms);
  return true;
}

void NullSocketServer::WakeUp() { event_.Set(); }

Socket* NullSocketServer::CreateSocket(int /*type*/) { return nullptr; }

Socket* NullSocketServer::CreateSocket(int /*family*/, int /*type*/) {
  return nullptr;
}

AsyncSocket* NullSocketServer::CreateAsyncSocket(int /*type*/) {
  return nullptr;
}

AsyncSocket* NullSocketServer::CreateAsyncSocket(int /*family*/,
                                                 int /*type*/) {
  return nullptr;
}

}  // namespace rtc
