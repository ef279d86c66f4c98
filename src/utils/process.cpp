#include "utils/process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "utils/command_lookup.hpp"
#include "utils/files.hpp"
#include "utils/process_environment.hpp"

namespace zelvo::utils {
namespace {

using namespace std::chrono_literals;

// How long the output of a finished child may stay open: a grandchild left
// running in the background can hold the pipes for ever, and we must not
// wait for it. Data already in the pipes is always read to the end.
constexpr std::chrono::milliseconds kOutputGraceAfterExit = 2s;
// How soon a running child sees its context cancelled.
constexpr std::chrono::milliseconds kCancelCheck = 50ms;
constexpr std::size_t kChunk = 64 * 1024;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// A descriptor below 3 would be clobbered by the child's own redirections.
Result<Fd> AboveStandardStreams(int fd) {
  if (fd > 2) return Fd(fd);
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  ::close(fd);
  if (moved < 0) return Fail(Errorf("pipe: {}", SystemReason(saved)));
  return Fd(moved);
}

Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(Errorf("pipe: {}", SystemReason(errno)));
  Fd read = ZELVO_TRY(AboveStandardStreams(fds[0]));
  Fd write = ZELVO_TRY(AboveStandardStreams(fds[1]));
  return Pipe{std::move(read), std::move(write)};
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Splits a byte stream into lines for OutputHandling::on_line.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view)>& on_line) : on_line_(on_line) {}

  void Feed(std::string_view data) {
    while (true) {
      std::size_t end = data.find('\n');
      if (end == std::string_view::npos) {
        pending_.append(data);
        return;
      }
      if (pending_.empty()) {
        Emit(data.substr(0, end));
      } else {
        pending_.append(data.substr(0, end));
        Emit(pending_);
        pending_.clear();
      }
      data.remove_prefix(end + 1);
    }
  }

  void Finish() {
    if (!pending_.empty()) Emit(pending_);
    pending_.clear();
  }

 private:
  void Emit(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    on_line_(line);
  }

  const std::function<void(std::string_view)>& on_line_;
  std::string pending_;
};

// Hands every piece of one stream to the caller's handling. A callback that
// throws is not called again, but the stream is still drained so the child
// never blocks on a full pipe.
class StreamSink {
 public:
  StreamSink(const OutputHandling& handling, std::string& captured)
      : handling_(handling), captured_(captured), lines_(handling.on_line) {}

  void Deliver(std::string_view data) {
    if (handling_.capture) captured_.append(data);
    if (!callbacks_ok_) return;
    try {
      if (handling_.on_data) handling_.on_data(data);
      if (handling_.on_line) lines_.Feed(data);
    } catch (...) {
      callbacks_ok_ = false;
    }
  }

  void Finish() {
    if (!callbacks_ok_ || !handling_.on_line) return;
    try {
      lines_.Finish();
    } catch (...) {
      callbacks_ok_ = false;
    }
  }

 private:
  const OutputHandling& handling_;
  std::string& captured_;
  LineSplitter lines_;
  bool callbacks_ok_ = true;
};

// The child's environment: ours with the ProcessSpec's changes applied.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (std::string& entry : EnvironmentEntries()) {
    std::string name = entry.substr(0, entry.find('='));
    if (!changes.contains(name)) merged.push_back(std::move(entry));
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// True when zelvo's process group is the foreground of its terminal.
bool OwnsTerminalForeground() {
  Fd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty.valid()) return false;
  return ::tcgetpgrp(tty.get()) == ::getpgrp();
}

Result<std::string> ProgramPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  if (auto found = ResolveCommand(program)) return *found;
  return Fail(Errorf("exec: \"{}\": executable file not found in $PATH", program));
}

Result<void> CheckWorkingDir(const std::string& dir) {
  if (dir.empty()) return {};
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return Fail(Errorf("chdir {}: {}", dir, SystemReason(errno)));
  if (!S_ISDIR(info.st_mode)) return Fail(Errorf("chdir {}: {}", dir, SystemReason(ENOTDIR)));
  return {};
}

