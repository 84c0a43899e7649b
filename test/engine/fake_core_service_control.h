#ifndef TEST_ENGINE_FAKE_CORE_SERVICE_CONTROL_H_
#define TEST_ENGINE_FAKE_CORE_SERVICE_CONTROL_H_

// How a test drives the stand-in core service (fake_core_service_main.cc).
//
// The test sends a command with id kFakeServiceControl through the engine
// (KivRTCEngineImpl::SendJsonMessage); the commands of one connection arrive in
// order, so a control takes effect before every command sent after it. Bodies:
//   {"op":"send","cmd":N,"text":T}          a packet with text T and its NUL
//   {"op":"send","cmd":N,"hex":H,"param1":P1,"param2":P2}
//                                           a packet with exactly the bytes H
//   {"op":"audio","samples":S,"channels":C,"rate":R}
//                                           a 0x6006 packet of S*C 16-bit
//                                           samples, byte i = FakePatternByte(i)
//   {"op":"video","userid":U,"track":T,"length":L}
//                                           a 0x6007 packet for U, L pattern bytes
//   {"op":"set", any of:
//      "answer_join": bool                  answer a join with code 0 (true)
//      "frames": "check" | "drop" | "keep"  on a push command: take the slot and
//                                           report it (check, the default),
//                                           take it silently, or leave it
//      "report": bool                       report each command (true)
//      "echo_bodies": bool}                 report each command's body (false)
//   {"op":"report_fds"}                     report the descriptors open at entry
//   {"op":"detach"}                         fork a process that keeps the
//                                           connection open (30 s at most)
//                                           and report its pid
//   {"op":"exit"}                           exit at once
//
// Reports arrive as remote-user-online notifications (0x2001) whose user id is:
//   "cmd:<id>"                           a command (ids in decimal)
//   "body:<id>:<body>"                   its body, when echo_bodies is set
//   "video:<source>:<length>:<crc32>"    a frame taken from a video queue
//   "pcm:<length>:<crc32>:<opaque>"      a block taken from the PCM queue
//   "fds:<n>,<n>,..."                    descriptors open at program entry
//   "grandchild:<pid>"
//
// Environment, read at start: KIV_FAKE_SERVICE_PORT = "none" publishes no
// port (the service then waits to be killed); "tampered" publishes one that
// another process then overwrites; a number publishes that number instead of
// the bound port (and the service does not listen).

#include <cstdint>

constexpr uint16_t kFakeServiceControl = 0x7F01;

inline uint8_t FakePatternByte(uint32_t i) { return static_cast<uint8_t>(i * 3 + 1); }

#endif  // TEST_ENGINE_FAKE_CORE_SERVICE_CONTROL_H_
