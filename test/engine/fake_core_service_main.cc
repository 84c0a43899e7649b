// A stand-in for the core service, started by the engine library under the
// name KivRtcCoreService, for tests of what the library puts on the wire and
// into the frame queues, and of how it takes what a service sends back. It
// answers a join with success, takes one slot per push command, reports what
// it received as remote-user notifications and sends what the test scripts;
// fake_core_service_control.h lists the controls and the reports.
#include <dirent.h>
#include <unistd.h>

#include <sys/shm.h>
#include <sys/wait.h>

#include <atomic>
#include <map>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test/engine/fake_core_service_control.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", value);
  return text;
}

// The descriptors open when the program starts: anything beyond 0, 1 and 2
// was inherited from the process that started it.
std::string DescriptorsAtEntry() {
  std::string list;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return list;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir)) continue;
    list += (list.empty() ? "" : ",") + std::string(entry->d_name);
  }
  closedir(dir);
  return list;
}

std::vector<uint8_t> Pattern(uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = FakePatternByte(i);
  return bytes;
}

std::unique_ptr<rtc::Thread> StartedThread() {
  std::unique_ptr<rtc::Thread> thread = rtc::Thread::Create();
  thread->Start();
  return thread;
}

// The server handler, which also keeps the session so that packets of any
// shape can be built in its pool.
class ScriptableServerHandler : public AgentServerHandler {
 public:
  void OnClientConnect(AgentClientImpl* session) override {
    session_ = session;
    AgentServerHandler::OnClientConnect(session);
  }

  // Sends exactly `bytes` as the payload of a `cmd` packet; a `packet_size`
  // other than 0 replaces the header's (31 makes the next packet's first
  // byte the end of a header that breaks the stream).
  void SendRaw(uint16_t cmd, uint32_t param1, uint32_t param2, const std::string& bytes,
               uint32_t packet_size) {
    AgentClientImpl* session = session_.load();
    if (session == nullptr) return;
    AgentPacketPool* pool = session->pool();
    AgentPacketBuffer* buffer =
        pool->AllocAgentPacketBuffer(static_cast<uint32_t>(bytes.size()), true, 0);
    if (buffer == nullptr) return;
    AGENT_HEADER* header = buffer->header();
    header->cmd = cmd;
    header->relativeTime = static_cast<uint64_t>(rtc::TimeMillis());
    header->param1 = param1;
    header->param2 = param2;
    if (!buffer->CopyData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0)) {
      pool->FreeAgentPacketBuffer(buffer);
      return;
    }
    if (packet_size != 0) header->packet_size = packet_size;
    session->SendPacketBuffer(buffer, 0);
  }

 private:
  std::atomic<AgentClientImpl*> session_{nullptr};
};

class FakeService : public sigslot::has_slots<> {
 public:
  FakeService(ScriptableServerHandler* handler, std::string descriptors)
      : handler_(handler), descriptors_(std::move(descriptors)) {
    handler_->SignalProcessPacket.connect(this, &FakeService::OnPacket);
    handler_->SignalDisconnect.connect(this, &FakeService::OnGone);
    handler_->SignalTimeOut.connect(this, &FakeService::OnGone);
  }
  std::atomic<bool> done{false};
  // Ends the sending of frames; the handler may close after it.
  void StopSending() { sender_->Stop(); }

 private:
  void Notify(const std::string& what) {
    handler_->SendNotify(AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody(what));
  }

