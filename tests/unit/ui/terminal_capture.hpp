// Test helpers: environment variables set for one test, and the bytes a piece
// of code writes to the standard output when that output is a real terminal
// (a pseudo-terminal put in place of file descriptor 1).
#pragma once

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zelvo::ui::test_support {

class ScopedEnv {
 public:
  // nullopt unsets the variable.
  ScopedEnv(std::map<std::string, std::optional<std::string>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Apply(name, value);
    }
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Runs `body` with the standard output on a pseudo-terminal and returns what
// reached the terminal. No assertions inside `body`: their messages would go
// to the terminal too.
inline std::string CaptureStdoutOnTerminal(const std::function<void()>& body) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "<openpty falhou>";
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // bytes arrive exactly as written
  tcsetattr(slave, TCSANOW, &raw);

  std::cout.flush();
  int saved = dup(STDOUT_FILENO);
  dup2(slave, STDOUT_FILENO);
  body();
  std::cout.flush();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(slave);

  std::string bytes;
  char buffer[4096];
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, 200) > 0) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  return bytes;
}

}  // namespace zelvo::ui::test_support
