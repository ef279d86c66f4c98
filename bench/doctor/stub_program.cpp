// The stand-in doctor's checks start while they are timed: node, claude,
// codex and npm in one static program that answers by the name it was called
// under, with no shell and no loader, so that the few milliseconds of
// zelvo's own work are not lost in the noise of starting shells and their
// subshells. `npm list -g PKG` says every package is installed.
#include <unistd.h>

#include <cstring>

namespace {

void Say(const char* text) {
  const ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  const char* name = slash ? slash + 1 : argv[0];
  const bool asks_version = argc > 1 && (std::strcmp(argv[1], "-v") == 0 || std::strcmp(argv[1], "--version") == 0);
  if (std::strcmp(name, "npm") == 0) {
    Say("/usr/lib\n`-- (stand-in)\n");
  } else if (asks_version && std::strcmp(name, "node") == 0) {
    Say("v20.11.0\n");
  } else if (asks_version && std::strcmp(name, "claude") == 0) {
    Say("2.0.0 (Claude Code)\n");
  } else if (asks_version) {
    Say("codex-cli 0.1.0\n");
  }
  return 0;
}
