#ifndef WEBRTC_PC_SRTPFAILURESUMMARY_H_
#define WEBRTC_PC_SRTPFAILURESUMMARY_H_

#include <cstdint>

namespace cricket {

// Counts unprotect failures by libsrtp code and summarises them in one
// warning line at most every two minutes, so that a flood of bad packets
// costs one increment each instead of a log line each:
//
//   "Failed to unprotect SRTP packet, err=7 e7 3 e9 0 e10 0 ex 0 inlen 172"
//
// The first summary comes no earlier than two minutes after construction;
// each one counts the failures since the previous one, the current included.
class SrtpFailureSummary {
 public:
  static constexpr int64_t kIntervalMs = 120000;

  // `packet_kind` is "SRTP" or "SRTCP", for the summary line.
  explicit SrtpFailureSummary(const char* packet_kind);
  SrtpFailureSummary(const SrtpFailureSummary&) = delete;
  SrtpFailureSummary& operator=(const SrtpFailureSummary&) = delete;

  // Counts one failure with the non-zero libsrtp `code`.
  void Count(int code);
  // Writes the summary line and restarts the counts when it is due.
  void SummarizeIfDue(int code, int in_length);

  // Authentication failures (code 7) since the last summary.
  uint64_t auth_failures() const { return auth_failures_; }

 private:
  const char* const packet_kind_;
  uint64_t replay_failures_ = 0;   // code 9
  uint64_t auth_failures_ = 0;     // code 7
  uint64_t too_old_failures_ = 0;  // code 10
  uint64_t other_failures_ = 0;
  int64_t last_summary_ms_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPFAILURESUMMARY_H_
