/*
 * Checks the WebSocket client at two levels: raw frames go through a context without libcurl
 * handles, and whole connections run against a Python server in a child process. A Recorder owns
 * the context, turns callbacks into event texts and decodes the send buffer, so a test can compare
 * what the owner hears with what the peer would get. In the connection tests a send only queues a
 * frame; bytes move while Drive runs the multi handle on the test's own thread, and the callbacks
 * add their events during that drive.
 */
#include "ua/signal/quorix_ws/websocket/curl_websocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"

namespace {

// What the client reported through its callbacks, one text per event.
struct Recorder {
  // The context keeps this object's address as callback data, so a Recorder must not be copied or
  // moved while connected. It comes from new because cws_destroy frees it. on_ping stays null on
  // purpose: the client then answers pings itself, which the tests see as a queued pong.
  Recorder() {
    context = new CWSocketContext();
    CwsCallbacks& cb = context->callbacks;
    cb.data = this;
    cb.on_connect = [](void* d, CURL*, const char* p) { Self(d)->Add("connect " + std::string(p)); };
    cb.on_text = [](void* d, CURL*, const char* t, size_t n) {
      Self(d)->Add("text " + std::string(t, n));
    };
    cb.on_binary = [](void* d, CURL*, const void* b, size_t n) {
      Self(d)->Add("binary " + std::to_string(n));
      Self(d)->last_binary.assign(static_cast<const char*>(b), n);
    };
    cb.on_pong = [](void* d, CURL*, const char* t, size_t n) {
      Self(d)->Add("pong " + std::string(t, n));
    };
    cb.on_close = [](void* d, CURL*, int32_t status, const char* r, size_t n) {
      // A null reason is recorded as empty text, so a close without a reason ends in a space, as
      // in "close 1000 ".
      Self(d)->Add("close " + std::to_string(status) + " " + (r ? std::string(r, n) : ""));
    };
  }
  // After an explicit Destroy this passes a null context, so the tests rely on cws_destroy
  // accepting null.
  ~Recorder() { Destroy(); }
  // Ends the connection (the server sees the TCP connection close).
  void Destroy() {
    cws_destroy(context);
    context = nullptr;
  }
  static Recorder* Self(void* d) { return static_cast<Recorder*>(d); }
  void Add(const std::string& event) { events.push_back(event); }

  // Piece 0 hands over everything in one call; otherwise 7 bytes in pieces of 3 arrive as 3, 3 and
  // 1. The returned count is ignored, so feeding goes on even after the reader has given up, which
  // the oversize test needs.
  void Feed(const std::string& bytes, size_t piece = 0) {
    if (piece == 0) piece = bytes.size();
    for (size_t i = 0; i < bytes.size(); i += piece) {
      cws_receive(context, bytes.data() + i, std::min(piece, bytes.size() - i));
    }
  }

  // The frames the client queued, unmasked: opcode and payload.
  struct Frame {
    int opcode;
    std::string payload;
    bool masked;
  };
  // Decodes the queue as a server would and empties it, so a second call returns only frames
  // queued since. It expects complete frames, and any check of the raw bytes has to come before
  // it.
  std::vector<Frame> SentFrames() {
    std::vector<Frame> frames;
    const std::string& b = context->send_buffer;
    size_t at = 0;
    while (at + 2 <= b.size()) {
      const uint8_t b0 = b[at], b1 = b[at + 1];
      uint64_t length = b1 & 0x7F;
      at += 2;
      if (length == 126) {
        // Lengths are big-endian: 0x01 0x00 gives 256. The uint8_t casts keep bytes from 0x80 up
        // from being sign-extended where char is signed.
        length = (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]);
        at += 2;
      } else if (length == 127) {
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | uint8_t(b[at + i]);
        at += 8;
      }
      const bool masked = b1 & 0x80;
      std::string key = masked ? b.substr(at, 4) : std::string(4, '\0');
      if (masked) at += 4;
      std::string payload = b.substr(at, length);
      // XOR with the same key undoes the masking; the key repeats every 4 bytes, counted from the
      // start of the payload.
      for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= key[i % 4];
      at += length;
      EXPECT_EQ(0x80, b0 & 0xF0) << "final frame, no RSV bit";
      frames.push_back({b0 & 0x0F, payload, masked});
    }
    // The position advances by the declared length even if substr returned less, so a truncated
    // payload ends past the size and a stray last byte ends before it. The check must precede
    // clear, because b refers to the buffer itself.
    EXPECT_EQ(at, b.size());
    context->send_buffer.clear();
    return frames;
  }

