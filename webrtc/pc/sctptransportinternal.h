#ifndef WEBRTC_PC_SCTPTRANSPORTINTERNAL_H_
#define WEBRTC_PC_SCTPTRANSPORTINTERNAL_H_

#include <memory>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {

// An SCTP association over one DTLS transport, as a session drives it.
// This engine ships no implementation: a session given no factory never
// makes one. Network thread only; the signals fire there.
class SctpTransportInternal {
 public:
  virtual ~SctpTransportInternal() = default;

  // Moves the association onto another DTLS transport.
  virtual void SetTransportChannel(DtlsTransportInternal* transport) = 0;
  // Starts the association between the two SCTP ports; false when refused.
  virtual bool Start(int local_port, int remote_port) = 0;
  virtual bool OpenStream(int sid) = 0;
  virtual bool ResetStream(int sid) = 0;
  virtual bool SendData(const SendDataParams& params,
                        const rtc::CopyOnWriteBuffer& payload,
                        SendDataResult* result) = 0;

  sigslot::signal0<> SignalReadyToSendData;
  sigslot::signal2<const ReceiveDataParams&, const rtc::CopyOnWriteBuffer&>
      SignalDataReceived;
  sigslot::signal1<int> SignalStreamClosedRemotely;
};

// Makes SCTP transports over a DTLS transport.
class SctpTransportInternalFactory {
 public:
  virtual ~SctpTransportInternalFactory() = default;
  virtual std::unique_ptr<SctpTransportInternal> CreateSctpTransport(
      DtlsTransportInternal* transport) = 0;
};

}  // namespace cricket

#endif  // WEBRTC_PC_SCTPTRANSPORTINTERNAL_H_
