// Temporary credentials (their own component) and local clock changes.
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"

void KivSDKInterfaceImpl::OnStsUpdateResult(const std::string& invoke_id, int result,
                                            const VeskStsInfo& vesk, const BrixStsInfo& brix) {
  credentials_->OnStsUpdateResult(invoke_id, result, vesk, brix);
}

void KivSDKInterfaceImpl::NotifyLocalTimeChanged() {
  SDK_LOG(LS_INFO) << "NotifyLocalTimeChanged";
  Post("KivSDKInterfaceImpl::NotifyLocalTimeChanged", [this] {
    ServerNtpTimeImpl::Instance()->OnLocalTimeChanged();
    // The statistics hand the new server time offset over with their next
    // event, the log uploader with its next upload.
    stats_report_->ClearStateFlag();
    LogUpLoader::Instance()->ResetNtpTimeOffsetFlag();
  });
}