  CWSocketContext* context;
  std::vector<std::string> events;
  std::string last_binary;
};

// Builds strings that may hold zero bytes, where a std::string made from a plain literal would end
// at the first one.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// A published key and answer pin the hash, so an error that the client would make consistently on
// its own still shows.
TEST(CurlWebsocketTest, AcceptValueOfTheRfcExample) {
  EXPECT_EQ("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=", cws_accept_value("dGhlIHNhbXBsZSBub25jZQ=="));
}

TEST(CurlWebsocketTest, ReadsTheRfcExampleFramesInAnyPieces) {
  const std::string hello = Bytes({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f});
  const std::string fragmented =
      Bytes({0x01, 0x03, 0x48, 0x65, 0x6c}) + Bytes({0x80, 0x02, 0x6c, 0x6f});
  const std::string ping = Bytes({0x89, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f});
  const std::string pong = Bytes({0x8a, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f});
  // A second byte of 0x7E announces a 16-bit length, here 0x0100 = 256; 0x7F below announces a
  // 64-bit one, 0x10000 = 65536.
  const std::string binary256 = Bytes({0x82, 0x7E, 0x01, 0x00}) + std::string(256, 'b');
  const std::string binary64k =
      Bytes({0x82, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0}) + std::string(65536, 'c');
  // Piece 1 cuts every header and payload at each byte, 3 puts cuts at shifting places, and 4096
  // takes several small frames in one read but splits the 64 KiB one. The events must not depend
  // on the cuts.
  for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{4096}}) {
    Recorder r;
    r.Feed(hello + fragmented + ping + pong + binary256 + binary64k, piece);
    EXPECT_EQ((std::vector<std::string>{"text Hello", "text Hello", "pong Hello", "binary 256",
                                        "binary 65536"}),
              r.events)
        << "piece " << piece;
    // Without a ping callback the ping is answered at once, masked, same payload.
    const auto frames = r.SentFrames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(10, frames[0].opcode);
    EXPECT_EQ("Hello", frames[0].payload);
    EXPECT_TRUE(frames[0].masked);
  }
}

// A ping arrives between the parts of a text. It must be answered without disturbing the held
// text, which is reported once, when the part with the final bit (0x80) arrives.
TEST(CurlWebsocketTest, JoinsFragmentsAroundControlFramesAndLargeFrames) {
  Recorder r;
  r.Feed(Bytes({0x01, 0x02}) + "ab" + Bytes({0x89, 0x01}) + "7" + Bytes({0x00, 0x02}) + "cd" +
         Bytes({0x80, 0x02}) + "ef");
  EXPECT_EQ((std::vector<std::string>{"text abcdef"}), r.events);
  const auto pongs = r.SentFrames();
  ASSERT_EQ(1u, pongs.size());
  EXPECT_EQ("7", pongs[0].payload);

  const std::string big(70000, 'z');
  // The length 0x011170 is 70000. With its 10 header bytes the frame takes 71 reads, so the
  // payload has to be collected across calls; comparing last_binary proves the content, not just
  // the size.
  r.Feed(Bytes({0x82, 0x7F, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}) + big, 1000);
  ASSERT_EQ(2u, r.events.size());
  EXPECT_EQ("binary 70000", r.events[1]);
  EXPECT_EQ(big, r.last_binary);
}

// The lengths sit on both sides of each switch of form: 125 is the last to fit the 7-bit field,
// 126 and 65535 are the ends of the 16-bit form, and 65536 is the first to need 64 bits. The 0x80
// in each head is the mask bit.
TEST(CurlWebsocketTest, WritesMaskedFramesWithTheirLengthForms) {
  struct Case {
    size_t length;
    std::string head;  // bytes 1.. of the frame before the masking key
  } cases[] = {{125, Bytes({0x80 | 125})},
               {126, Bytes({0x80 | 126, 0x00, 0x7E})},
               {65535, Bytes({0x80 | 126, 0xFF, 0xFF})},
               {65536, Bytes({0x80 | 127, 0, 0, 0, 0, 0, 1, 0, 0})}};
  for (const Case& c : cases) {
    Recorder r;
    const std::string payload(c.length, 'p');
    ASSERT_TRUE(cws_send_frame(r.context, 1, payload.data(), payload.size()));
    // The cast to char matters: where char is signed, the stored byte is negative and would not
    // equal the int 0x81.
    EXPECT_EQ(char(0x81), r.context->send_buffer[0]);
    EXPECT_EQ(c.head, r.context->send_buffer.substr(1, c.head.size())) << c.length;
    const auto frames = r.SentFrames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(payload, frames[0].payload);
  }
}

