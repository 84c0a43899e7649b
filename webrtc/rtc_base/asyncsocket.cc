/*
 * Puts a layer around a socket: calls go down to the wrapped socket unchanged, and its events come
 * back up through virtual handlers that emit them again from the adapter. A derived layer
 * overrides just the calls or handlers it wants to alter.
 */
#include "webrtc/rtc_base/asyncsocket.h"

namespace rtc {

AsyncSocketAdapter::AsyncSocketAdapter(AsyncSocket* socket)
    : socket_(nullptr) {
  // Goes through Attach so that a socket given here and one given later are wired up alike.
  Attach(socket);
}

// Deleting null does nothing, so an adapter that never got a socket can be destroyed too.
AsyncSocketAdapter::~AsyncSocketAdapter() { delete socket_; }

void AsyncSocketAdapter::Attach(AsyncSocket* socket) {
  socket_ = socket;
  // With null the adapter stays empty. The forwarding methods use |socket_| unchecked, so a socket
  // must be attached before any of them is called.
  if (socket_ == nullptr)
    return;
  socket_->SignalConnectEvent.connect(this,
                                      &AsyncSocketAdapter::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncSocketAdapter::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncSocketAdapter::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncSocketAdapter::OnCloseEvent);
}

SocketAddress AsyncSocketAdapter::GetLocalAddress() const {
  return socket_->GetLocalAddress();
}

SocketAddress AsyncSocketAdapter::GetRemoteAddress() const {
  return socket_->GetRemoteAddress();
}

int AsyncSocketAdapter::Bind(const SocketAddress& addr) {
  return socket_->Bind(addr);
}

int AsyncSocketAdapter::Connect(const SocketAddress& addr) {
  return socket_->Connect(addr);
}

int AsyncSocketAdapter::Send(const void* pv, size_t cb) {
  return socket_->Send(pv, cb);
}

int AsyncSocketAdapter::SendTo(const void* pv,
                               size_t cb,
                               const SocketAddress& addr) {
  return socket_->SendTo(pv, cb, addr);
}

int AsyncSocketAdapter::Recv(void* pv, size_t cb, int64_t* timestamp) {
  return socket_->Recv(pv, cb, timestamp);
}

int AsyncSocketAdapter::RecvFrom(void* pv,
                                 size_t cb,
                                 SocketAddress* paddr,
                                 int64_t* timestamp) {
  return socket_->RecvFrom(pv, cb, paddr, timestamp);
}

int AsyncSocketAdapter::Listen(int backlog) { return socket_->Listen(backlog); }

AsyncSocket* AsyncSocketAdapter::Accept(SocketAddress* paddr) {
  // The accepted socket is handed out as it is, without a layer around it; a layer that must also
  // cover accepted connections has to override this.
  return socket_->Accept(paddr);
}

int AsyncSocketAdapter::Close() { return socket_->Close(); }

int AsyncSocketAdapter::GetError() const { return socket_->GetError(); }

void AsyncSocketAdapter::SetError(int error) { socket_->SetError(error); }

Socket::ConnState AsyncSocketAdapter::GetState() const {
  return socket_->GetState();
}

int AsyncSocketAdapter::GetOption(Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

int AsyncSocketAdapter::SetOption(Option opt, int value) {
  return socket_->SetOption(opt, value);
}

void AsyncSocketAdapter::OnConnectEvent(AsyncSocket* /*socket*/) {
  // Emits with |this| instead of the inner socket, so that listeners answer through the layer and
  // do not bypass it. An override can hold the event back by not calling this version.
  SignalConnectEvent(this);
}

void AsyncSocketAdapter::OnReadEvent(AsyncSocket* /*socket*/) {
  SignalReadEvent(this);
}

void AsyncSocketAdapter::OnWriteEvent(AsyncSocket* /*socket*/) {
  SignalWriteEvent(this);
}

void AsyncSocketAdapter::OnCloseEvent(AsyncSocket* /*socket*/, int err) {
  // The error passes through unchanged, so 0 still means an orderly close.
  SignalCloseEvent(this, err);
}

}  // namespace rtc
