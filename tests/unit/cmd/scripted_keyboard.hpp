// Runs code whose prompts read a real terminal, with the answers typed in
// advance: the standard input and output are put on a pseudo-terminal whose
// keyboard already holds `keys`. When the code asks for more than was typed,
// the terminal is hung up after a while, so the prompt fails instead of
// waiting forever.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>

namespace zelvo::cmd::test_support {

// Arrow down, as the terminal sends it.
inline constexpr const char* kDown = "\x1b[B";
inline constexpr const char* kEnter = "\r";
inline constexpr const char* kCtrlC = "\x03";

// Returns false when the pseudo-terminal could not be set up. No assertions
// inside `body`: their messages would go to the pseudo-terminal.
inline bool RunWithKeyboard(const std::string& keys, const std::function<void()>& body) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);  // keys reach the prompt exactly as typed, even before it opens the terminal
  ::tcsetattr(slave, TCSANOW, &raw);
  if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    ::close(master);
    ::close(slave);
    return false;
  }

  std::cout.flush();
  std::fflush(stdout);
  const int saved_in = ::dup(STDIN_FILENO);
  const int saved_out = ::dup(STDOUT_FILENO);
  ::dup2(slave, STDIN_FILENO);
  ::dup2(slave, STDOUT_FILENO);

  // Drains what the prompts draw, so a long screen never blocks them.
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    body();
    done.set_value();
  });
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool hung_up = false;
  while (finished.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    if (!hung_up && std::chrono::steady_clock::now() > deadline) {
      ::close(master);  // the prompt reads the end of its input
      hung_up = true;
    }
    if (hung_up) {
      finished.wait_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) (void)!::read(master, buffer, sizeof buffer);
  }
  runner.join();

  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_out, STDOUT_FILENO);
  ::close(saved_in);
  ::close(saved_out);
  ::close(slave);
  if (!hung_up) ::close(master);
  return true;
}

}  // namespace zelvo::cmd::test_support