TEST(CurlWebsocketTest, CloseFrameEndsSending) {
  Recorder r;
  // The literal is split because "\xe8B" would read the B as another hex digit. The two bytes are
  // status 1000 (0x03E8), so the length is 5.
  ASSERT_TRUE(cws_send_frame(r.context, 8, "\x03\xe8" "Bye", 5));
  auto frames = r.SentFrames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(Bytes({0x03, 0xE8, 'B', 'y', 'e'}), frames[0].payload);
  // The sink has to exist before the refused send, whose log line is checked below.
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(cws_send_frame(r.context, 1, "late", 4));
  EXPECT_TRUE(log.Contains("[sendMsg][websocket][cws_send] p has closed"));
  EXPECT_TRUE(r.context->send_buffer.empty());
  // Only close frames are still processed.
  r.Feed(Bytes({0x81, 0x01}) + "x" + Bytes({0x88, 0x02, 0x03, 0xE8}));
  // The text frame "x" leaves no event because a close was already sent, while the peer's close is
  // still reported.
  EXPECT_EQ((std::vector<std::string>{"close 1000 "}), r.events);
}

// Accepted statuses are reported and echoed with their reason. A status the peer may not send is
// both reported and answered as 1002. The two sides differ only for a one-byte payload, which
// holds no full status: the owner hears 1005, the peer gets 1002.
TEST(CurlWebsocketTest, CloseStatusTable) {
  struct Case {
    std::string payload;
    std::string reported;
    std::string answer;  // payload of the close frame sent back
  } cases[] = {
      {"", "close 1005 ", ""},
      {Bytes({0x03, 0xE8}) + "Bye", "close 1000 Bye", Bytes({0x03, 0xE8}) + "Bye"},
      {Bytes({0x03, 0xF3}), "close 1011 ", Bytes({0x03, 0xF3})},
      {Bytes({0x0B, 0xB9}), "close 3001 ", Bytes({0x0B, 0xB9})},
      {Bytes({0x11, 0x94}), "close 4500 ", Bytes({0x11, 0x94})},
      {Bytes({0x03, 0xED}), "close 1002 invalid close reason",
       Bytes({0x03, 0xEA}) + "invalid close reason"},  // 1005
      {Bytes({0x03, 0xEE}), "close 1002 invalid close reason",
       Bytes({0x03, 0xEA}) + "invalid close reason"},  // 1006
      {Bytes({0x03, 0xF4}), "close 1002 invalid close reason",
       Bytes({0x03, 0xEA}) + "invalid close reason"},  // 1012
      {Bytes({0x0B, 0xB7}), "close 1002 invalid close reason",
       Bytes({0x03, 0xEA}) + "invalid close reason"},  // 2999
      {Bytes({0x03}), "close 1005 ", Bytes({0x03, 0xEA}) + "invalid close payload length"},
  };
  for (const Case& c : cases) {
    Recorder r;
    // The size goes straight into the second byte, so a payload in this table must stay at 125
    // bytes or less.
    r.Feed(Bytes({0x88, static_cast<int>(c.payload.size())}) + c.payload);
    EXPECT_EQ(std::vector<std::string>{c.reported}, r.events) << c.reported;
    const auto frames = r.SentFrames();
    ASSERT_EQ(1u, frames.size()) << c.reported;
    EXPECT_EQ(8, frames[0].opcode);
    EXPECT_EQ(c.answer, frames[0].payload) << c.reported;
  }
}

