#ifndef TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_FORMAT_H_
#define TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_FORMAT_H_

#include <stdint.h>

#include <string>
#include <vector>

// The files by which a test drives the scripted media engine from outside the
// process that runs it. The directory is named by the environment variable
// KIV_SCRIPTED_MEDIA_DIR (unset: the engine negotiates, but sends and records
// nothing):
//
//   <dir>/script.json     written by the test, read by each voice channel when
//                         it starts sending (sending, writable, a send stream):
//                           {"rate": 50, "count": 250, "payload_type": 111}
//                         rate: packets per second, 1..1000 (default 50);
//                         count: packets to send, 1..1000000 (required);
//                         payload_type: 111 Opus silence (20 ms at rate 50),
//                         127 the same Opus frame inside a redundant-audio
//                         block, 0 PCMU or 8 PCMA silence (default 111).
//                         No file: nothing is sent. A refused script is
//                         logged and recorded as "script_refused".
//   <dir>/records.jsonl   appended by the engine, one JSON object a line,
//                         each line written whole with one write() as it
//                         happens (readable at once by another process).
//
// Every record has "event", "kind" ("audio" or "video") and "channel" (the
// channel's number in its process, from 1) and, by event:
//   "send_stream", "recv_stream": "ssrc" of the stream added (the a=ssrc of
//                         the local or the remote description);
//   "sending":            "ssrc", "rate", "count", "payload_type" (a script
//                         started);
//   "script_refused":     nothing more;
//   "rtp_sent", "rtp_send_failed": "ssrc", "seq", "payload_type", "size"
//                         (bytes of the RTP packet before SRTP) and the
//                         channel's counters so far "packets_sent",
//                         "bytes_sent", "send_failures";
//   "send_done":          "ssrc" and the final counters (count reached or
//                         sending stopped);
//   "rtp_received":       "ssrc", "seq", "payload_type", "size" of a packet
//                         that came through SRTP ("seq" and "payload_type"
//                         -1, "ssrc" 0: shorter than an RTP header);
//   "rtcp_received":      "ssrc" (the sender of the first report),
//                         "payload_type" (its RTCP packet type, 200 for a
//                         sender report), "size".
//
//   {"event":"rtp_sent","kind":"audio","channel":1,"ssrc":31337,"seq":4711,
//    "payload_type":111,"size":15,"packets_sent":1,"bytes_sent":15,
//    "send_failures":0}

namespace kiv_test {

constexpr char kScriptedMediaDirVariable[] = "KIV_SCRIPTED_MEDIA_DIR";
constexpr char kScriptedMediaScriptFile[] = "script.json";
constexpr char kScriptedMediaRecordsFile[] = "records.jsonl";

// What a voice channel sends once it may.
struct ScriptedMediaScript {
  int rate = 50;
  int count = 0;
  int payload_type = 111;
};

// One line of the records file; fields a record does not carry keep their
// defaults.
struct ScriptedMediaRecord {
  std::string event;
  std::string kind;
  int channel = 0;
  uint32_t ssrc = 0;
  int seq = -1;
  int payload_type = -1;
  int size = 0;
  int rate = 0;
  int count = 0;
  int64_t packets_sent = 0;
  int64_t bytes_sent = 0;
  int64_t send_failures = 0;
};

// Parses a script text; false with the reason in |error| when it is refused.
bool ParseScriptedMediaScript(const std::string& text,
                              ScriptedMediaScript* script,
                              std::string* error);

// The directory's script; false with the reason in |error| when the file is
// missing or refused.
bool ReadScriptedMediaScript(const std::string& dir,
                             ScriptedMediaScript* script,
                             std::string* error);

// Writes |script| to the directory, for tests; false when it cannot.
bool WriteScriptedMediaScript(const std::string& dir,
                              const ScriptedMediaScript& script);

// One record as its line (without the line feed).
std::string FormatScriptedMediaRecord(const ScriptedMediaRecord& record);

// Every complete line of the directory's records, in order; a line still
// being written or one that does not parse is skipped.
std::vector<ScriptedMediaRecord> ReadScriptedMediaRecords(
    const std::string& dir);

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_FORMAT_H_
