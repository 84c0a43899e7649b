#include "webrtc/p2p/base/sessiondescription.h"

#include <algorithm>

namespace cricket {

SessionContent SessionContent::Copy() const {
  return SessionContent(name, type, rejected, bundle_only,
                        description ? description->Copy() : nullptr);
}

const std::string* ContentGroup::FirstContentName() const {
  return content_names_.empty() ? nullptr : &content_names_.front();
}

bool ContentGroup::HasContentName(const std::string& content_name) const {
  return std::find(content_names_.begin(), content_names_.end(),
                   content_name) != content_names_.end();
}

void ContentGroup::AddContentName(const std::string& content_name) {
  if (!HasContentName(content_name)) content_names_.push_back(content_name);
}

std::unique_ptr<SessionDescription> SessionDescription::Copy() const {
  auto copy = std::make_unique<SessionDescription>();
  for (const SessionContent& content : contents_)
    copy->contents_.push_back(content.Copy());
  copy->transport_infos_ = transport_infos_;
  copy->content_groups_ = content_groups_;
  copy->msid_supported_ = msid_supported_;
  return copy;
}

const SessionContent* SessionDescription::GetContentByName(
    const std::string& name) const {
  for (const SessionContent& content : contents_) {
    if (content.name == name) return &content;
  }
  return nullptr;
}

SessionContent* SessionDescription::GetContentByName(const std::string& name) {
  return const_cast<SessionContent*>(
      static_cast<const SessionDescription*>(this)->GetContentByName(name));
}

void SessionDescription::AddContent(
    const std::string& name, const std::string& type,
    std::unique_ptr<ContentDescription> description) {
  AddContent(name, type, false, false, std::move(description));
}

void SessionDescription::AddContent(
    const std::string& name, const std::string& type, bool rejected,
    std::unique_ptr<ContentDescription> description) {
  AddContent(name, type, rejected, false, std::move(description));
}

void SessionDescription::AddContent(
    const std::string& name, const std::string& type, bool rejected,
    bool bundle_only, std::unique_ptr<ContentDescription> description) {
  contents_.emplace_back(name, type, rejected, bundle_only,
                         std::move(description));
}

bool SessionDescription::AddTransportInfo(const TransportInfo& transport_info) {
  if (GetTransportInfoByName(transport_info.content_name)) return false;
  transport_infos_.push_back(transport_info);
  return true;
}

const TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& content_name) const {
  for (const TransportInfo& info : transport_infos_) {
    if (info.content_name == content_name) return &info;
  }
  return nullptr;
}

TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& content_name) {
  return const_cast<TransportInfo*>(
      static_cast<const SessionDescription*>(this)->GetTransportInfoByName(
          content_name));
}

bool SessionDescription::HasGroup(const std::string& semantics) const {
  return GetGroupByName(semantics) != nullptr;
}

const ContentGroup* SessionDescription::GetGroupByName(
    const std::string& semantics) const {
  for (const ContentGroup& group : content_groups_) {
    if (group.semantics() == semantics) return &group;
  }
  return nullptr;
}

}  // namespace cricket
