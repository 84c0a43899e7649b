#ifndef TEST_SUPPORT_STDOUT_LINES_H_
#define TEST_SUPPORT_STDOUT_LINES_H_

// This process's standard output, recorded line by line while the object
// lives, for the lines code under test prints (once flushed):
//
//   kiv_test::StdoutLines out;
//   ... code that prints ...
//   EXPECT_TRUE(out.lines().WaitFor("[debug] done"));  // while it prints, or
//   std::vector<std::string> all = out.Finish();       // everything, once done
//
// Descriptor 1 goes to a pipe that a thread reads and copies on to the
// real standard output, so the console still shows everything. A child
// started meanwhile would inherit the pipe: start children before.

#include <string>
#include <thread>
#include <vector>

#include "test/support/recorded_lines.h"

namespace kiv_test {

class StdoutLines {
 public:
  StdoutLines();
  ~StdoutLines() { Finish(); }
  StdoutLines(const StdoutLines&) = delete;
  StdoutLines& operator=(const StdoutLines&) = delete;

  // False when standard output could not be taken over.
  bool capturing() const { return saved_ >= 0; }
  const RecordedLines& lines() const { return lines_; }
  // Puts descriptor 1 back, takes in everything printed before and returns
  // all the lines; later output is not recorded.
  std::vector<std::string> Finish();

 private:
  void Read();

  RecordedLines lines_;
  int saved_ = -1;
  int pipe_read_ = -1;
  int stop_read_ = -1;
  int stop_write_ = -1;
  std::thread reader_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_STDOUT_LINES_H_
