/*
 * Supplies the default behaviour of streams, an adapter that forwards to a wrapped stream, and a
 * stream over a C library file. The base class builds whole writes and line reads out of the
 * virtual Read and Write, so they work for every derived stream. Posted events travel through the
 * current thread's message queue and come back in OnMessage, which emits them as a signal; an
 * adapter catches that signal and emits it again as its own.
 */
#include "webrtc/rtc_base/stream.h"

#include <errno.h>
#include <sys/stat.h>

#include "webrtc/rtc_base/thread.h"

namespace rtc {

// --- StreamInterface ---

StreamInterface::~StreamInterface() = default;

// The null and false results from here on are the answers of a stream that lacks the feature; a
// derived stream overrides the ones it supports.
const void* StreamInterface::GetReadData(size_t*) {
  return nullptr;
}

void* StreamInterface::GetWriteBuffer(size_t*) {
  return nullptr;
}

bool StreamInterface::SetPosition(size_t) {
  return false;
}

bool StreamInterface::GetPosition(size_t*) const {
  return false;
}

bool StreamInterface::GetSize(size_t*) const {
  return false;
}

bool StreamInterface::GetAvailable(size_t*) const {
  return false;
}

bool StreamInterface::GetWriteRemaining(size_t*) const {
  return false;
}

bool StreamInterface::Flush() {
  return false;
}

// Unlike its neighbours this succeeds, since a reservation is a mere hint and ignoring it does no
// harm.
bool StreamInterface::ReserveSize(size_t) {
  return true;
}

// The event data allocated here is freed in OnMessage once it has been delivered.
void StreamInterface::PostEvent(int events, int err) {
  Thread::Current()->Post(RTC_FROM_HERE, this, MSG_POST_EVENT,
                          new StreamEventData(events, err));
}

// Zero bytes succeed without a call to Write. With 10 bytes of which the first write takes 4, the
// second starts at offset 4 with 6 left.
StreamResult StreamInterface::WriteAll(const void* data, size_t data_len,
                                       size_t* written, int* error) {
  StreamResult result = SR_SUCCESS;
  size_t total_written = 0;
  while (total_written < data_len) {
    size_t current_written = 0;
    result = Write(static_cast<const char*>(data) + total_written,
                   data_len - total_written, &current_written, error);
    if (result != SR_SUCCESS)
      break;
    total_written += current_written;
  }
  // Set on failure too, so the caller knows where to resume.
  if (written)
    *written = total_written;
  return result;
}

StreamResult StreamInterface::ReadLine(std::string* line) {
  line->clear();
  StreamResult result = SR_SUCCESS;
  while (true) {
    char ch;
    // Reads one byte at a time so that nothing after the newline is consumed; a stream has no way
    // to put bytes back.
    result = Read(&ch, sizeof(ch), nullptr, nullptr);
    // The result is tested first because the character is unset when the read fails.
    if (result != SR_SUCCESS || ch == '\n')
      break;
    line->push_back(ch);
  }
  // An empty line arrives here with SR_SUCCESS from reading its newline, whereas the end of the
  // stream arrives with SR_EOS. For "abc" without a newline the call succeeds, and the next one
  // reports SR_EOS.
  return line->empty() ? result : SR_SUCCESS;
}

void StreamInterface::OnMessage(Message* msg) {
  if (msg->message_id != MSG_POST_EVENT)
    return;
  StreamEventData* pe = static_cast<StreamEventData*>(msg->data);
  SignalEvent(this, pe->events, pe->error);
  // Freed after the signal, because the handlers' arguments are read from this same object.
  delete msg->data;
}

// --- StreamAdapterInterface ---

StreamAdapterInterface::StreamAdapterInterface(StreamInterface* stream,
                                               bool owned)
    : stream_(stream), owned_(owned) {
  if (stream_)
    stream_->SignalEvent.connect(this, &StreamAdapterInterface::OnEvent);
}

StreamAdapterInterface::~StreamAdapterInterface() {
  if (owned_)
    delete stream_;
}

StreamState StreamAdapterInterface::GetState() const {
  return stream_->GetState();
}

StreamResult StreamAdapterInterface::Read(void* buffer, size_t buffer_len,
                                          size_t* read, int* error) {
  return stream_->Read(buffer, buffer_len, read, error);
}

StreamResult StreamAdapterInterface::Write(const void* data, size_t data_len,
                                           size_t* written, int* error) {
  return stream_->Write(data, data_len, written, error);
}

void StreamAdapterInterface::Close() {
  stream_->Close();
}

bool StreamAdapterInterface::SetPosition(size_t position) {
  return stream_->SetPosition(position);
}

bool StreamAdapterInterface::GetPosition(size_t* position) const {
  return stream_->GetPosition(position);
}

bool StreamAdapterInterface::GetSize(size_t* size) const {
  return stream_->GetSize(size);
}

bool StreamAdapterInterface::GetAvailable(size_t* size) const {
  return stream_->GetAvailable(size);
}

bool StreamAdapterInterface::GetWriteRemaining(size_t* size) const {
  return stream_->GetWriteRemaining(size);
}

bool StreamAdapterInterface::ReserveSize(size_t size) {
  return stream_->ReserveSize(size);
}

bool StreamAdapterInterface::Flush() {
  return stream_->Flush();
}

// Replaces the sender, so listeners see the adapter and never the wrapped stream. Derived adapters
// override this to filter or transform events.
void StreamAdapterInterface::OnEvent(StreamInterface*, int events, int err) {
  SignalEvent(this, events, err);
}

// --- FileStream ---

FileStream::~FileStream() {
  // During destruction a derived class's DoClose can no longer be reached, so a class that
  // overrides it has to close the file in its own destructor.
  FileStream::Close();
}

bool FileStream::Open(const std::string& filename, const char* mode,
                      int* error) {
  // Reopening first releases the file held so far, even if the new open then fails.
  Close();
  file_ = fopen(filename.c_str(), mode);
  if (!file_ && error)
    *error = errno;
  return file_ != nullptr;
}

bool FileStream::OpenShare(const std::string& filename, const char* mode,
                           int, int* error) {
  Close();
  return Open(filename, mode, error);
}

bool FileStream::DisableBuffering() {
  if (!file_)
    return false;
  // The C library allows this only before any other operation on the file, so call it straight
  // after opening.
  return setvbuf(file_, nullptr, _IONBF, 0) == 0;
}

StreamState FileStream::GetState() const {
  return file_ ? SS_OPEN : SS_CLOSED;
}

StreamResult FileStream::Read(void* buffer, size_t buffer_len, size_t* read,
                              int* error) {
  if (!file_)
    return SR_EOS;
  size_t result = fread(buffer, 1, buffer_len, file_);
  // A short read is a success: with 3 bytes left and 10 requested, the caller gets 3 and the next
  // call reports SR_EOS. A request for 0 bytes succeeds too.
  if (result == 0 && buffer_len > 0) {
    if (feof(file_))
      return SR_EOS;
    if (error)
      *error = errno;
    return SR_ERROR;
  }
  if (read)
    *read = result;
  return SR_SUCCESS;
}

StreamResult FileStream::Write(const void* data, size_t data_len,
                               size_t* written, int* error) {
  if (!file_)
    return SR_EOS;
  size_t result = fwrite(data, 1, data_len, file_);
  // A partial write counts as success with the smaller count, which lets WriteAll continue with
  // the rest.
  if (result == 0 && data_len > 0) {
    if (error)
      *error = errno;
    return SR_ERROR;
  }
  if (written)
    *written = result;
  return SR_SUCCESS;
}

void FileStream::Close() {
  if (file_) {
    DoClose();
    // Clearing the pointer makes a second Close harmless and turns later reads and writes into
    // SR_EOS.
    file_ = nullptr;
  }
}

bool FileStream::SetPosition(size_t position) {
  if (!file_)
    return false;
  return fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

bool FileStream::GetPosition(size_t* position) const {
  if (!file_)
    return false;
  long result = ftell(file_);
  if (result < 0)
    return false;
  if (position)
    *position = result;
  return true;
}

bool FileStream::GetSize(size_t* size) const {
  if (!file_)
    return false;
  struct stat file_stats;
  // The size comes from the operating system, so bytes still in the C library's buffer are not
  // counted until Flush.
  if (fstat(fileno(file_), &file_stats) != 0)
    return false;
  if (size)
    *size = file_stats.st_size;
  return true;
}

bool FileStream::GetAvailable(size_t* size) const {
  // Local variables are used so that the caller may pass null; size 100 at position 40 gives 60.
  size_t file_size, position;
  if (!GetSize(&file_size) || !GetPosition(&position))
    return false;
  if (size)
    *size = file_size - position;
  return true;
}

bool FileStream::ReserveSize(size_t) {
  return true;
}

bool FileStream::Flush() {
  if (!file_)
    return false;
  // Hands buffered bytes to the operating system, which is no promise that they have reached the
  // disk.
  return fflush(file_) == 0;
}

// Runs only with an open file, as Close checks for one and clears the pointer afterwards.
void FileStream::DoClose() {
  fclose(file_);
}

}  // namespace rtc
