// How MCP messages are cut out of the input and put on the output. Two
// framings are spoken, chosen per message by its first non-blank byte: a
// "{" or "[" starts one JSON message on one line (what the published MCP
// clients send), anything else a header block with Content-Length followed
// by exactly that many bytes. Each answer goes out in its request's framing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud_agents/stream.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud_agents {

enum class Framing { kLine, kHeader };

struct Frame {
  Framing framing = Framing::kLine;
  std::string body;
};

// The largest message accepted, body or line; a bigger one ends the server
// with an error instead of being held in memory.
inline constexpr std::size_t kMaxMessageBytes = 4u << 20;

class FrameReader {
 public:
  explicit FrameReader(ReadFunc read, std::size_t buffer_size = 64 * 1024);

  // Called before every read that may block, so answers waiting in an
  // output buffer reach the client before the server waits for it.
  void SetBeforeWait(std::function<Result<void>()> hook) { before_wait_ = std::move(hook); }

  // The next message; nullopt when the input ends between messages (or
  // before the first body byte of a header frame). A missing or zero length,
  // a length that is not a number, a message over the limit and a body cut
  // short are errors.
  Result<std::optional<Frame>> ReadFrame();

 private:
  // Makes at least one more byte available; false at the end of input.
  Result<bool> Fill();
  // Skips white space between messages; false at the end of input.
  Result<bool> SkipBlanks();
  // The next line without its line feed; nullopt at the end of input with
  // nothing read. A last line without a line feed is returned as it is. A
  // line longer than `max_length` fails with `too_long()` as soon as it is
  // known to be.
  Result<std::optional<std::string>> ReadLine(std::size_t max_length, Error (*too_long)());
  Result<std::optional<Frame>> ReadHeaderFrame(bool& garbage);
  Result<std::optional<std::string>> ReadBody(std::size_t length);

  ReadFunc read_;
  std::function<Result<void>()> before_wait_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last buffered byte
  bool ended_ = false;
};

// Answers collected until Flush, so that pipelined requests are answered
// with few writes. Whole frames only: a frame is never split by a flush.
class FrameWriter {
 public:
  explicit FrameWriter(WriteFunc write) : write_(std::move(write)) {}

  // Line framing: the JSON and one line feed. Header framing:
  // "Content-Length: <bytes>\r\n\r\n" and the JSON, nothing after it.
  void WriteFrame(Framing framing, std::string_view json);
  Result<void> Flush();
  std::size_t Pending() const { return pending_.size(); }

 private:
  WriteFunc write_;
  std::string pending_;
};

}  // namespace zelvo::cloud_agents
