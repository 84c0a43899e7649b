#ifndef WEBRTC_RTC_BASE_STREAM_H_
#define WEBRTC_RTC_BASE_STREAM_H_

#include <stdio.h>

#include <string>

#include "webrtc/rtc_base/messagequeue.h"
#include "webrtc/rtc_base/sigslot.h"

namespace rtc {

enum StreamState { SS_CLOSED = 0, SS_OPENING = 1, SS_OPEN = 2 };

// SR_BLOCK: nothing can move now; a SE_READ or SE_WRITE event tells when it
// can. SR_EOS: the end of the stream.
enum StreamResult { SR_ERROR = 0, SR_SUCCESS = 1, SR_BLOCK = 2, SR_EOS = 3 };

// Event bits; they combine.
enum StreamEvent { SE_OPEN = 1, SE_READ = 2, SE_WRITE = 4, SE_CLOSE = 8 };

// The message id under which a stream posts an event to itself.
const uint32_t MSG_POST_EVENT = 0xF1F1;

struct StreamEventData : public MessageData {
  StreamEventData(int ev, int er) : events(ev), error(er) {}
  int events;
  int error;
};

// A non-blocking source and sink of bytes, used on one thread.
class StreamInterface : public MessageHandler {
 public:
  ~StreamInterface() override;
  StreamInterface(const StreamInterface&) = delete;
  StreamInterface& operator=(const StreamInterface&) = delete;

  virtual StreamState GetState() const = 0;
  // |read|, |written| and |error| may be null.
  virtual StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                            int* error) = 0;
  virtual StreamResult Write(const void* data, size_t data_len,
                             size_t* written, int* error) = 0;
  virtual void Close() = 0;

  // Zero-copy access; streams without it return null.
  virtual const void* GetReadData(size_t* data_len);
  virtual void ConsumeReadData(size_t) {}
  virtual void* GetWriteBuffer(size_t* buf_len);
  virtual void ConsumeWriteBuffer(size_t) {}

  // Position and size queries; false where a stream cannot answer.
  virtual bool SetPosition(size_t position);
  virtual bool GetPosition(size_t* position) const;
  virtual bool GetSize(size_t* size) const;
  virtual bool GetAvailable(size_t* size) const;
  virtual bool GetWriteRemaining(size_t* size) const;
  virtual bool Flush();
  virtual bool ReserveSize(size_t size);

  // (stream, StreamEvent bits, error); the error is non-zero only with
  // SE_CLOSE.
  sigslot::signal3<StreamInterface*, int, int> SignalEvent;

  // Emits SignalEvent later, from the calling thread's message queue; the
  // caller runs on an rtc::Thread.
  void PostEvent(int events, int err);

  // Writes until everything is written or a write does not succeed; that
  // write's result is returned and |written| says how much went out.
  StreamResult WriteAll(const void* data, size_t data_len, size_t* written,
                        int* error);
  // One line without its newline; a last line without newline is a success.
  StreamResult ReadLine(std::string* line);

 protected:
  StreamInterface() = default;

  // Handles MSG_POST_EVENT; derived streams pass on their other messages.
  void OnMessage(Message* msg) override;
};

// A stream that forwards to the stream it wraps and re-emits its events.
class StreamAdapterInterface : public StreamInterface,
                               public sigslot::has_slots<> {
 public:
  // Deletes |stream| on destruction when |owned|.
  StreamAdapterInterface(StreamInterface* stream, bool owned);
  ~StreamAdapterInterface() override;

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;

  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetAvailable(size_t* size) const override;
  bool GetWriteRemaining(size_t* size) const override;
  bool ReserveSize(size_t size) override;
  bool Flush() override;

 protected:
  // The wrapped stream's events; re-emitted with this adapter as the stream.
  virtual void OnEvent(StreamInterface* stream, int events, int err);
  StreamInterface* stream() { return stream_; }

 private:
  StreamInterface* stream_;
  bool owned_;
};

// A stream over a C library file.
class FileStream : public StreamInterface {
 public:
  FileStream() = default;
  ~FileStream() override;

  // fopen with a C library |mode| ("r", "wb", ...); on failure errno goes to
  // |error| when given. Returns whether a file is open.
  virtual bool Open(const std::string& filename, const char* mode, int* error);
  // The share flags mean nothing on this platform.
  virtual bool OpenShare(const std::string& filename, const char* mode,
                         int shflag, int* error);
  // Turns off the C library's buffering.
  virtual bool DisableBuffering();

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  bool SetPosition(size_t position) override;
  bool GetPosition(size_t* position) const override;
  bool GetSize(size_t* size) const override;
  bool GetAvailable(size_t* size) const override;
  bool ReserveSize(size_t size) override;
  bool Flush() override;

 protected:
  virtual void DoClose();

  FILE* file_ = nullptr;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_STREAM_H_
