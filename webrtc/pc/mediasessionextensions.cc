#include "webrtc/pc/mediasessionextensions.h"

namespace cricket {
namespace {

// Claims the extension's id; 15 is never kept (see the id range).
bool ClaimExtensionId(webrtc::RtpExtension* extension,
                      HeaderExtensionBindings* bindings) {
  if (extension->id == kReservedRtpHeaderExtensionId)
    return bindings->allocator.ClaimNew("Reserved id found.", extension);
  return bindings->allocator.Claim(extension);
}

RtpHeaderExtensions* BindingsFor(const webrtc::RtpExtension& extension,
                                 HeaderExtensionBindings* bindings) {
  return extension.encrypt ? &bindings->encrypted : &bindings->plain;
}

}  // namespace

void AdoptCurrentHeaderExtensions(RtpHeaderExtensions* extensions,
                                  HeaderExtensionBindings* bindings) {
  RtpHeaderExtensions kept;
  for (webrtc::RtpExtension extension : *extensions) {
    RtpHeaderExtensions* bound = BindingsFor(extension, bindings);
    if (const webrtc::RtpExtension* binding =
            webrtc::FindRtpExtensionByUri(*bound, extension.uri)) {
      extension.id = binding->id;
    } else if (ClaimExtensionId(&extension, bindings)) {
      bound->push_back(extension);
    } else {
      continue;
    }
    kept.push_back(extension);
  }
  *extensions = kept;
}

void AppendNewHeaderExtensions(const RtpHeaderExtensions& reference,
                               RtpHeaderExtensions* offered,
                               HeaderExtensionBindings* bindings) {
  for (const webrtc::RtpExtension& extension : reference) {
    if (webrtc::FindRtpExtensionByUri(*offered, extension.uri)) continue;
    if (const webrtc::RtpExtension* binding =
            webrtc::FindRtpExtensionByUri(bindings->plain, extension.uri)) {
      offered->push_back(*binding);
      continue;
    }
    webrtc::RtpExtension copy = extension;
    if (!ClaimExtensionId(&copy, bindings)) continue;
    bindings->plain.push_back(copy);
    offered->push_back(copy);
  }
}

void AppendEncryptedHeaderExtensions(RtpHeaderExtensions* extensions,
                                     HeaderExtensionBindings* bindings) {
  RtpHeaderExtensions new_entries;
  for (const webrtc::RtpExtension& extension : *extensions) {
    if (extension.encrypt ||
        !webrtc::RtpExtension::IsEncryptableUri(extension.uri))
      continue;
    bool has_encrypted = false;
    for (const webrtc::RtpExtension& other : *extensions) {
      has_encrypted |= other.encrypt && other.uri == extension.uri;
    }
    if (has_encrypted) continue;
    if (const webrtc::RtpExtension* binding =
            webrtc::FindRtpExtensionByUri(bindings->encrypted,
                                          extension.uri)) {
      new_entries.push_back(*binding);
      continue;
    }
    webrtc::RtpExtension copy(extension.uri, extension.id, true);
    if (!ClaimExtensionId(&copy, bindings)) continue;
    bindings->encrypted.push_back(copy);
    new_entries.push_back(copy);
  }
  extensions->insert(extensions->end(), new_entries.begin(),
                     new_entries.end());
}

RtpHeaderExtensions NegotiateAnswerHeaderExtensions(
    const RtpHeaderExtensions& local, const RtpHeaderExtensions& offered,
    bool prefer_encrypted) {
  RtpHeaderExtensions answer;
  for (const webrtc::RtpExtension& ours : local) {
    const webrtc::RtpExtension* taken = nullptr;
    for (const webrtc::RtpExtension& theirs : offered) {
      if (theirs.uri != ours.uri) continue;
      if (!prefer_encrypted) {
        taken = &theirs;
        break;
      }
      if (theirs.encrypt) {
        taken = &theirs;
        break;
      }
      taken = &theirs;  // the last plain one, unless an encrypted one follows
    }
    if (taken) answer.push_back(*taken);
  }
  return answer;
}

}  // namespace cricket
