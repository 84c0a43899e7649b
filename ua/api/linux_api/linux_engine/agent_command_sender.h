#ifndef UA_API_LINUX_API_LINUX_ENGINE_AGENT_COMMAND_SENDER_H_
#define UA_API_LINUX_API_LINUX_ENGINE_AGENT_COMMAND_SENDER_H_

#include <cstdint>
#include <string>

// Sends one command packet with a text body to the core service; the engine
// implements it, the media player proxies send through it.
class AgentCommandSender {
 public:
  // 0 when the command was queued, else the code of the refusal
  // (KIV_RTC_ERR_NOT_SENT, KIV_RTC_ERR_TOO_LARGE).
  virtual int32_t SendJsonMessage(uint16_t cmd, const std::string& json) = 0;

 protected:
  virtual ~AgentCommandSender() = default;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_AGENT_COMMAND_SENDER_H_