  void OnPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
    const std::string body(reinterpret_cast<const char*>(payload),
                           strnlen(reinterpret_cast<const char*>(payload), length));
    Json::Value json;
    ParseAgentBody(payload, length, &json);
    if (header.cmd == kFakeServiceControl) {
      RunControl(json);
      return;
    }
    if (report_) {
      printf("CMD %u %s\n", header.cmd, body.c_str());
      fflush(stdout);
    }
    switch (header.cmd) {
      case AGENT_CMD_JOIN_CHANNEL:
        if (answer_join_) {
          handler_->SendAnswer(header.seq, AGENT_ACK_JOIN_CHANNEL, BuildResultBody(0), 0);
        }
        break;
      case AGENT_CMD_LEAVE_CHANNEL:
        if (answer_leave_)
          handler_->SendAnswer(header.seq, AGENT_ACK_LEAVE_CHANNEL, BuildResultBody(0), 0);
        break;
      case AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE:
        SwitchVideoSource(json);
        break;
      case AGENT_CMD_PUSH_VIDEO_FRAME:
        TakeVideoFrame(json);
        break;
      case AGENT_CMD_PUSH_AUDIO_FRAME:
        TakePcmBlock();
        break;
      default:
        break;
    }
    if (report_) Notify("cmd:" + std::to_string(header.cmd));
    if (echo_bodies_) Notify("body:" + std::to_string(header.cmd) + ":" + body);
  }

  void RunControl(const Json::Value& control) {
    std::string op;
    ReadMember(control, "op", &op);
    int cmd = 0, param1 = 0, param2 = 0;
    ReadMember(control, "cmd", &cmd);
    ReadMember(control, "param1", &param1);
    ReadMember(control, "param2", &param2);
    if (op == "send") {
      std::string text, hex;
      bool after_frames = false;
      ReadMember(control, "after_frames", &after_frames);
      if (ReadMember(control, "text", &text) && after_frames) {
        // Through the frames' sender, so that it reaches the library after
        // the frames asked for before it.
        sender_->PostTask(RTC_FROM_HERE, [this, cmd, text] {
          handler_->SendNotify(static_cast<uint16_t>(cmd), text);
        });
      } else if (!text.empty()) {
        handler_->SendNotify(static_cast<uint16_t>(cmd), text);
      } else if (ReadMember(control, "hex", &hex)) {
        std::string bytes(hex.size() / 2, '\0');
        if (!hex.empty() &&
            rtc::hex_decode_with_delimiter(&bytes[0], bytes.size(), hex.data(), hex.size(), 0) !=
                bytes.size()) {
          return;
        }
        uint32_t packet_size = 0;
        ReadMember(control, "packet_size", &packet_size);
        handler_->SendRaw(static_cast<uint16_t>(cmd), param1, param2, bytes, packet_size);
      }
    } else if (op == "audio") {
      uint32_t samples = 0, channels = 0, rate = 0;
      ReadMember(control, "samples", &samples);
      ReadMember(control, "channels", &channels);
      ReadMember(control, "rate", &rate);
      handler_->SendAudioData(Pattern(samples * channels * 2).data(), samples, 2, channels, rate);
    } else if (op == "video") {
      std::string user_id;
      uint32_t track = 0, length = 0;
      ReadMember(control, "userid", &user_id);
      ReadMember(control, "track", &track);
      ReadMember(control, "length", &length);
      // Made and sent off the network thread, as the real service's decoders
      // do: megabytes of pattern built there held back the keepalives and
      // the flushing long enough, on a loaded machine, for both ends to time
      // out. One sender keeps the frames in order.
      sender_->PostTask(RTC_FROM_HERE, [this, user_id, track, length] {
        handler_->SendVideoData(user_id, track, FramePattern(length).data(), length);
      });
    } else if (op == "set") {
      ReadMember(control, "answer_join", &answer_join_);
      ReadMember(control, "answer_leave", &answer_leave_);
      ReadMember(control, "report", &report_);
      ReadMember(control, "echo_bodies", &echo_bodies_);
      ReadMember(control, "frames", &frames_);
    } else if (op == "report_fds") {
      Notify("fds:" + descriptors_);
    } else if (op == "detach") {
      Detach();
    } else if (op == "exit") {
      _exit(0);
    }
  }

  // Leaves the connection open in a process of its own (until it is killed,
  // or for 30 s) and reports its pid; the test then has this one exit.
  void Detach() {
    const pid_t holder = fork();
    if (holder == 0) {
      sleep(30);
      _exit(0);
    }
    Notify("grandchild:" + std::to_string(holder));
  }

  // As the service does: a source switched off leaves its queue, which the
  // library removes; the next one is mapped anew.
  void SwitchVideoSource(const Json::Value& body) {
    int source = -1;
    bool enable = true;
    ReadMember(body, "sourcetype", &source);
    ReadMember(body, "enable", &enable);
    if (!enable) (source == 0 ? camera_ : screen_).reset();
  }

  void TakeVideoFrame(const Json::Value& body) {
    if (frames_ == "keep") return;
    int source = -1;
    ReadMember(body, "sourcetype", &source);
    std::unique_ptr<MappedShmQueue>& mapped = source == 0 ? camera_ : screen_;
    if (!mapped) {
      mapped = MappedShmQueue::MapForReading(
          source == 0 ? ShmQueueKind::kCamera : ShmQueueKind::kScreen, getpid());
    }
    if (!mapped) return;
    ShmQueue& queue = mapped->ring();
    const uint8_t* slot = queue.SlotToRead();
    ShmVideoFrame frame;
    if (slot == nullptr || !ReadShmVideoFrameSlot(slot, &frame, nullptr, mapped->frame_capacity()))
      return;
    if (frames_ == "check") {
      Notify("video:" + std::to_string(source) + ":" + std::to_string(frame.data_length) + ":" +
             Hex(rtc::UpdateCrc32(0, frame.data, frame.data_length)));
    }
    queue.CommitRead();
  }

  void TakePcmBlock() {
    if (frames_ == "keep") return;
    if (!pcm_) pcm_ = MappedShmQueue::MapForReading(ShmQueueKind::kPcm, getpid());
    if (!pcm_) return;
    ShmQueue& queue = pcm_->ring();
    const uint8_t* slot = queue.SlotToRead();
    ShmPcmFrame block;
    if (slot == nullptr || !ReadShmPcmFrameSlot(slot, &block)) return;
    if (frames_ == "check") {
      Notify("pcm:" + std::to_string(block.data_length) + ":" +
             Hex(rtc::UpdateCrc32(0, block.data, block.data_length)) + ":" +
             std::to_string(block.value));
    }
    queue.CommitRead();
  }

  // Sender thread. Made once per length: 12 MB of pattern bytes built anew
  // for every 4K frame took CPU time that, on a loaded machine, both ends'
  // network threads needed for their heartbeats.
  const std::vector<uint8_t>& FramePattern(uint32_t length) {
    std::vector<uint8_t>& pattern = frame_patterns_[length];
    if (pattern.size() != length) pattern = Pattern(length);
    return pattern;
  }

  void OnGone() { done = true; }

  ScriptableServerHandler* handler_;
  const std::string descriptors_;
  bool answer_join_ = true;
  bool answer_leave_ = true;
  bool report_ = true;
  bool echo_bodies_ = false;
  std::string frames_ = "check";
  std::unique_ptr<MappedShmQueue> camera_;
  std::unique_ptr<MappedShmQueue> screen_;
  std::unique_ptr<MappedShmQueue> pcm_;
  std::map<uint32_t, std::vector<uint8_t>> frame_patterns_;  // Sender thread.
  const std::unique_ptr<rtc::Thread> sender_ = StartedThread();
};

