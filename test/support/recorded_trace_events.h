#ifndef TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_
#define TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_

// The trace events the code under test adds, for tests of its trace points:
//
//   kiv_test::RecordedTraceEvents events;
//   apm->ProcessStream(&frame);
//   EXPECT_EQ(expected_lines, events.Texts());
//
// Every trace site looks its category up once, so the hooks must be in
// place before the first site runs: a test file that records installs them
// from a namespace-scope initialiser (named after the file: unity builds
// join test files),
//
//   const bool kPacerTraceHooks = kiv_test::InstallTraceRecordingHooks();
//
// after which every category reads enabled in that test binary; events are
// kept while a recorder lives.

#include <string>
#include <utility>
#include <vector>

#include "test/support/recorded_lines.h"

namespace kiv_test {

struct RecordedTraceEvent {
  char phase;
  std::string category;
  std::string name;
  // (argument name, value) with the value's type byte; signed values are
  // read back as signed.
  struct Arg {
    std::string name;
    unsigned char type;
    long long value;
    // The text of a text value, copied as it was added.
    std::string text;
  };
  std::vector<Arg> args;

  // "I webrtc_stats WebRTC.Video.DecodeTimeInMs decode_ms:i=5 ssrc:u=17":
  // phase, category, name, then each argument with its type (i signed,
  // u unsigned, s text, else the type byte).
  std::string ToString() const;
};

// Installs the recording hooks (once; later calls do nothing) and answers true.
bool InstallTraceRecordingHooks();

class RecordedTraceEvents {
 public:
  RecordedTraceEvents();
  ~RecordedTraceEvents();
  RecordedTraceEvents(const RecordedTraceEvents&) = delete;
  RecordedTraceEvents& operator=(const RecordedTraceEvents&) = delete;

  std::vector<RecordedTraceEvent> All() const { return events_.All(); }
  // Every event's ToString(), in arrival order.
  std::vector<std::string> Texts() const;
  // The same for the events whose name contains |part| (other threads may
  // add theirs meanwhile, a message dispatch for one).
  std::vector<std::string> TextsNamed(const std::string& part) const;

  // What the installed hooks call.
  void Add(RecordedTraceEvent event) { events_.Add(std::move(event)); }

 private:
  Recorded<RecordedTraceEvent> events_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_RECORDED_TRACE_EVENTS_H_
