#ifndef UA_BASE_STS_TOKEN_REQUEST_H_
#define UA_BASE_STS_TOKEN_REQUEST_H_

#include <map>
#include <string>

#include "ua/base/sts_info.h"

// Requests for temporary credentials of the log service ("vesk") and of the
// object storage ("brix") at the credential service, over HTTPS. Each blocks
// its caller for at most 5 s, logs one error line on failure and then leaves
// the output record as it was. Secrets, the request's proof and the answers
// are never logged; the service URL is logged without its query.

// Deployment settings of the credential requests.
struct StsSettings {
  // The credential service (HTTPS).
  std::string service_url;
  // Written into `region_endpoint` of the log-service credentials.
  std::string log_endpoint;
  // The 16-character constant shared with the service, mixed into AuthInfo.
  std::string client_auth_constant;
};
void SetStsSettings(const StsSettings& settings);
StsSettings GetStsSettings();

bool RequestVeskStsToken(const std::string& client_id, VeskStsInfo* info);
bool RequestBrixStsToken(const std::string& client_id, BrixStsInfo* info);

// Every query parameter of a request but "Action".
void BuildStsRequestParams(const std::string& client_id,
                           std::map<std::string, std::string>* params);
// service URL + "?" + "&name=value" per parameter in name order.
std::string BuildStsRequestUrl(const std::string& service_url,
                               const std::map<std::string, std::string>& params);
// One GET; true when the transfer completed, whatever its HTTP status.
bool SendStsRequest(const std::string& url, std::string* response);

#endif  // UA_BASE_STS_TOKEN_REQUEST_H_
