// Drives one stats report with arbitrary sequences of its operation reports
// (joins, leaves, stream requests, results, first packets and frames, device
// and connection events, TURN samples, switch changes, clears, credentials)
// over a handful of invoke ids, remote call ids and labels, with any codes,
// kinds and states and fake-clock steps: no sequence may crash, leave
// undefined behaviour, or keep a record it was told to clear.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "test/support/fuzz_reader.h"
#include "ua/api/stats_impl/recording_log_manager.h"
#include "ua/api/stats_impl/stats_report.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

const char* const kLabels[] = {"quorix_audio", "quorix_video_camera_large",
                               "quorix_video_camera_small", "quorix_video_screen_share",
                               "quorix_video_camera_super", "quorix_video_camera", ""};

// Four ids per prefix, "p0" to "p3" for example. With so few, requests and results often meet on
// the same record, and one id is often reused while its record is still pending.
std::string Id(kiv_test::FuzzReader* in, const char* prefix) {
  return prefix + std::to_string(in->Byte() % 4);
}

// The five low bits set the switches in order and the upper three are ignored: 0x05 turns on the
// first and the third.
StatsTrackSwitches Tracks(uint8_t bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

}  // namespace

// Builds a fresh report for each input, so a failure depends on that input alone and can be
// replayed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::FuzzReader in(data, size);
  // Declared before the report, so that the times taken at its construction already come from the
  // fake clock. The fixed start keeps a run independent of the real time.
  rtc::ScopedFakeClock clock(1000000000000LL);
  kiv_test::RecordingLogManager manager;
  kiv_test::ScriptedServerTime ntp;
  // The report keeps using the manager and the server time, so both are declared earlier and
  // destroyed after it.
  StatsReport report(
      [&manager](const std::string&, const std::string&, const std::string&, const std::string&)
          -> LogManagerImp* { return &manager; },
      &ntp, [] { return 1u; });
  while (!in.empty()) {
    // Code and label are read on every turn, even for operations that use neither, so each turn
    // begins with the same fields.
    const int32_t code = in.Value<int32_t>();
    const char* label = kLabels[in.Byte() % (sizeof(kLabels) / sizeof(kLabels[0]))];
    // The remainder is 0 to 23 and each value has a case. A new operation needs both a new case
    // and a larger divisor.
    switch (in.Byte() % 24) {
      case 0: report.CollectPublishRequest(Tracks(in.Byte()), in.Byte() & 1, Id(&in, "p")); break;
      case 1: report.CollectPublishResult(Id(&in, "c"), code, "t", Id(&in, "p")); break;
      case 2: report.CollectFirstPacketSent(code, label, Id(&in, "p"), Id(&in, "c")); break;
      case 3: report.CollectUnpublishRequest(Id(&in, "p")); break;
      case 4: report.CollectUnpublishResult(Id(&in, "c"), code, "t", Id(&in, "p")); break;
      case 5:
        report.CollectSubscribeRequest(Id(&in, "r"), Tracks(in.Byte()), in.Byte() & 1,
                                       Id(&in, "p"));
        break;
      case 6: report.CollectSubscribeResult(Id(&in, "r"), Id(&in, "c"), code, "t", Id(&in, "p")); break;
      case 7:
        report.CollectFirstPacketReceived(Id(&in, "r"), Id(&in, "c"), code, label, Id(&in, "p"));
        break;
      case 8: report.CollectFirstFrameReceived(Id(&in, "r"), Id(&in, "c"), label, Id(&in, "p")); break;
      case 9: report.CollectUnsubscribeRequest(Id(&in, "p")); break;
      case 10:
        // A random 32-bit value would hardly ever equal one given code, so this one is supplied
        // half of the time.
        report.CollectUnsubscribeResult(Id(&in, "c"), Id(&in, "r"), (in.Byte() & 1) ? 0x01030403 : code,
                                        "t", Id(&in, "p"));
        break;
      // Half of the joins pass a null user name, which CollectJoinStart must turn into an empty
      // one.
      case 11: report.CollectJoinStart((in.Byte() & 1) ? nullptr : label, Id(&in, "p")); break;
      case 12: report.CollectJoinResult(code, "t", Id(&in, "p")); break;
      // Zero and other codes take different paths: zero only stores the result, anything else
      // sends a report as well.
      case 13: report.CollectGslbResult((in.Byte() & 1) ? 0 : code); break;
      case 14: report.RecordDnsResult(code, in.Value<int64_t>()); break;
      // The fixed code makes CollectLeaveResult return at once, without a report or a flush. Other
      // codes run the whole leave.
      case 15: report.CollectLeaveResult((in.Byte() & 1) ? 0x01010302 : code, "t"); break;
      case 16:
        report.ClearSamples();
        // Checked right after the clear, before another operation can add a record. The abort
        // turns a surviving record into a finding.
        if (report.PendingRecordCountForTesting() != 0) abort();
        break;
      case 17: report.EnableStatsTransport(in.Byte() & 1); break;
      case 18: {
        AudioDeviceEventInfo audio;
        // Gives -1 to 5, so a negative event type is tried too.
        audio.eventType = in.Byte() % 7 - 1;
        audio.cost = in.Value<int64_t>();
        report.CollectAudioDeviceMsg(audio);
        VideoDeviceEvent video;
        video.type = static_cast<int8_t>(in.Byte());
        report.CollectVideoDeviceMsg(video);
        break;
      }
      case 19: report.CollectIceState(Id(&in, "c"), static_cast<int8_t>(in.Byte()), Id(&in, "r")); break;
      case 20: report.AddTurnRttSample({label, code}); break;
      case 21: report.CollectLiveSubscribeResult(code, in.Value<uint64_t>()); break;
      case 22:
        // The state covers the whole signed byte, including the values for which the collector has
        // no text.
        report.CollectAudioDeviceError(in.Byte() & 1, {static_cast<int8_t>(in.Byte()), code, code});
        break;
      case 23:
        // Credentials may arrive at any point, several times or not at all, so reports are made
        // both before and after them.
        if (in.Byte() & 1) report.SetLogCredentials("k", "s", "t", "log.example", "p", "l");
        // Runs with or without new credentials. It is the one place where time moves, so
        // operations between two such steps share one instant.
        clock.AdvanceTimeMillis(in.Word());
        break;
    }
  }
  return 0;
}
