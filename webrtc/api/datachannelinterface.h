#ifndef WEBRTC_API_DATACHANNELINTERFACE_H_
#define WEBRTC_API_DATACHANNELINTERFACE_H_

#include <stdint.h>

#include <string>

#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// The application's settings of a data channel.
struct DataChannelInit {
  // Only read for RTP channels, which must leave it false.
  bool reliable = false;
  bool ordered = true;
  // Milliseconds; -1: unset. At most one of the two limits may be set.
  int maxRetransmitTime = -1;
  int maxRetransmits = -1;
  std::string protocol;
  // Set up out of band: no OPEN handshake.
  bool negotiated = false;
  // The SCTP stream id; -1: none yet.
  int id = -1;
};

// One message: shared bytes and whether they are binary rather than text.
struct DataBuffer {
  DataBuffer(const rtc::CopyOnWriteBuffer& data, bool binary)
      : data(data), binary(binary) {}
  explicit DataBuffer(const std::string& text)
      : data(text.data(), text.length()), binary(false) {}
  size_t size() const { return data.size(); }

  rtc::CopyOnWriteBuffer data;
  bool binary;
};

// The application's listener of a data channel.
class DataChannelObserver {
 public:
  virtual void OnStateChange() = 0;
  virtual void OnMessage(const DataBuffer& buffer) = 0;
  // The buffered amount before it changed.
  virtual void OnBufferedAmountChange(uint64_t /* previous_amount */) {}

 protected:
  virtual ~DataChannelObserver() = default;
};

class DataChannelInterface : public rtc::RefCountInterface {
 public:
  // 32 bits wide, so that any value read back is a valid one to check.
  enum DataState : int32_t { kConnecting = 0, kOpen = 1, kClosing = 2, kClosed = 3 };

  // "connecting", "open", "closing" or "closed"; any other state is a fatal
  // error.
  static const char* DataStateString(DataState state);

  virtual void RegisterObserver(DataChannelObserver* observer) = 0;
  virtual void UnregisterObserver() = 0;
  virtual std::string label() const = 0;
  virtual bool reliable() const = 0;
  virtual bool ordered() const = 0;
  // An unset limit reads 65535.
  virtual uint16_t maxRetransmitTime() const = 0;
  virtual uint16_t maxRetransmits() const = 0;
  virtual std::string protocol() const = 0;
  virtual bool negotiated() const = 0;
  virtual int id() const = 0;
  virtual DataState state() const = 0;
  virtual uint32_t messages_sent() const = 0;
  virtual uint64_t bytes_sent() const = 0;
  virtual uint32_t messages_received() const = 0;
  virtual uint64_t bytes_received() const = 0;
  // Bytes waiting for the transport.
  virtual uint64_t buffered_amount() const = 0;
  virtual void Close() = 0;
  // True when the data was sent or queued; false when the channel is not
  // open or the send closed it.
  virtual bool Send(const DataBuffer& buffer) = 0;

 protected:
  ~DataChannelInterface() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_DATACHANNELINTERFACE_H_