// Rows with an empty event list show that some errors send a close to the peer without calling
// on_close at that point, so an owner can't take on_close as the sign of each protocol error.
TEST(CurlWebsocketTest, ProtocolErrorsAnswerWith1002) {
  struct Case {
    std::string bytes;
    std::vector<std::string> events;
    std::string close_payload;
  } cases[] = {
      {Bytes({0xC1, 0x01}) + "x", {"close -2 "}, Bytes({0x03, 0xEA})},  // RSV1
      {Bytes({0x81, 0x81, 1, 2, 3, 4}) + "y", {"close -2 "}, Bytes({0x03, 0xEA})},  // masked
      {Bytes({0x80, 0x01}) + "z", {}, Bytes({0x03, 0xEA}) + "nothing to continue"},
      {Bytes({0x83, 0x00}), {"close -1 unexpected opcode"},
       Bytes({0x03, 0xEA}) + "unexpected opcode"},
      {Bytes({0x01, 0x01}) + "a" + Bytes({0x81, 0x01}) + "b", {},
       Bytes({0x03, 0xEA}) + "expected continuation or control frames"},
      {Bytes({0x09, 0x00}), {}, Bytes({0x03, 0xEA})},  // fragmented control frame
  };
  for (const Case& c : cases) {
    Recorder r;
    r.Feed(c.bytes);
    EXPECT_EQ(c.events, r.events) << c.close_payload;
    const auto frames = r.SentFrames();
    ASSERT_FALSE(frames.empty());
    // Only the first queued frame is examined; the table doesn't fix what may follow it.
    EXPECT_EQ(8, frames[0].opcode);
    EXPECT_EQ(c.close_payload, frames[0].payload);
    EXPECT_TRUE(r.context->closed);
  }
}

TEST(CurlWebsocketTest, OversizedMessagesStopReadingWith1009) {
  // Only a few bytes follow this header, so the refusal must come from the declared length, before
  // the payload is there. In the fragmented case 8388608 + 8388609 gives the same 16777217, one
  // over the limit.
  const std::string just_over = Bytes({0x82, 0x7F, 0, 0, 0, 0, 0x01, 0, 0, 0x01});  // 16 MiB + 1
  const std::string absurd = Bytes({0x82, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0});
  // Fragments adding up past the limit count too.
  const std::string fragments = Bytes({0x02, 0x7F, 0, 0, 0, 0, 0, 0x80, 0, 0}) +
                                std::string(8 << 20, 'a') +
                                Bytes({0x80, 0x7F, 0, 0, 0, 0, 0, 0x80, 0, 1});
  for (const std::string& head : {just_over, absurd, fragments}) {
    Recorder r;
    r.Feed(head + "more bytes" + Bytes({0x81, 0x01}) + "x");
    // The refusal isn't reported through on_close, and the text frame "x" fed afterwards stays
    // unread. The peer learns of it through status 0x03F1 = 1009.
    EXPECT_TRUE(r.events.empty());
    const auto frames = r.SentFrames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(Bytes({0x03, 0xF1}), frames[0].payload);
  }
  // Exactly the limit is read.
  Recorder r;
  // The limit is inclusive. With the 10 header bytes, 1 MiB pieces make 17 reads.
  r.Feed(Bytes({0x82, 0x7F, 0, 0, 0, 0, 0x01, 0, 0, 0}) + std::string(16 << 20, 'b'), 1 << 20);
  EXPECT_EQ((std::vector<std::string>{"binary 16777216"}), r.events);
}

// Drives the client's multi handle until `done` or the real-time limit.
bool Drive(CWSocketContext* context, const std::function<bool()>& done, int limit_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // The condition is tested before the deadline and before any transfer, so one already met
  // returns true at once. The end of a transfer doesn't stop the loop; only the condition or the
  // limit does.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    int running = 0;
    curl_multi_perform(context->multi, &running);
    // Waits at most 10 ms for socket activity, which keeps the loop from spinning and still lets
    // the deadline be checked often.
    curl_multi_poll(context->multi, nullptr, 0, 10, nullptr);
  }
  return true;
}

