#include "ua/signal/quorix/quorix_reply_reports.h"

#include "ua/signal/quorix/quorix_signal_types.h"

namespace {

std::string CredentialText(const QuorixText& text) { return text ? *text : std::string(); }

}  // namespace

std::shared_ptr<VeskStsInfo> QuorixVeskOf(const QuorixMessageData& data) {
  auto vesk = std::make_shared<VeskStsInfo>();
  if (!data.vesk) return vesk;
  const QuorixVeskCredential& v = *data.vesk;
  vesk->access_key_id = CredentialText(v.access_key_id);
  vesk->access_key_secret = CredentialText(v.access_key_secret);
  vesk->security_token = CredentialText(v.security_token);
  vesk->region_endpoint = CredentialText(v.region_endpoint);
  vesk->project = CredentialText(v.project);
  vesk->log_store_stats = CredentialText(v.log_store_stats);
  vesk->log_store_debug = CredentialText(v.log_store_debug);
  vesk->expiration = v.expiration ? *v.expiration : 0;
  return vesk;
}

std::shared_ptr<BrixStsInfo> QuorixBrixOf(const QuorixMessageData& data) {
  auto brix = std::make_shared<BrixStsInfo>();
  if (!data.brix) return brix;
  const QuorixBrixCredential& b = *data.brix;
  brix->access_key_id = CredentialText(b.access_key_id);
  brix->access_key_secret = CredentialText(b.access_key_secret);
  brix->security_token = CredentialText(b.security_token);
  brix->region_endpoint = CredentialText(b.region_endpoint);
  brix->bucket_name = CredentialText(b.bucket_name);
  brix->expiration = b.expiration ? *b.expiration : 0;
  return brix;
}

bool ReportQuorixCallCode(QuorixTransactionEvents* listener, int32_t type, int32_t code,
                          const std::string& call_id, const std::string& invoke_id,
                          const std::string& transaction_id) {
  switch (type) {
    case kQuorixUacRepublish:
      listener->onRePublishResult(code, invoke_id, transaction_id);
      return true;
    case kQuorixUacListen:
      listener->onListenerResult(code, call_id, invoke_id, transaction_id);
      return true;
    case kQuorixUacRelisten:
      listener->onReListenerResult(code, call_id, invoke_id, transaction_id);
      return true;
    case kQuorixUacAnswer:
      listener->onAnswerResult(code, call_id, invoke_id, transaction_id);
      return true;
    case kQuorixUacTrickle:
      listener->onTrickleResult(code, call_id, invoke_id, transaction_id);
      return true;
    case kQuorixUacUnpublish:
      listener->onUnpublishResult(code, invoke_id, transaction_id);
      return true;
    case kQuorixUacUnlisten:
      listener->onUnsubscribleResult(code, call_id, invoke_id, transaction_id);
      return true;
    case kQuorixUacStatusUpdate:
      listener->onUpdateStatusResult(code, invoke_id);
      return true;
    case kQuorixUacRoleUpdate:
      listener->onUpdateRoleResult(code, invoke_id);
      return true;
    default:
      return false;
  }
}
