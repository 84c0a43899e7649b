/*
 * Declares the HTTP form of the local publication. Callers use the public methods inherited from
 * QuorixPublisherCall, which call the private overrides here to put a request on the stack.
 */
#ifndef UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_
#define UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_publisher_call.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_stack.h"

// The local publication over HTTP: each request of the shared publisher
// state machine becomes a query and a JSON body handed to the stack.
class QuorixPublisher : public QuorixPublisherCall {
 public:
  QuorixPublisher(const std::string& app_id, const std::string& session_id,
                  const std::string& call_id, const std::string& token,
                  const std::string& server_host, const std::string& server_address,
                  QuorixTextListPtr servers, QuorixSignalSessionListener* callback,
                  QuorixSignalStack* stack, std::shared_ptr<QuorixHttpBodyCodec> body_codec);

 private:
  // The overrides are private: the base class reaches them by virtual dispatch, so a holder of a
  // QuorixPublisher cannot send an offer past the state check in sendOffer.
  bool innerSendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                      const std::string& invoke_id) override;
  bool innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                          const std::string& invoke_id) override;
  bool innerSendUnpublish(const std::string& invoke_id) override;
  bool innerSendTrickle(bool completed, const std::string& candidate,
                        const std::string& invoke_id) override;

  std::string Query() const;
  bool Send(int32_t type, const std::string& body, const std::string& invoke_id);

  // These values are const for the object's life, so a new token or server needs a new publisher.
  const std::string app_id_;
  const std::string session_id_;
  const std::string token_;
  const std::string server_host_;
  const std::string server_address_;
  const QuorixTextListPtr servers_;
  // Not owned: the stack must outlive the last request made through this publisher, as Send uses
  // it without a check.
  QuorixSignalStack* const stack_;
  const std::shared_ptr<QuorixHttpBodyCodec> body_codec_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_
