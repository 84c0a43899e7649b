#include "test/support/output_drain.h"

#include <sstream>

namespace kiv_test {

OutputDrain::OutputDrain(std::unique_ptr<ChildProcess> child, const std::string& earlier)
    : child_(std::move(child)) {
  std::istringstream lines(earlier);
  for (std::string line; std::getline(lines, line);) lines_.Add(line);
  reader_ = std::thread([this] {
    std::string line;
    // A quiet child is not finished: read until it ended (a child that
    // closed its output early is looked at every 200 ms).
    while (true) {
      if (child_->ReadLine(&line, 1000)) {
        lines_.Add(line);
      } else if (child_->WaitEnded(200)) {
        while (child_->ReadLine(&line, 100)) lines_.Add(line);
        return;
      }
    }
  });
}

OutputDrain::~OutputDrain() { Stop(0); }

std::string OutputDrain::Text() const {
  std::string text;
  for (const std::string& line : lines_.All()) text += line + "\n";
  return text;
}

bool OutputDrain::Stop(int grace_ms, int signal_number) {
  bool in_grace = true;
  if (child_->Signal(signal_number) && !child_->WaitEnded(grace_ms)) {
    child_->Signal(SIGKILL);
    in_grace = false;
  }
  if (reader_.joinable()) reader_.join();
  child_->Wait(grace_ms + 5000);
  return in_grace;
}

}  // namespace kiv_test
