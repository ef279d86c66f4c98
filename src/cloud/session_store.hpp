// The session file that keeps the tokens between runs: one JSON object,
// mode 0600 in a folder of mode 0700.
#pragma once

#include <functional>
#include <string>

#include "cloud/access.hpp"
#include "cloud/session.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud {

// No stored login: no session file, or one whose two tokens are blank.
inline const Error ErrNoSession = Sentinel("cloud.no_session", "sessao Zelvo Cloud nao encontrada");

// ZELVO_CLOUD_SESSION_FILE made absolute; else
// <configuration folder>/Zelvo Ruvek/cloud-session.json (XDG_CONFIG_HOME,
// else ~/.config); else ~/.zelvo/cloud-session.json.
Result<std::string> SessionPath(const edges::Environment& environment);

// A session file is a few hundred bytes; more is not a session.
inline constexpr std::size_t kMaxSessionFileBytes = 1u << 20;

// The stored session with its base URL normalised (an empty one becomes
// the environment's or the default address). ErrNoSession when there is no
// login; a corrupt file is an error and is left as it is.
Result<Session> LoadSession(const edges::Environment& environment);

// Writes the session (base URL normalised, token type "Bearer" when empty,
// updated_at the access's clock's now) atomically, creating the folder with
// mode 0700; the file always ends up with mode 0600. Given an environment
// alone, the session is dated by the system clock.
Result<void> SaveSession(const Access& access, Session session);
Result<void> SaveSession(const edges::Environment& environment, Session session);

// Removes the file; a missing file is success.
Result<void> ClearSession(const edges::Environment& environment);

// What is done when a refreshed session could not be stored.
using UnsavedSessionReport = std::function<void(const Error& reason)>;

// "aviso: ...": the refresh token just used is spent, so the next run will
// need a new login; the user hears it now, not from a 401 later.
std::string UnsavedSessionWarning(const Error& reason);
// Prints UnsavedSessionWarning on standard error.
void WarnOnStandardError(const Error& reason);

// The rule after an authenticated call: when the access token, the refresh
// token or the base URL changed, store `after`. A failure to store does not
// change the call's outcome; it goes to `report`. Returns whether it tried.
bool SaveSessionIfChanged(const Access& access, const Session& before, const Session& after,
                          const UnsavedSessionReport& report = WarnOnStandardError);
bool SaveSessionIfChanged(const edges::Environment& environment, const Session& before, const Session& after,
                          const UnsavedSessionReport& report = WarnOnStandardError);

}  // namespace zelvo::cloud
