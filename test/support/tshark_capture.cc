#include "test/support/tshark_capture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test/support/test_ca.h"
#include "test/support/tshark_reader.h"

namespace kiv_test {
namespace {

// tshark's line once its capture process writes packets ("Capturing on"
// comes earlier, before the first packets are kept); a busy machine may take
// seconds to get there. -l has it told at once.
constexpr char kCapturing[] = "Capture started";
constexpr int kStartMs = 30000;
constexpr int kDiscardPort = 9;
constexpr char kMarker[] = "kiv-capture-end";
// The marker as tshark prints it: "<udp.dstport>\t<data.data in hex>".
std::string MarkerLine() {
  return std::to_string(kDiscardPort) + "\t" +
         BytesHex(reinterpret_cast<const uint8_t*>(kMarker), sizeof(kMarker) - 1);
}
constexpr int kStopMs = 30000;

}  // namespace

TsharkCapture::TsharkCapture(const std::string& interface_name, const std::string& file,
                             const std::string& marker_ip, const std::string& capture_filter)
    : file_(file), marker_ip_(marker_ip) {
  // -P prints each packet's UDP port and payload as it is saved: the marker
  // shows up there, its port's payload read as plain data whatever the
  // source port (from ephemeral port 47000 tshark took it for Hotline's,
  // with no "data.data").
  std::vector<std::string> command = {"tshark", "-l", "-n", "-i", interface_name, "-w", file_, "-P",
                                      "-T", "fields", "-e", "udp.dstport", "-e", "data.data", "-d",
                                      "udp.port==" + std::to_string(kDiscardPort) + ",data"};
  if (!capture_filter.empty()) {
    command.push_back("-f");
    command.push_back("(" + capture_filter + ") or udp dst port " + std::to_string(kDiscardPort));
  }
  auto tshark = std::make_unique<ChildProcess>(command, true);
  if (!tshark->started()) {
    error_ = "tshark did not start";
    return;
  }
  std::string line;
  std::string said;
  while (tshark->ReadLine(&line, kStartMs)) {
    said += line + "\n";
    if (line.find(kCapturing) != std::string::npos) {
      started_ = true;
      break;
    }
  }
  if (!started_) error_ = "tshark did not start capturing on " + interface_name + ":\n" + said;
  process_ = std::make_unique<OutputDrain>(std::move(tshark), said);
}

TsharkCapture::~TsharkCapture() { Stop(); }

bool TsharkCapture::SeeMarker() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDiscardPort);
  inet_pton(AF_INET, marker_ip_.c_str(), &to.sin_addr);
  const std::string expected = MarkerLine();
  bool seen = false;
  // Resent every half second: a lost marker must not end the wait early.
  for (int round = 0; !seen && round < kStopMs / 500; ++round) {
    sendto(fd, kMarker, sizeof(kMarker) - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    seen = process_->lines().WaitFor(expected, 1, std::chrono::milliseconds(500));
  }
  close(fd);
  return seen;
}

bool TsharkCapture::Stop() {
  if (stopped_ || !process_) return stop_result_;
  stopped_ = true;
  const bool complete = started_ && SeeMarker();
  if (started_ && !complete) error_ = "tshark never showed the end marker";
  // SIGINT makes tshark close the file properly.
  stop_result_ = process_->Stop(kStopMs, SIGINT) && complete;
  return stop_result_;
}

std::vector<std::string> TsharkCapture::Fields(const std::string& display_filter,
                                               const std::vector<std::string>& fields,
                                               const std::vector<std::string>& decode_as) const {
  return TsharkFields(file_, display_filter, fields, decode_as);
}

std::vector<std::vector<std::string>> TsharkCapture::FieldTable(
    const std::string& display_filter, const std::vector<std::string>& fields,
    const std::vector<std::string>& decode_as) const {
  return TsharkFieldTable(file_, display_filter, fields, decode_as);
}

bool TsharkCapture::Available() {
  return RunCommand({"sh", "-c", "command -v tshark >/dev/null"}) == 0;
}

}  // namespace kiv_test