// The pipes of one run; an absent pipe means the null device for that stream.
struct Plumbing {
  std::optional<Pipe> in, out, err;
};

Result<Plumbing> MakePlumbing(const ProcessSpec& spec) {
  Plumbing plumbing;
  if (spec.stdin_text) plumbing.in = ZELVO_TRY(MakePipe());
  if (spec.out.Wanted()) plumbing.out = ZELVO_TRY(MakePipe());
  if (spec.err.Wanted()) plumbing.err = ZELVO_TRY(MakePipe());
  return plumbing;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void Connect(int child_fd, const std::optional<Pipe>& pipe, bool child_reads) {
    if (!pipe) {
      const int flags = child_reads ? O_RDONLY : O_WRONLY;
      ::posix_spawn_file_actions_addopen(&actions_, child_fd, "/dev/null", flags, 0);
    } else {
      const int child_end = child_reads ? pipe->read.get() : pipe->write.get();
      ::posix_spawn_file_actions_adddup2(&actions_, child_end, child_fd);
    }
  }

  void WorkingDir(const std::string& dir) {
    if (!dir.empty()) ::posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }

  // SIGPIPE, which zelvo ignores for itself, goes back to its default: an
  // ignored signal would stay ignored in the child. Nothing else is set by
  // hand: a signal ignored when zelvo started stays ignored (nohup's SIGHUP),
  // and a handler goes back to its default at exec. Threads may also have
  // signals blocked.
  void Signals(bool own_group) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    ::posix_spawnattr_setsigmask(&attr_, &mask);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      ::posix_spawnattr_setpgroup(&attr_, 0);
    }
    ::posix_spawnattr_setflags(&attr_, flags);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

Result<pid_t> Spawn(const ProcessSpec& spec, const std::string& path, const Plumbing& plumbing,
                    bool own_group) {
  SpawnSetup setup;
  setup.Connect(STDIN_FILENO, plumbing.in, true);
  setup.Connect(STDOUT_FILENO, plumbing.out, false);
  setup.Connect(STDERR_FILENO, plumbing.err, false);
  setup.WorkingDir(spec.working_dir);
  setup.Signals(own_group);

  std::vector<std::string> argv_texts{spec.program};
  argv_texts.insert(argv_texts.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv = NullTerminated(argv_texts);
  // A copy taken under the environment lock: another thread may be
  // rewriting $PATH while this one starts a child.
  std::vector<std::string> env_texts = MergedEnvironment(spec.env);
  std::vector<char*> envp = NullTerminated(env_texts);
  char** env = envp.data();

  pid_t pid = 0;
  int failure = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attr(), argv.data(), env);
  if (failure != 0) return Fail(Errorf("fork/exec {}: {}", path, SystemReason(failure)));
  return pid;
}

void Kill(pid_t pid, bool own_group) {
  if (own_group && ::kill(-pid, SIGKILL) == 0) return;
  ::kill(pid, SIGKILL);
}

struct Ending {
  int status = 0;
  bool cancelled = false;
  bool timed_out = false;
  int wait_error = 0;  // errno of a failed wait; the status is then unknown
};

// A descriptor that turns readable when the child ends (Linux 5.3 and
// later); none on older kernels.
Fd OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return Fd();
#endif
}

