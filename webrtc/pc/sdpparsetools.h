#ifndef WEBRTC_PC_SDPPARSETOOLS_H_
#define WEBRTC_PC_SDPPARSETOOLS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/rtc_base/connectionrole.h"
#include "webrtc/rtc_base/sslfingerprint.h"

// The small tools every SDP reader shares. Each parser returns false after
// exactly one failure report; |error| may be null (the failure is then only
// logged).
namespace webrtc {

// Cuts the line that starts at |*pos|: up to "\n", without a "\r" before
// it. True, |*pos| past the "\n", when the line has at least 3 characters,
// a lower-case type letter, "=" and no space after it; otherwise |*pos| is
// unchanged.
bool NextSdpLine(const std::string& text, size_t* pos, std::string* line);

// The text after "a=" of an attribute line.
std::string AttributeText(const std::string& line);

// Whether the text after the line's two-character prefix begins with
// |attribute| (a prefix test: "extmap-allow-mixed" passes for "extmap").
bool HasAttribute(const std::string& line, const std::string& attribute);

// Whether the text holds |type| and "=" at |pos|.
bool IsLineType(const std::string& message, char type, size_t pos);

// Records the line that starts at |line_start| and |description| in
// |error| and logs both, with secret values cut. Always false.
bool ReportParseFailure(const std::string& text, size_t line_start,
                        const std::string& description, SdpParseError* error);

// The standard failure texts.
std::string ExpectLineText(char type, const std::string& attribute);
std::string FieldCountText(int count);
std::string MinFieldCountText(int count);
std::string AttributeValueText(const std::string& attribute);
std::string InvalidValueText(const std::string& value);

// Reads a decimal number of T's width: leading white space, one sign, then
// digits up to the first other character. Unsigned types refuse a minus
// sign. False for no digit or a value beyond T.
template <typename T>
bool ParseLeadingNumber(const std::string& text, T* value);

// ParseLeadingNumber that reports "Invalid value: <field>." on |line|.
template <typename T>
bool ReadNumber(const std::string& line, const std::string& field, T* value,
                SdpParseError* error) {
  if (ParseLeadingNumber(field, value)) return true;
  return ReportParseFailure(line, 0, InvalidValueText(field), error);
}

// The value after the first run of ":" when the part before it ends with
// |attribute|.
bool ReadAttributeValue(const std::string& line, const std::string& attribute,
                        std::string* value, SdpParseError* error);
bool ReadIceOptions(const std::string& line,
                    std::vector<std::string>* transport_options,
                    SdpParseError* error);
bool ReadFingerprint(const std::string& line,
                     std::unique_ptr<rtc::SSLFingerprint>* fingerprint,
                     SdpParseError* error);
bool ReadDtlsSetup(const std::string& line, cricket::ConnectionRole* role,
                   SdpParseError* error);
bool ReadExtmap(const std::string& line, RtpExtension* extension,
                SdpParseError* error);
// True when |name| is present and reads as a number; reports nothing.
bool ReadIntParameter(const std::string& name,
                      const cricket::CodecParameterMap& params, int* value);

// What the SSRC attributes of a media section say about one SSRC.
struct SsrcInfo {
  uint32_t ssrc_id = 0;
  std::string cname;
  std::string stream_id;  // msid stream id
  std::string track_id;   // msid track id
  std::string label;
  std::string mslabel;
};

// Appends the streams the records describe to |tracks|, one per track id;
// records without cname are left out.
void BuildTracksFromSsrcInfos(const std::vector<SsrcInfo>& ssrc_infos,
                              const std::string& msid_stream_id,
                              const std::string& msid_track_id,
                              cricket::StreamParamsVec* tracks);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPPARSETOOLS_H_
