#include "ui/terminal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/ansi.hpp"
#include "ui/prompt.hpp"
#include "utils/files.hpp"

namespace zelvo::ui {
namespace {

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}

  Result<std::optional<unsigned char>> Next() override {
    unsigned char byte = 0;
    while (true) {
      ssize_t n = ::read(fd_, &byte, 1);
      if (n == 1) return byte;
      if (n == 0) return std::nullopt;
      if (errno == EINTR) continue;
      // A hung-up terminal reads as an error on Linux: the input is over.
      if (errno == EIO) return std::nullopt;
      return Fail(Errorf("falha ao ler o terminal: {}", utils::SystemReason(errno)));
    }
  }

  Result<std::optional<unsigned char>> NextWithin(std::chrono::milliseconds wait) override {
    pollfd ready{fd_, POLLIN, 0};
    int n;
    do {
      n = ::poll(&ready, 1, static_cast<int>(wait.count()));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    return Next();
  }

 private:
  int fd_;
};

void FlushProcessOutput() {
  std::cout.flush();
  std::fflush(stdout);
}

// Raw input, but the output keeps its processing so "\n" still returns the
// carriage; Ctrl+C arrives as a byte instead of a signal.
Result<termios> EnterRawMode(int fd) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    return Fail(Errorf("não foi possível preparar o terminal: {}", utils::SystemReason(errno)));
  }
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    return Fail(Errorf("não foi possível preparar o terminal: {}", utils::SystemReason(errno)));
  }
  return saved;
}

// A signal that ends zelvo while a prompt holds the terminal in raw mode
// (kill, a closed terminal window) must not leave the user's shell without
// echo. The handler restores the saved mode with async-signal-safe calls only,
// then lets the signal do what it would have done.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
std::atomic<int> raw_mode_active = 0;  // lock-free: safe in a handler and across threads
int raw_mode_fd = -1;
int raw_mode_out_fd = -1;
termios raw_mode_saved{};
struct sigaction previous_actions[std::size(kFatalSignals)];

void RestoreRawMode() {
  if (raw_mode_active.exchange(0)) {
    tcsetattr(raw_mode_fd, TCSANOW, &raw_mode_saved);
    static constexpr char kShowCursor[] = "\x1b[?25h\r\n";
    [[maybe_unused]] ssize_t ignored = ::write(raw_mode_out_fd, kShowCursor, sizeof kShowCursor - 1);
  }
}

void RestoreTerminalAndReraise(int signal) {
  RestoreRawMode();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void GuardRawMode(int fd, int out_fd, const termios& saved) {
  raw_mode_fd = fd;
  raw_mode_out_fd = out_fd;
  raw_mode_saved = saved;
  raw_mode_active = 1;
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndReraise;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &action, &previous_actions[i]);
  }
}

void ReleaseRawModeGuard() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
  }
  raw_mode_active = 0;
}

}  // namespace

void RestoreTerminalBeforeExit() { RestoreRawMode(); }

Result<std::unique_ptr<Terminal>> Terminal::Open() {
  FlushProcessOutput();
  int in_fd = STDIN_FILENO;
  bool close_in = false;
  if (isatty(STDIN_FILENO) != 1) {
    in_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in_fd < 0) return Fail(ErrNoTerminal);
    close_in = true;
  }
  // The prompt belongs on the screen; when the standard output is redirected
  // the user would never see it there, so it goes to the terminal instead.
  int out_fd = STDOUT_FILENO;
  bool close_out = false;
  if (isatty(STDOUT_FILENO) != 1) {
    if (close_in) {
      out_fd = in_fd;
    } else if (int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); tty >= 0) {
      out_fd = tty;
      close_out = true;
    }
  }
  auto saved = EnterRawMode(in_fd);
  if (!saved) {
    if (close_in) ::close(in_fd);
    if (close_out) ::close(out_fd);
    return Fail(saved.error());
  }
  return std::unique_ptr<Terminal>(new Terminal(in_fd, close_in, out_fd, close_out, *saved));
}

Terminal::Terminal(int in_fd, bool close_in, int out_fd, bool close_out, const termios& saved)
    : in_fd_(in_fd), close_in_(close_in), out_fd_(out_fd), close_out_(close_out), saved_(saved) {
  style_.colour = EnvironmentAllowsANSI();
  GuardRawMode(in_fd_, out_fd_, saved_);
}

Terminal::~Terminal() {
  if (cursor_hidden_) Write("\x1b[?25h");
  tcsetattr(in_fd_, TCSANOW, &saved_);
  ReleaseRawModeGuard();
  if (close_out_) ::close(out_fd_);
  if (close_in_) ::close(in_fd_);
}

Result<Key> Terminal::ReadKey() {
  FdSource source(in_fd_);
  return ui::ReadKey(source);
}

void Terminal::Draw(std::string_view frame) {
  std::string text;
  if (drawn_rows_ > 1) text += "\x1b[" + std::to_string(drawn_rows_ - 1) + "A";
  if (drawn_rows_ > 0) text += "\r\x1b[J";
  text += frame;
  Write(text);
  drawn_rows_ = FrameRows(frame, Columns());
}

void Terminal::Finish(std::string_view frame) {
  Draw(frame);
  Write("\n");
  drawn_rows_ = 0;
}

void Terminal::HideCursor() {
  Write("\x1b[?25l");
  cursor_hidden_ = true;
}

void Terminal::Write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(out_fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a screen that cannot be written to is not worth failing over
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

int Terminal::Columns() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (ioctl(in_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace zelvo::ui