// Feeds the child's input, reads its output and waits for its end, in
// turns of one poll shared with the other children being watched: the
// pipes and the pidfd wake the calling thread, and no thread is started
// per stream or per child, which cost more than a short program's whole run.
class ChildWatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // `buffer` (kChunk bytes) is shared by the watches of one run: only one
  // reads at a time.
  ChildWatch(pid_t pid, const ProcessSpec& spec, bool own_group, ProcessResult& result, char* buffer)
      : pid_(pid),
        spec_(spec),
        own_group_(own_group),
        pidfd_(OpenPidFd(pid)),
        out_sink_(spec.out, result.stdout_text),
        err_sink_(spec.err, result.stderr_text),
        buffer_(buffer),
        deadline_(spec.time_limit.count() > 0
                      ? std::optional(std::chrono::steady_clock::now() + spec.time_limit)
                      : std::nullopt),
        // Without a pidfd only the polls see the child end: they start short.
        interval_(pidfd_.valid() ? kCancelCheck : 1ms) {}

  void Input(Fd fd) { in_ = Opened(std::move(fd), POLLOUT); }
  void Output(Fd fd) { out_ = Opened(std::move(fd), POLLIN); }
  void Errors(Fd fd) { err_ = Opened(std::move(fd), POLLIN); }

  bool Done() const { return done_; }
  const Ending& ending() const { return ending_; }

  // Before each poll: notes the child's end, and once its output is in (or
  // the grace after its end has passed) finishes the watch.
  void Settle() {
    if (done_) return;
    if (!output_deadline_ && ChildEnded()) {
      output_deadline_ = std::chrono::steady_clock::now() + kOutputGraceAfterExit;
      in_.reset();  // nobody reads it any more
    }
    if (output_deadline_ && (!StreamsOpen() || std::chrono::steady_clock::now() >= *output_deadline_)) Finish();
  }

  // The descriptors this child needs watched in the next poll.
  void AddTo(std::vector<pollfd>& fds) const {
    for (const std::optional<OpenStream>* stream : {&in_, &out_, &err_}) {
      if (*stream) fds.push_back({(*stream)->fd.get(), (*stream)->events, 0});
    }
    if (pidfd_.valid() && !output_deadline_) fds.push_back({pidfd_.get(), POLLIN, 0});
  }

  // How long the next poll may sleep for this child; -1: until something
  // happens. The pidfd and the pipes wake it when the child ends or writes;
  // a cancellation is seen between polls kCancelCheck apart, and the time
  // limit when it falls due. A short program is then waited for without a
  // single timer wake-up, which cost a busy machine more than the wait itself.
  int Timeout() const {
    if (output_deadline_) return MillisecondsUntil(*output_deadline_);
    if (!spec_.context && !deadline_ && pidfd_.valid()) return -1;
    int timeout = static_cast<int>(interval_.count());
    if (deadline_) timeout = std::min(timeout, MillisecondsUntil(*deadline_));
    return timeout;
  }

  // After the poll: serves this child's descriptors that are ready (`fds`
  // starts where AddTo put them), then ends the child when its context is
  // cancelled or its time is up.
  void Serve(const pollfd* fds) {
    std::size_t at = 0;
    for (std::optional<OpenStream>* stream : {&in_, &out_, &err_}) {
      if (!*stream) continue;
      if (fds[at++].revents == 0) continue;
      if (stream == &in_) {
        WriteSome();
      } else {
        ReadSome(*stream, stream == &out_ ? out_sink_ : err_sink_);
      }
    }
    if (output_deadline_) return;
    if (spec_.context && spec_.context->Cancelled()) {
      ending_.cancelled = true;
    } else if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
      ending_.timed_out = true;
    }
    if (ending_.cancelled || ending_.timed_out) {
      Kill(pid_, own_group_);
      WaitForEnd();
    }
    interval_ = std::min<std::chrono::milliseconds>(interval_ * 2, kCancelCheck);
  }

 private:
  struct OpenStream {
    Fd fd;
    short events;
  };

  static std::optional<OpenStream> Opened(Fd fd, short events) {
    SetNonBlocking(fd.get());
    return OpenStream{std::move(fd), events};
  }

  bool StreamsOpen() const { return in_ || out_ || err_; }

  // What already sits in the pipes is read even when a grandchild keeps
  // them open past the grace.
  void Finish() {
    Drain(out_, out_sink_);
    Drain(err_, err_sink_);
    out_sink_.Finish();
    err_sink_.Finish();
    WaitForEnd();
    pidfd_.Reset();
    done_ = true;
  }

  // Polled, not waited for: the status stays for the final waitpid.
  bool ChildEnded() {
    if (reaped_) return true;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno != EINTR) return true;  // nothing left to wait for: waitpid says why
    }
    return info.si_pid == pid_;
  }

  // Rounded up, so that a poll never wakes just before the moment.
  static int MillisecondsUntil(TimePoint moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

  // One read; the end of the stream (or a failure) closes it.
  void ReadSome(std::optional<OpenStream>& stream, StreamSink& sink) {
    ssize_t n = ::read(stream->fd.get(), buffer_, kChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      stream.reset();
      return;
    }
    sink.Deliver(std::string_view(buffer_, static_cast<std::size_t>(n)));
  }

  void Drain(std::optional<OpenStream>& stream, StreamSink& sink) {
    while (stream) {
      ssize_t n = ::read(stream->fd.get(), buffer_, kChunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sink.Deliver(std::string_view(buffer_, static_cast<std::size_t>(n)));
    }
    stream.reset();
  }

  // One write of the input; the pipe closes after the text so the child sees
  // the end of input. A child that exits without reading ends the writing
  // (EPIPE).
  void WriteSome() {
    const std::string& text = *spec_.stdin_text;
    const std::size_t size = std::min(kChunk, text.size() - written_);
    const ssize_t n = size == 0 ? 0 : ::write(in_->fd.get(), text.data() + written_, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n > 0) written_ += static_cast<std::size_t>(n);
    if (n < 0 || written_ == text.size()) in_.reset();
  }

  void WaitForEnd() {
    if (reaped_) return;
    reaped_ = true;
    while (::waitpid(pid_, &ending_.status, 0) < 0) {
      if (errno == EINTR) continue;
      ending_.wait_error = errno;
      break;
    }
  }

  pid_t pid_;
  const ProcessSpec& spec_;
  bool own_group_;
  Fd pidfd_;
  StreamSink out_sink_, err_sink_;
  std::optional<OpenStream> in_, out_, err_;
  std::size_t written_ = 0;
  char* buffer_;
  std::optional<TimePoint> deadline_;
  std::chrono::milliseconds interval_;
  std::optional<TimePoint> output_deadline_;
  bool reaped_ = false;
  bool done_ = false;
  Ending ending_;
};

// The shortest of two poll timeouts, where -1 waits for ever.
int Sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

// Watches the children in one poll at a time until every one is done.
void WatchAll(const std::vector<ChildWatch*>& watches) {
  std::vector<pollfd> fds;
  std::vector<std::size_t> firsts(watches.size());
  while (true) {
    for (ChildWatch* watch : watches) watch->Settle();
    if (std::ranges::all_of(watches, &ChildWatch::Done)) return;
    fds.clear();
    int timeout = -1;
    for (std::size_t i = 0; i < watches.size(); ++i) {
      if (watches[i]->Done()) continue;
      firsts[i] = fds.size();
      watches[i]->AddTo(fds);
      timeout = Sooner(timeout, watches[i]->Timeout());
    }
    // A failed or timed-out poll leaves every revents at 0.
    ::poll(fds.data(), fds.size(), timeout);
    for (std::size_t i = 0; i < watches.size(); ++i) {
      if (!watches[i]->Done()) watches[i]->Serve(fds.data() + firsts[i]);
    }
  }
}

std::string LowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The exit in the words a Go-style tool uses: "exit status 2", "signal: killed".
void RecordExit(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
    if (*result.exit_code != 0) {
      Error failed = Errorf("exit status {}", *result.exit_code);
      result.status = Fail(failed.WithPayload(ProcessExit{result.exit_code, 0}));
    }
    return;
  }
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    const char* name = ::strsignal(result.signal);
    std::string text = "signal: " + LowerFirst(name ? name : std::to_string(result.signal));
    if (WCOREDUMP(status)) text += " (core dumped)";
    result.status = Fail(Error(text).WithPayload(ProcessExit{std::nullopt, result.signal}));
  }
}

}  // namespace

void IgnoreSigpipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

namespace {

// Starts the child of one spec and returns its watch; null when it could not
// start (the result then says why).
std::unique_ptr<ChildWatch> Start(const ProcessSpec& spec, ProcessResult& result, char* buffer) {
  if (spec.context && spec.context->Cancelled()) {
    result.status = Fail(ErrCancelled);
    return nullptr;
  }
  auto path = ProgramPath(spec.program);
  if (!path) {
    result.status = Fail(path.error());
    return nullptr;
  }
  if (auto dir = CheckWorkingDir(spec.working_dir); !dir) {
    result.status = dir;
    return nullptr;
  }
  auto plumbing = MakePlumbing(spec);
  if (!plumbing) {
    result.status = Fail(plumbing.error());
    return nullptr;
  }
  const bool own_group = spec.group == ProcessGroup::kOwn || !OwnsTerminalForeground();
  auto pid = Spawn(spec, *path, *plumbing, own_group);
  // The child holds its own ends now; ours must close so that EOF arrives.
  if (plumbing->in) plumbing->in->read.Reset();
  if (plumbing->out) plumbing->out->write.Reset();
  if (plumbing->err) plumbing->err->write.Reset();
  if (!pid) {
    result.status = Fail(pid.error());
    return nullptr;
  }
  auto watch = std::make_unique<ChildWatch>(*pid, spec, own_group, result, buffer);
  if (plumbing->in) watch->Input(std::move(plumbing->in->write));
  if (plumbing->out) watch->Output(std::move(plumbing->out->read));
  if (plumbing->err) watch->Errors(std::move(plumbing->err->read));
  return watch;
}

// The status of a child that ran: its exit, a cancellation or the time limit.
void Conclude(const ProcessSpec& spec, const Ending& ending, ProcessResult& result) {
  if (ending.wait_error != 0) {
    result.status = Fail(Errorf("wait: {}", SystemReason(ending.wait_error)));
  } else {
    RecordExit(ending.status, result);
  }
  if (ending.cancelled) result.status = Fail(ErrCancelled);
  if (ending.timed_out) {
    const auto limit = spec.time_limit.count();
    result.status = Fail(Errorf("tempo esgotado: {} não terminou em {}", spec.program,
                                limit % 1000 == 0 ? fmt::format("{} s", limit / 1000) : fmt::format("{} ms", limit)));
  }
}

}  // namespace

