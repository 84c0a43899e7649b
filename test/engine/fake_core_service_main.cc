// A stand-in for the core service, started by the engine library under the
// name KivRtcCoreService, for tests of what the library puts on the wire and
// into the frame queues. It answers a join with success, takes one slot per
// push command and reports what it received as remote-user notifications:
//   "cmd:<id>"                            every command, with its body logged to stdout
//   "video:<source>:<length>:<crc32>"     a frame taken from a video queue
//   "pcm:<length>:<crc32>:<opaque>"       a block taken from the PCM queue
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_shm_queue.h"
#include "webrtc/rtc_base/crc32.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", value);
  return text;
}

class FakeService : public sigslot::has_slots<> {
 public:
  explicit FakeService(AgentServerHandler* handler) : handler_(handler) {
    handler_->SignalProcessPacket.connect(this, &FakeService::OnPacket);
    handler_->SignalDisconnect.connect(this, &FakeService::OnGone);
    handler_->SignalTimeOut.connect(this, &FakeService::OnGone);
  }
  std::atomic<bool> done{false};

 private:
  void Notify(const std::string& what) {
    handler_->SendNotify(AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody(what));
  }

  void OnPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
    const std::string body(reinterpret_cast<const char*>(payload),
                           strnlen(reinterpret_cast<const char*>(payload), length));
    printf("CMD %u %s\n", header.cmd, body.c_str());
    fflush(stdout);
    Json::Value json;
    ParseAgentBody(payload, length, &json);
    switch (header.cmd) {
      case AGENT_CMD_JOIN_CHANNEL:
        handler_->SendAnswer(header.seq, AGENT_ACK_JOIN_CHANNEL, BuildResultBody(0), 0);
        break;
      case AGENT_CMD_LEAVE_CHANNEL:
        handler_->SendAnswer(header.seq, AGENT_ACK_LEAVE_CHANNEL, BuildResultBody(0), 0);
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
    Notify("cmd:" + std::to_string(header.cmd));
  }

  void TakeVideoFrame(const Json::Value& body) {
    int source = -1;
    ReadMember(body, "sourcetype", &source);
    void*& base = source == 0 ? camera_ : screen_;
    if (base == nullptr) {
      base = source == 0 ? MapExternalCameraQueue(getpid()) : MapExternalScreenQueue(getpid());
    }
    if (base == nullptr) return;
    ShmQueue queue(base, kShmVideoQueueLayout);
    const uint8_t* slot = queue.SlotToRead();
    ShmVideoFrame frame;
    if (slot == nullptr || !ReadShmVideoFrameSlot(slot, &frame)) return;
    Notify("video:" + std::to_string(source) + ":" + std::to_string(frame.data_length) + ":" +
           Hex(rtc::UpdateCrc32(0, frame.data, frame.data_length)));
    queue.CommitRead();
  }

  void TakePcmBlock() {
    if (pcm_ == nullptr) pcm_ = MapExternalPcmQueue(getpid());
    if (pcm_ == nullptr) return;
    ShmQueue queue(pcm_, kShmPcmQueueLayout);
    const uint8_t* slot = queue.SlotToRead();
    ShmPcmFrame block;
    if (slot == nullptr || !ReadShmPcmFrameSlot(slot, &block)) return;
    Notify("pcm:" + std::to_string(block.data_length) + ":" +
           Hex(rtc::UpdateCrc32(0, block.data, block.data_length)) + ":" +
           std::to_string(block.value));
    queue.CommitRead();
  }

  void OnGone() { done = true; }

  AgentServerHandler* handler_;
  void* camera_ = nullptr;
  void* screen_ = nullptr;
  void* pcm_ = nullptr;
};

}  // namespace

int main(int argc, char* argv[]) {
  int min_port = 40000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--minport") == 0) min_port = atoi(argv[i + 1]);
  }
  AgentServerHandler handler;
  FakeService service(&handler);
  if (handler.InitServer(min_port) != 0) return 1;
  WritePortShm(getpid(), handler.port());
  while (!service.done) usleep(20 * 1000);
  handler.Close();
  return 0;
}
