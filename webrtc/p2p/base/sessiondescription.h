#ifndef WEBRTC_P2P_BASE_SESSIONDESCRIPTION_H_
#define WEBRTC_P2P_BASE_SESSIONDESCRIPTION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/p2p/base/contentdescription.h"
#include "webrtc/p2p/base/transportdescription.h"

namespace cricket {

// One content (media section) of a session description; owns its
// description.
struct SessionContent {
  SessionContent() = default;
  SessionContent(const std::string& name, const std::string& type,
                 bool rejected, bool bundle_only,
                 std::unique_ptr<ContentDescription> description)
      : name(name),
        type(type),
        rejected(rejected),
        bundle_only(bundle_only),
        description(std::move(description)) {}
  SessionContent(SessionContent&&) = default;
  SessionContent& operator=(SessionContent&&) = default;
  // A deep copy: the description is copied too.
  SessionContent Copy() const;

  std::string name;  // the mid
  std::string type;  // protocol type text
  bool rejected = false;
  bool bundle_only = false;
  std::unique_ptr<ContentDescription> description;
};

// A group of content names with a semantics text ("BUNDLE").
class ContentGroup {
 public:
  explicit ContentGroup(const std::string& semantics)
      : semantics_(semantics) {}

  const std::string& semantics() const { return semantics_; }
  const std::vector<std::string>& content_names() const {
    return content_names_;
  }
  // The first member, none for an empty group.
  const std::string* FirstContentName() const;
  bool HasContentName(const std::string& content_name) const;
  // Appends the name unless it already is a member.
  void AddContentName(const std::string& content_name);

 private:
  std::string semantics_;
  std::vector<std::string> content_names_;
};

// One offer or answer: its contents in section order, their transport
// descriptions and the content groups. Owns the content descriptions.
// Lookups compare texts byte for byte and give the first match; returned
// pointers last until the list is changed.
class SessionDescription {
 public:
  SessionDescription() = default;
  SessionDescription(const SessionDescription&) = delete;
  SessionDescription& operator=(const SessionDescription&) = delete;

  // A deep copy, content descriptions included.
  std::unique_ptr<SessionDescription> Copy() const;

  const std::vector<SessionContent>& contents() const { return contents_; }
  std::vector<SessionContent>& contents() { return contents_; }
  const SessionContent* GetContentByName(const std::string& name) const;
  SessionContent* GetContentByName(const std::string& name);
  // Always appends, also under a name already used; takes the description.
  void AddContent(const std::string& name, const std::string& type,
                  std::unique_ptr<ContentDescription> description);
  void AddContent(const std::string& name, const std::string& type,
                  bool rejected,
                  std::unique_ptr<ContentDescription> description);
  void AddContent(const std::string& name, const std::string& type,
                  bool rejected, bool bundle_only,
                  std::unique_ptr<ContentDescription> description);

  const std::vector<TransportInfo>& transport_infos() const {
    return transport_infos_;
  }
  std::vector<TransportInfo>& transport_infos() { return transport_infos_; }
  // False, nothing added, when the content already has a transport info.
  bool AddTransportInfo(const TransportInfo& transport_info);
  const TransportInfo* GetTransportInfoByName(
      const std::string& content_name) const;
  TransportInfo* GetTransportInfoByName(const std::string& content_name);

  const std::vector<ContentGroup>& groups() const { return content_groups_; }
  bool HasGroup(const std::string& semantics) const;
  const ContentGroup* GetGroupByName(const std::string& semantics) const;
  void AddGroup(const ContentGroup& group) {
    content_groups_.push_back(group);
  }

  // Whether the peer understands msid; true for a new description.
  bool msid_supported() const { return msid_supported_; }
  void set_msid_supported(bool supported) { msid_supported_ = supported; }

 private:
  std::vector<SessionContent> contents_;
  std::vector<TransportInfo> transport_infos_;
  std::vector<ContentGroup> content_groups_;
  bool msid_supported_ = true;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_SESSIONDESCRIPTION_H_