std::vector<ProcessResult> RunProcesses(std::span<const ProcessSpec> specs) {
  static std::once_flag sigpipe_once;
  std::call_once(sigpipe_once, IgnoreSigpipe);

  // Sized once: each watch writes into its result.
  std::vector<ProcessResult> results(specs.size());
  std::vector<std::unique_ptr<ChildWatch>> started(specs.size());
  std::vector<ChildWatch*> watches;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    started[i] = Start(specs[i], results[i], buffer.get());
    if (started[i]) watches.push_back(started[i].get());
  }
  WatchAll(watches);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (started[i]) Conclude(specs[i], started[i]->ending(), results[i]);
  }
  return results;
}

ProcessResult RunProcess(const ProcessSpec& spec) { return std::move(RunProcesses(std::span(&spec, 1)).front()); }

Result<int> StartDetached(const ProcessSpec& spec) {
  static std::once_flag sigpipe_once;
  std::call_once(sigpipe_once, IgnoreSigpipe);
  const std::string path = ZELVO_TRY(ProgramPath(spec.program));
  ZELVO_TRY(CheckWorkingDir(spec.working_dir));
  // Input and output go to the null device: nobody reads them once we are
  // gone. A group of its own keeps a Ctrl+C in our terminal from reaching it.
  const pid_t pid = ZELVO_TRY(Spawn(spec, path, Plumbing{}, true));
  // Reaped in the background so a long-running zelvo (the bridge) keeps no
  // zombie; a zelvo that ends first leaves the child to init. Detached on
  // purpose: the thread touches nothing but the pid, and joining it would
  // make zelvo's exit wait for a program the user keeps open.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

}  // namespace zelvo::utils
