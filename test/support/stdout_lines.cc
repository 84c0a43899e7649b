/*
 * Swaps descriptor 1 for a pipe and runs a thread that copies each chunk to the saved real output
 * and splits it into lines. The constructor sets the descriptors before it starts the thread that
 * uses them; Finish restores descriptor 1, signals through a second pipe and joins. A negative
 * saved_ means no capture is running.
 */
#include "test/support/stdout_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kiv_test {

StdoutLines::StdoutLines() {
  int data[2];
  int stop[2];
  if (pipe2(data, O_CLOEXEC) != 0) return;
  if (pipe2(stop, O_CLOEXEC) != 0) {
    close(data[0]);
    close(data[1]);
    return;
  }
  // Text buffered before the capture goes to the real output, not into the pipe.
  fflush(stdout);
  saved_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || dup2(data[1], STDOUT_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    for (int fd : {data[0], data[1], stop[0], stop[1]}) close(fd);
    return;
  }
  // Descriptor 1 is now this process's only write end, so restoring it can bring end of file.
  close(data[1]);
  pipe_read_ = data[0];
  stop_read_ = stop[0];
  stop_write_ = stop[1];
  reader_ = std::thread([this] { Read(); });
}

std::vector<std::string> StdoutLines::Finish() {
  if (saved_ < 0) return lines_.Lines();
  fflush(stdout);
  // The pipe's last write end goes with this: what was printed is in it.
  dup2(saved_, STDOUT_FILENO);
  // A child that inherited descriptor 1 would hold the pipe open; this byte ends the reader
  // without end of file.
  const char stop = 1;
  ssize_t ignored = write(stop_write_, &stop, 1);
  (void)ignored;
  reader_.join();
  for (int fd : {saved_, pipe_read_, stop_read_, stop_write_}) close(fd);
  saved_ = -1;
  return lines_.Lines();
}

void StdoutLines::Read() {
  std::string pending;
  bool stopping = false;
  for (;;) {
    pollfd watch[2] = {{pipe_read_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    // Once told to stop, only what is in the pipe already is read.
    const int ready = poll(watch, stopping ? 1 : 2, stopping ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (!stopping && (watch[1].revents & POLLIN)) stopping = true;
    if (!(watch[0].revents & (POLLIN | POLLHUP))) {
      if (stopping && ready == 0) break;
      continue;
    }
    char chunk[4096];
    const ssize_t n = read(pipe_read_, chunk, sizeof(chunk));
    if (n <= 0) break;
    ssize_t ignored = write(saved_, chunk, static_cast<size_t>(n));
    (void)ignored;
    pending.append(chunk, static_cast<size_t>(n));
    // A chunk may hold several lines or part of one: "a\nb" adds "a" and keeps "b" for the next
    // read.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      lines_.Add(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) lines_.Add(pending);
}

}  // namespace kiv_test
