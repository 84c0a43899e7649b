// The stream operations of the SDK core and the stream members it holds.
// Until the stream layer provides them, every operation is refused with
// SDK_RESULT_WRONG_STATE_ERROR and a log line; the stream layer replaces
// this file.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_log.h"

namespace {

int NotAvailable(const char* operation) {
  SDK_LOG(LS_ERROR) << operation << " not available yet";
  return SDK_RESULT_WRONG_STATE_ERROR;
}

}  // namespace

int KivSDKInterfaceImpl::Publish(const SdkPublishConfig&) { return NotAvailable("Publish"); }
int KivSDKInterfaceImpl::Republish(const SdkPublishConfig&) { return NotAvailable("Republish"); }
int KivSDKInterfaceImpl::Unpublish() { return NotAvailable("Unpublish"); }
int KivSDKInterfaceImpl::Subscribe(const std::string&, const SdkSubscribeConfig&) {
  return NotAvailable("Subscribe");
}
int KivSDKInterfaceImpl::Resubscribe(const std::string&, const SdkSubscribeConfig&) {
  return NotAvailable("Resubscribe");
}
int KivSDKInterfaceImpl::Unsubscribe(const std::string&) { return NotAvailable("Unsubscribe"); }
int KivSDKInterfaceImpl::StartLiveStreamingInternal(const std::vector<std::string>&) {
  return NotAvailable("StartLiveStreamingInternal");
}

void KivSDKInterfaceImpl::CreateStreamMembers() {}
void KivSDKInterfaceImpl::ReleaseStreamMembers() {}
void KivSDKInterfaceImpl::ResetStreamsOnLeave(bool) {}
std::string KivSDKInterfaceImpl::PublishStreamLocalCallId() { return std::string(); }
