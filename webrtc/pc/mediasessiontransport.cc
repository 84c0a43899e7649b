#include "webrtc/pc/mediasessiontransport.h"

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

TransportOptions TransportOptionsFor(const MediaSessionOptions& options,
                                     const std::string& content_name) {
  TransportOptions transport;
  auto it = options.transport_options.find(content_name);
  if (it != options.transport_options.end()) {
    transport.ice_restart = it->second.ice_restart;
    transport.prefer_passive_role = it->second.prefer_passive_role;
  } else {
    // The standard RTC back end expects this side to answer as DTLS server.
    transport.prefer_passive_role = webrtc::KivGlobalConfig::IsStandardRtc();
  }
  transport.enable_ice_renomination = options.ice_renomination;
  return transport;
}

bool AddTransportOffer(const TransportDescriptionFactory* factory,
                       const std::string& content_name,
                       const TransportOptions& options,
                       const SessionDescription* current_description,
                       SessionDescription* offer) {
  if (!factory) return false;
  const TransportInfo* current =
      current_description
          ? current_description->GetTransportInfoByName(content_name)
          : nullptr;
  std::unique_ptr<TransportDescription> description = factory->CreateOffer(
      options, current ? &current->description : nullptr);
  if (!description ||
      !offer->AddTransportInfo(TransportInfo(content_name, *description))) {
    RTC_LOG(LS_ERROR) << "Failed to AddTransportOffer, content name="
                      << content_name;
    return false;
  }
  return true;
}

bool AddTransportAnswer(const std::string& content_name,
                        const TransportDescription& description,
                        SessionDescription* answer) {
  if (!answer->AddTransportInfo(TransportInfo(content_name, description))) {
    RTC_LOG(LS_ERROR) << "Failed to AddTransportAnswer, content name="
                      << content_name;
    return false;
  }
  return true;
}

bool UpdateTransportInfoForBundle(const ContentGroup& group,
                                  SessionDescription* sdesc) {
  if (!sdesc || !group.FirstContentName()) return false;
  const std::string first_name = *group.FirstContentName();
  const TransportInfo* selected = sdesc->GetTransportInfoByName(first_name);
  if (!selected) return false;
  const TransportDescription chosen = selected->description;
  for (TransportInfo& info : sdesc->transport_infos()) {
    if (!group.HasContentName(info.content_name) ||
        info.content_name == first_name)
      continue;
    info.description.ice_ufrag = chosen.ice_ufrag;
    info.description.ice_pwd = chosen.ice_pwd;
    info.description.connection_role = chosen.connection_role;
  }
  return true;
}

}  // namespace cricket
