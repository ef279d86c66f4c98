// The one place where zelvo starts programs. A child's standard input comes
// from a text (or the null device), its two output streams are read by two
// threads of their own, so a child that fills one pipe while we wait on the
// other can never deadlock us, and a cancelled Context kills it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::utils {

// Returned when the context was cancelled before or while the child ran.
inline const Error ErrCancelled = Sentinel("cancelled", "operação cancelada");

// Carried by the error of a child that failed: its exit status, or the
// signal that ended it.
struct ProcessExit {
  std::optional<int> code;
  int signal = 0;
};

// What to do with one output stream of the child. With nothing asked, the
// child writes to the null device. The callbacks run on the stream's reader
// thread; with both streams handled they may run at the same time.
struct OutputHandling {
  // Keep the whole stream in the result.
  bool capture = false;
  // Each piece as it arrives (progress output without line feeds included).
  std::function<void(std::string_view)> on_data;
  // Each line, without its line feed and a carriage return before it; a
  // last line without line feed counts too.
  std::function<void(std::string_view)> on_line;

  bool Wanted() const { return capture || on_data || on_line; }
};

enum class ProcessGroup {
  // While zelvo holds the foreground of a terminal, the child stays in
  // zelvo's process group: it can prompt on the terminal (sudo asks for a
  // password there) and a Ctrl+C stops both; cancelling then kills only the
  // child itself. Without a terminal the child gets a group of its own.
  kFollowTerminal,
  // The child always leads a group of its own, and cancelling kills the
  // whole group, grandchildren included.
  kOwn,
};

struct ProcessSpec {
  // A path, or a bare name looked up on the search path.
  std::string program;
  std::vector<std::string> args;
  // Empty: zelvo's current folder.
  std::string working_dir;
  // Changes to the inherited environment; nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  // The child's standard input, closed after the text (EOF); nullopt: the
  // null device.
  std::optional<std::string> stdin_text;
  OutputHandling out;
  OutputHandling err;
  // Cancelling it kills the child; null: never cancelled.
  ContextPtr context;
  ProcessGroup group = ProcessGroup::kFollowTerminal;
  // Ends the child (killed like a cancellation) when it runs longer; the
  // status then says the time ran out. Zero: no limit.
  std::chrono::milliseconds time_limit{0};
};

struct ProcessResult {
  // Success, or why not: the program could not be started, the context was
  // cancelled (ErrCancelled), the child exited with "exit status N" or was
  // ended by a signal ("signal: killed"). The last two carry ProcessExit.
  Result<void> status;
  // Set when the child ran and ended.
  std::optional<int> exit_code;
  int signal = 0;
  // The captured streams, also on failure.
  std::string stdout_text;
  std::string stderr_text;
};

// Starts the program, feeds its input, reads its output and waits for it.
ProcessResult RunProcess(const ProcessSpec& spec);

// RunProcess for several programs at once: all are started, then watched
// together by the calling thread, so they run side by side; each result sits
// at its spec's place. A program that cannot start fails alone.
std::vector<ProcessResult> RunProcesses(std::span<const ProcessSpec> specs);

// Starts the program and returns its process id without waiting for it: for
// programs that outlive the command (a desktop app). Standard input, output
// and error are the null device; stdin_text, out, err and context are not
// used. Failing to start it is an error.
Result<int> StartDetached(const ProcessSpec& spec);

// Writing into a pipe whose reader is gone must give an error, not end
// zelvo. Called once from main (RunProcess also makes sure of it before the
// first child); repeated calls are harmless.
void IgnoreSigpipe();

}  // namespace zelvo::utils
