#ifndef TEST_CALL_ACCEPTANCE_AIORTC_VIDEO_ANCHOR_H_
#define TEST_CALL_ACCEPTANCE_AIORTC_VIDEO_ANCHOR_H_

#include <string>

#include <json/json.h>

#include "test/call_acceptance/video_figures.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// The video acceptance's call made by two aiortc participants
// (test/fixtures/video_anchor.py: the room server, the forwarding stand-in
// and its impairment relays, in a network namespace of its own), each
// pushing the same numbered pictures with aiortc's own H.264 and watching
// the other; measured by VideoFigures as our own viewers are.
struct AiortcVideoCall {
  std::string material;  // packed I420, frame i stamped i (MakeNumberedVideo)
  int width = 0;
  int height = 0;
  int loss_percent = 0;      // each publish call, with 50 +- 50 ms of delay
  std::string rates;         // the stand-in's cap steps, "kbit/s:seconds,..."
  std::string pcap;          // the stand-in's decrypted capture, when set
};

// The two participants, alice and bob.
enum class AiortcPeer { kAlice, kBob };

// Runs `call` with its files in `dir`: each peer's record (room_video_peer.py's
// NAME.json: "cpu_percent", "grey_received", the stand-in's stats) under
// "alice" and "bob", or null with the reason in *why.
Json::Value RunAiortcVideoCall(const AiortcVideoCall& call, const ScopedTempDir& dir,
                               std::string* why);

// What `viewer` saw of the other's pictures in a call run in `dir`.
VideoRun AiortcViewOf(const AiortcVideoCall& call, const ScopedTempDir& dir, AiortcPeer viewer);

// What each publisher sent the stand-in, by its address in the capture
// (10.0.0.k, the k-th call made): RTP kbit/s (media and RTX, UDP payload)
// over its first to its last packet.
Json::Value PublishedKbps(const std::string& pcap);

// The same, second by second from `start_s` (wall seconds) for `seconds`
// seconds: an array of kbit/s per address. Our own calls' captures read the
// same way.
Json::Value PublishedKbpsBySecond(const std::string& pcap, double start_s, int seconds);

// The stand-in's output in a call run in `dir` (its "rate" steps).
std::string AiortcStandinOutput(const ScopedTempDir& dir);

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_AIORTC_VIDEO_ANCHOR_H_
