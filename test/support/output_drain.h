#ifndef TEST_SUPPORT_OUTPUT_DRAIN_H_
#define TEST_SUPPORT_OUTPUT_DRAIN_H_

#include <signal.h>

#include <memory>
#include <string>
#include <thread>

#include "test/support/child_process.h"
#include "test/support/recorded_lines.h"

namespace kiv_test {

// Reads a child's output on a thread of its own into recorded lines, so that
// a chatty child (coturn, a stand-in) never blocks on a full pipe and the
// test can wait for a line. Owns the child; the destructor kills it (if it
// still runs) and joins the thread.
class OutputDrain {
 public:
  // |earlier| holds lines the caller read itself before (one a line).
  explicit OutputDrain(std::unique_ptr<ChildProcess> child, const std::string& earlier = "");
  ~OutputDrain();
  OutputDrain(const OutputDrain&) = delete;
  OutputDrain& operator=(const OutputDrain&) = delete;

  ChildProcess* child() { return child_.get(); }
  const RecordedLines& lines() const { return lines_; }
  // Every line so far, each ending in a line feed.
  std::string Text() const;
  // Ends the child: |signal_number|, then SIGKILL after |grace_ms|; waits
  // for the rest of its output. True when it ended within the grace.
  bool Stop(int grace_ms = 5000, int signal_number = SIGTERM);

 private:
  std::unique_ptr<ChildProcess> child_;
  RecordedLines lines_;
  std::thread reader_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_OUTPUT_DRAIN_H_