// Makes its own port segment, then has another process of the user write a
// port into it, as a neighbour process could. The service writes nothing
// itself: a text of its own would be readable, and taken, before the
// neighbour came.
void PublishTamperedPort() {
  const key_t key = PortShmKey(getpid());
  if (shmget(key, kPortShmSize, IPC_CREAT | IPC_EXCL | 0600) == -1) _exit(1);
  const pid_t neighbour = fork();
  if (neighbour == 0) {
    const int id = shmget(key, 0, 0);
    if (id != -1) {
      char* text = static_cast<char*>(shmat(id, nullptr, 0));
      if (text != reinterpret_cast<char*>(-1)) {
        strcpy(text, "4242");
        shmdt(text);
      }
    }
    _exit(0);
  }
  waitpid(neighbour, nullptr, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string descriptors = DescriptorsAtEntry();
  int min_port = 40000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--minport") == 0) min_port = atoi(argv[i + 1]);
  }
  // A service that gives no usable port does not listen either (the server
  // publishes the port it binds); it waits to be killed.
  if (const char* port_text = getenv("KIV_FAKE_SERVICE_PORT")) {
    if (strcmp(port_text, "tampered") == 0) {
      PublishTamperedPort();
    } else if (strcmp(port_text, "none") != 0) {
      WritePortShm(getpid(), atoi(port_text));
    }
    for (;;) pause();
  }
  ScriptableServerHandler handler;
  FakeService service(&handler, descriptors);
  if (handler.InitServer(min_port) != 0) return 1;  // publishes the bound port
  while (!service.done) usleep(20 * 1000);
  service.StopSending();
  handler.Close();
  return 0;
}
