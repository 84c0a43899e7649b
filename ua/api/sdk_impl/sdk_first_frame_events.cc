// Media milestones of one track: first packet received and sent, first frame
// received and a received video track's new resolution. A received track is
// reported under the remote call id that the application subscribed to.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"

std::string KivSDKInterfaceImpl::RemoteCallIdOfReceivedTrack(const std::string& local_call_id) {
  std::shared_ptr<SdkStreamManager> streams = stream_manager_;
  if (!streams || !streams->FindSubscribeStreamByLocalCallId(local_call_id)) return std::string();
  return streams->GetRemoteCallIdByLocalCallId(local_call_id);
}

void KivSDKInterfaceImpl::OnFirstPacketReceived(const std::string& call_id,
                                                const std::string& stream_label,
                                                const std::string& track_label, int value,
                                                const std::string& invoke_id) {
  Post("KivSDKInterfaceImpl::OnFirstPacketReceived",
       [this, call_id, stream_label, track_label, value, invoke_id] {
         const std::string remote = RemoteCallIdOfReceivedTrack(call_id);
         if (SDKEventListener* listener = event_proxy()) {
           listener->OnFirstPacketReceived(remote, stream_label, track_label, value);
         }
         SDK_LOG(LS_INFO) << "OnFirstPacketReceived---call_id=" << call_id
                          << ",remote_id=" << remote << ",stream_label=" << stream_label
                          << ",track_label=" << track_label << ", invoke_id=" << invoke_id;
         stats_report_->CollectFirstPacketReceived(remote, call_id, value, track_label,
                                                   invoke_id);
       });
}

void KivSDKInterfaceImpl::OnFirstPacketSent(const std::string& call_id,
                                            const std::string& stream_label,
                                            const std::string& track_label, int value,
                                            const std::string& invoke_id) {
  Post("KivSDKInterfaceImpl::OnFirstPacketSent",
       [this, call_id, stream_label, track_label, value, invoke_id] {
         // Counted whether or not the listener hears of it.
         stats_report_->CollectFirstPacketSent(value, track_label, invoke_id, call_id);
         std::shared_ptr<SdkPublishStream> stream =
             stream_manager_ ? stream_manager_->GetPublishStream() : nullptr;
         if (!stream) {
           SDK_LOG(LS_ERROR) << "OnFirstPacketSent---GetPublishStream Fail";
           return;
         }
         if (!stream->CheckStreamLabelAvalible(stream_label, track_label)) {
           SDK_LOG(LS_ERROR) << "OnFirstPacketSent---CheckTrackLabelAvalible Fail. stream_label="
                             << stream_label;
           return;
         }
         SDK_LOG(LS_INFO) << "OnFirstPacketSent---call_id=" << call_id
                          << ",stream_label=" << stream_label << ",track_label=" << track_label
                          << ", invoke_id=" << invoke_id;
         if (SDKEventListener* listener = event_proxy()) {
           listener->OnFirstPacketSent(call_id, stream_label, track_label, value);
         }
       });
}

void KivSDKInterfaceImpl::OnFirstFrameReceived(const std::string& call_id,
                                               const std::string& stream_label,
                                               const std::string& track_label, int value,
                                               const std::string& invoke_id) {
  Post("KivSDKInterfaceImpl::OnFirstFrameReceived",
       [this, call_id, stream_label, track_label, value, invoke_id] {
         const std::string remote = RemoteCallIdOfReceivedTrack(call_id);
         SDK_LOG(LS_INFO) << "OnFirstFrameReceived---call_id=" << call_id
                          << ",remote_id=" << remote << ",stream_label=" << stream_label
                          << ",track_label=" << track_label << ", invoke_id=" << invoke_id;
         stats_report_->CollectFirstFrameReceived(remote, call_id, track_label, invoke_id);
         if (SDKEventListener* listener = event_proxy()) {
           listener->OnFirstFrameReceived(remote, stream_label, track_label, value);
         }
       });
}

void KivSDKInterfaceImpl::OnResolutionChange(const std::string& call_id,
                                             const std::string& stream_label,
                                             const std::string& track_label, int width,
                                             int height) {
  Post("KivSDKInterfaceImpl::OnResolutionChange",
       [this, call_id, stream_label, track_label, width, height] {
         const std::string remote = RemoteCallIdOfReceivedTrack(call_id);
         SDK_LOG(LS_INFO) << "OnResolutionChange---call_id=" << call_id << ",remote_id=" << remote
                          << ",stream_label=" << stream_label << ",track_label=" << track_label
                          << ",width=" << width << ",height=" << height;
         if (SDKEventListener* listener = event_proxy()) {
           listener->OnResolutionChange(remote, stream_label, track_label, width, height);
         }
       });
}
