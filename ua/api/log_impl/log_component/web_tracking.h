#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_WEB_TRACKING_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_WEB_TRACKING_H_

#include <map>
#include <string>

// Error events of the log stack, each sent at once as one web-tracking GET
// to http://kivrtc.<endpoint host>/logstores/client/track with its fields
// in byte-wise key order, values percent-encoded. No event carries a key
// secret or a token. Sends block the calling thread up to 10 s; a failure
// leaves only a component log line, never a retry.

// The log service's global endpoint host (host[:port]); empty (the default):
// no report is sent.
void SetWebTrackingEndpointHost(const std::string& host);
std::string WebTrackingEndpointHost();

// The request's URL for `fields`.
std::string WebTrackingUrl(const std::map<std::string, std::string>& fields);
// True when the transfer completed, whatever the HTTP status.
bool sendWebTracking(const std::map<std::string, std::string>& fields);

// 70016, once per distinct code in the process.
void reportSendError(int code, const std::string& request_id,
                     const std::string& message, const std::string& session_id,
                     const std::string& key_id);
// 70017 for a failed upload request.
void reportUploadFailure(int status, const std::string& message,
                         const std::string& request_id,
                         const std::string& file_path,
                         const std::string& object_name,
                         const std::string& session_id,
                         const std::string& endpoint,
                         const std::string& key_id);
// 70017 for an upload that could not be made.
void reportUploadError(int error_type, const std::string& message,
                       const std::string& session_id,
                       const std::string& app_id);
// 70018, one per upload attempt (numbered from 0).
void reportUploadAttempt(const std::string& session_id,
                         const std::string& app_id, int attempt);

// Tests start each case with no code reported yet.
void ForgetReportedSendErrorsForTesting();

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_WEB_TRACKING_H_