// Runs the Python fixture with the given arguments and takes the port from it, so no test depends
// on a fixed port. Tests check for port 0 before they connect.
struct Peer {
  explicit Peer(const std::vector<std::string>& args) : process(Command(args)) {
    port = kiv_test::StartFixtureAndReadPort(&process);
  }
  static std::vector<std::string> Command(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     kiv_test::FixturePath("ws_peer_fixture.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port) + "/agent/v1/?a=1"; }
  kiv_test::ChildProcess process;
  int port = 0;
};

// Matches a whole event, including the trailing space of an empty reason.
bool Has(const Recorder& r, const std::string& event) {
  return std::find(r.events.begin(), r.events.end(), event) != r.events.end();
}

TEST(CurlWebsocketPeerTest, InteroperatesWithPythonWebsocketsServer) {
  Peer peer({"--mode", "echo"});
  ASSERT_NE(0, peer.port);
  Recorder r;
  ASSERT_TRUE(cws_create(peer.Url().c_str(), "", r.context));
  ASSERT_TRUE(Drive(r.context, [&] { return !r.events.empty(); }));
  EXPECT_EQ("connect ", r.events[0]) << "no subprotocol was chosen";
  std::string line;
  ASSERT_TRUE(peer.process.WaitForLine("OPEN", &line));

  const std::string big(70000, 'm');
  ASSERT_TRUE(cws_send(r.context->easy, true, "first", 5));
  ASSERT_TRUE(cws_send(r.context->easy, true, big.data(), big.size()));
  // The length -1 makes the client measure the text, here 2. The binary send below needs an
  // explicit length because its first byte is zero.
  ASSERT_TRUE(cws_send_ping(r.context->easy, "42", -1));
  ASSERT_TRUE(cws_send(r.context->easy, false, "\x00\x01\x02", 3));
  // Five events are due: the connect, two echoed texts, one binary and the pong.
  ASSERT_TRUE(Drive(r.context, [&] { return r.events.size() >= 5; }))
      << ::testing::PrintToString(r.events).substr(0, 300);
  // The server answers the ping as soon as it reads it, before it echoes.
  EXPECT_TRUE(Has(r, "pong 42"));
  // The pong may land anywhere among the echoes, so it is taken out before the order of the rest
  // is compared.
  r.events.erase(std::find(r.events.begin(), r.events.end(), "pong 42"));
  EXPECT_EQ((std::vector<std::string>{"connect ", "text first", "text " + big, "binary 3"}),
            r.events);
  ASSERT_TRUE(peer.process.WaitForLine("TEXT first", &line));

  ASSERT_TRUE(cws_send_close(r.context->easy, 1000, "Bye", 3));
  // Removing the pong left four events, so the close is again the fifth.
  ASSERT_TRUE(Drive(r.context, [&] { return r.events.size() >= 5; }));
  EXPECT_EQ("close 1000 Bye", r.events.back()) << "the server answers our close";
  // Nothing drives the client while WaitForLine blocks, so the connection is ended first and the
  // server can finish its side.
  r.Destroy();
  ASSERT_TRUE(peer.process.WaitForLine("CLOSE", &line));
  EXPECT_EQ(" 1000 Bye", line);
}

TEST(CurlWebsocketPeerTest, CompressedFramesFromTheServerAreRefused) {
  Peer peer({"--mode", "echo", "--compression", "deflate"});
  ASSERT_NE(0, peer.port);
  Recorder r;
  ASSERT_TRUE(cws_create(peer.Url().c_str(), "", r.context));
  ASSERT_TRUE(Drive(r.context, [&] { return !r.events.empty(); }));
  ASSERT_TRUE(cws_send(r.context->easy, true, "compress me please", 18));
  // A compressed frame has RSV1 set, which the reader reports as -2 instead of delivering
  // unreadable text.
  ASSERT_TRUE(Drive(r.context, [&] { return Has(r, "close -2 "); }));
  EXPECT_FALSE(Has(r, "text compress me please"));
  // The server answers our protocol-error close with its own.
  ASSERT_TRUE(Drive(r.context, [&] { return Has(r, "close 1002 "); }));
  r.Destroy();
  std::string line;
  ASSERT_TRUE(peer.process.WaitForLine("CLOSE", &line));
  EXPECT_EQ(" 1002 ", line) << "the server got our protocol-error close";
}

TEST(CurlWebsocketPeerTest, RefusedUpgradeClosesWith1011) {
  for (const char* mode : {"refuse", "badaccept"}) {
    Peer peer({"--mode", mode});
    ASSERT_NE(0, peer.port);
    Recorder r;
    ASSERT_TRUE(cws_create(peer.Url().c_str(), nullptr, r.context));
    ASSERT_TRUE(Drive(r.context, [&] { return !r.events.empty(); })) << mode;
    // Comparing the whole list also proves that on_connect was not called before the refusal. The
    // 1011 comes from the client itself, not from a close frame.
    EXPECT_EQ((std::vector<std::string>{"close 1011 server didn't accept the websocket upgrade"}),
              r.events)
        << mode;
  }
}

TEST(CurlWebsocketPeerTest, PinnedAddressReplacesTheHostName) {
  Peer peer({"--mode", "echo"});
  ASSERT_NE(0, peer.port);
  Recorder r;
  const std::string url =
      "ws://agent.invalid:" + std::to_string(peer.port) + "/agent/v1/?appid=a";
  ASSERT_TRUE(cws_create(url.c_str(), "127.0.0.1", r.context));
  ASSERT_TRUE(Drive(r.context, [&] { return !r.events.empty(); }));
  EXPECT_EQ("connect ", r.events[0]);
}

}  // namespace
