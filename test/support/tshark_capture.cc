#include "test/support/tshark_capture.h"

#include <signal.h>
#include <sys/wait.h>

#include <sstream>

#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

// tshark's line once the interface is open; a busy machine may take seconds
// to start it.
constexpr char kCapturing[] = "Capturing on ";
constexpr int kStartMs = 30000;
constexpr int kStopMs = 30000;
constexpr int kReadMs = 60000;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

}  // namespace

TsharkCapture::TsharkCapture(const std::string& interface_name, const std::string& file)
    : file_(file) {
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"tshark", "-n", "-i", interface_name, "-w", file_}, true);
  if (!process_->started()) {
    error_ = "tshark did not start";
    return;
  }
  std::string line;
  while (process_->ReadLine(&line, kStartMs)) {
    if (line.find(kCapturing) != std::string::npos) {
      started_ = true;
      return;
    }
    error_ += line + "\n";
  }
  error_ = "tshark did not start capturing on " + interface_name + ":\n" + error_;
}

TsharkCapture::~TsharkCapture() { Stop(); }

bool TsharkCapture::Stop() {
  if (stopped_) return stop_result_;
  stopped_ = true;
  // SIGINT makes tshark write out what it buffered and close the file.
  if (!process_->Signal(SIGINT)) return false;
  process_->ReadAll(kStopMs);
  const int status = process_->Wait(kStopMs);
  stop_result_ = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return stop_result_;
}

std::vector<std::string> TsharkCapture::Fields(const std::string& display_filter,
                                               const std::vector<std::string>& fields,
                                               const std::vector<std::string>& decode_as) const {
  std::vector<std::string> argv = {"tshark", "-n", "-r", file_, "-T", "fields",
                                   "-E", "separator=/t", "-E", "occurrence=a",
                                   "-E", "aggregator=,"};
  for (const std::string& rule : decode_as) {
    argv.push_back("-d");
    argv.push_back(rule);
  }
  if (!display_filter.empty()) {
    argv.push_back("-Y");
    argv.push_back(display_filter);
  }
  for (const std::string& field : fields) {
    argv.push_back("-e");
    argv.push_back(field);
  }
  // Its stderr (warnings such as running as root) stays out of the rows.
  ChildProcess reader(argv, /*merge_stderr=*/false);
  reader.CloseStdin();
  std::vector<std::string> rows = Split(reader.ReadAll(kReadMs), '\n');
  reader.Wait(kReadMs);
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::vector<std::string>> TsharkCapture::FieldTable(
    const std::string& display_filter, const std::vector<std::string>& fields,
    const std::vector<std::string>& decode_as) const {
  std::vector<std::vector<std::string>> table;
  for (const std::string& row : Fields(display_filter, fields, decode_as)) {
    table.push_back(Split(row, '\t'));
  }
  return table;
}

bool TsharkCapture::Available() {
  return RunCommand({"sh", "-c", "command -v tshark >/dev/null"}) == 0;
}

}  // namespace kiv_test
