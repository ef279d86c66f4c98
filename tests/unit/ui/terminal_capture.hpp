// Test helpers: the bytes a piece of code writes to the standard output when
// that output is a real terminal (a pseudo-terminal put in place of file
// descriptor 1), and the shared environment override.
#pragma once

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "../support/scoped_env.hpp"

namespace zelvo::ui::test_support {

using zelvo::testing::ScopedEnv;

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
