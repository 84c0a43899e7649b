#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_CREATORS_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_CREATORS_H_

// The seam through which the facade makes its concrete sessions without
// depending on the two signalling stacks: each stack's module installs the
// creator of its session (the program does so once at start-up, tests install
// scripted sessions), and the facade asks for a session by kind. A kind with
// no creator installed gets a session that is not available: it logs, and
// reports every operation with an invoke id to the listener as not sent.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

// The client identification texts: the HTTP User-Agent is "SDK/" text 1, a
// blank, text 2, "/", text 3, " UDID/", text 4.
using QuorixClientTexts = std::array<std::string, 4>;

enum class QuorixSessionKind {
  kHttp,       // QuorixSignalSessionImpl: long polling.
  kWebSocket,  // QuorixWsSignalSessionImpl.
};

using QuorixSessionCreator = std::function<std::unique_ptr<QuorixSignalSession>(
    QuorixSignalSessionListener* listener, const QuorixSignalConfig& config,
    const QuorixClientTexts& client_texts)>;

// Installs the creator of `kind` (an empty one uninstalls it) and returns the
// one installed before. Safe from any thread.
QuorixSessionCreator SetQuorixSessionCreator(QuorixSessionKind kind,
                                             QuorixSessionCreator creator);

// A new session of `kind` from its creator; never null: without a creator,
// or when the creator returns none, the session that is not available.
std::unique_ptr<QuorixSignalSession> CreateQuorixSession(
    QuorixSessionKind kind, QuorixSignalSessionListener* listener,
    const QuorixSignalConfig& config, const QuorixClientTexts& client_texts);

#endif  // UA_SIGNAL_QUORIX_QUORIX_SESSION_CREATORS_H_
