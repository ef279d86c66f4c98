/*
 * Cuts a byte stream into MCP messages and queues outgoing ones until a flush. ReadFrame skips
 * white space, looks at the next byte without consuming it and hands over to the line or the
 * header path; both draw on one buffer, whose unread bytes lie between start_ and end_. Fill is
 * the one place that reads input, and it may move or reallocate that buffer, so no pointer into it
 * may be kept across a call. On the output side, frames gather in pending_ and leave together.
 */
#include "cloud_agents/framing.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "utils/quote.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_agents {
namespace {

// Longest header line: far more than any real header needs.
constexpr std::size_t kMaxHeaderLine = 64 * 1024;

const char* const kNoLength = "frame MCP sem Content-Length";

Error TooLarge() {
  return Errorf("mensagem MCP maior que o limite de {} MiB", kMaxMessageBytes >> 20);
}

Error HeaderLineTooLong() {
  return Errorf("linha de cabeçalho MCP maior que o limite de {} KiB", kMaxHeaderLine >> 10);
}

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A header field name: the token characters of HTTP.
bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can hold for bytes above 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A decimal integer with an optional sign, as the whole text.
Result<long long> ParseLength(std::string_view value) {
  std::string_view digits = value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  long long length = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // Trailing text is checked before the range, so "12abc" is an invalid length while a well-formed
  // number too big for long long is reported as a message over the limit. A minus sign passes
  // here: "-5" gives -5, which the caller refuses.
  if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return Fail(Errorf("Content-Length inválido no frame MCP: {}", utils::QuoteEscaped(value)));
  }
  if (error == std::errc::result_out_of_range) return Fail(TooLarge());
  return length;
}

}  // namespace

// The minimum of 4096 also keeps the size above zero, which Fill needs: doubling zero would never
// make room, and a read of zero bytes would look like the end of input.
FrameReader::FrameReader(ReadFunc read, std::size_t buffer_size)
    : read_(std::move(read)), buffer_(std::max<std::size_t>(buffer_size, 4096)) {}

Result<bool> FrameReader::Fill() {
  if (ended_) return false;
  // With nothing unread, both offsets go back to the front, so the whole buffer is free again
  // without copying.
  if (start_ == end_) start_ = end_ = 0;
  // Room is made only when the tail is full: unread bytes slide to the front if something before
  // them was consumed, otherwise the buffer doubles, for example from 64 KiB to 128 KiB. Either
  // way the distance from start_ to each unread byte stays the same, which ReadLine relies on.
  if (end_ == buffer_.size()) {
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    } else {
      buffer_.resize(buffer_.size() * 2);
    }
  }
  if (before_wait_) ZELVO_TRY(before_wait_());
  const std::size_t got = ZELVO_TRY(read_(buffer_.data() + end_, buffer_.size() - end_));
  if (got == 0) {
    // The end is remembered, so later calls return false without running the hook or reading
    // again.
    ended_ = true;
    return false;
  }
  end_ += got;
  return true;
}

Result<bool> FrameReader::SkipBlanks() {
  for (;;) {
    while (start_ < end_ && IsSpaceByte(buffer_[start_])) ++start_;
    if (start_ < end_) return true;
    if (!ZELVO_TRY(Fill())) return false;
  }
}

Result<std::optional<std::string>> FrameReader::ReadLine(std::size_t max_length, Error (*too_long)()) {
  // Counted from start_ rather than kept as a pointer, so it stays right after Fill moves the
  // bytes, and a long line arriving in pieces is not searched again from its beginning.
  std::size_t searched = 0;  // bytes after start_ known to hold no line feed
  for (;;) {
    const char* from = buffer_.data() + start_ + searched;
    const void* feed = std::memchr(from, '\n', end_ - start_ - searched);
    if (feed != nullptr) {
      const std::size_t length = static_cast<const char*>(feed) - (buffer_.data() + start_);
      if (length > max_length) return Fail(too_long());
      std::string line(buffer_.data() + start_, length);
      start_ += length + 1;
      return line;
    }
    searched = end_ - start_;
    // Checked before asking for more input, so a line that never ends stops the reader soon after
    // the limit instead of growing the buffer without bound.
    if (searched > max_length) return Fail(too_long());
    // Fill may move the buffered bytes, but not past start_.
    if (!ZELVO_TRY(Fill())) {
      if (start_ == end_) return std::nullopt;
      std::string line(buffer_.data() + start_, end_ - start_);
      start_ = end_;
      return line;
    }
  }
}

Result<std::optional<std::string>> FrameReader::ReadBody(std::size_t length) {
  std::string body;
  body.reserve(length);
  // Buffered bytes are drained before Fill is called, so a large body passes through without
  // enlarging the buffer. With 100 bytes buffered and a length of 60, 60 are taken and the other
  // 40 remain for the next frame.
  while (body.size() < length) {
    if (start_ == end_ && !ZELVO_TRY(Fill())) {
      if (body.empty()) return std::nullopt;
      return Fail(Errorf("frame MCP incompleto: fim da entrada após {} de {} bytes", body.size(), length));
    }
    const std::size_t take = std::min(length - body.size(), end_ - start_);
    body.append(buffer_.data() + start_, take);
    start_ += take;
  }
  return body;
}

// A header block: lines up to an empty one. Lines that are not headers are
// ignored, except before the first header, where they are garbage between
// messages: `garbage` is set and the framing is chosen again after them.
Result<std::optional<Frame>> FrameReader::ReadHeaderFrame(bool& garbage) {
  bool seen_header = false;
  std::optional<long long> length;
  for (;;) {
    // The carriage return before the line feed is not counted.
    auto read = ZELVO_TRY(ReadLine(kMaxHeaderLine + 1, HeaderLineTooLong));
    if (!read) return std::nullopt;
    std::string_view line = *read;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // The empty line ends the header block. It cannot be the first line read, because ReadFrame
    // has already skipped leading white space.
    if (line.empty()) break;

    const auto colon = line.find(':');
    const std::string_view name = utils::TrimSpace(line.substr(0, colon));
    if (colon == std::string_view::npos || !IsHeaderName(name)) {
      if (seen_header) continue;
      // The offending line is already consumed, so the caller's next round starts after it and the
      // loop moves forward.
      garbage = true;
      return std::nullopt;
    }
    seen_header = true;
    if (EqualsIgnoringCase(name, "Content-Length")) {
      // When the header is repeated, the last value counts.
      length = ZELVO_TRY(ParseLength(utils::TrimSpace(line.substr(colon + 1))));
    }
  }
  // Zero and negative lengths get the same error as a missing one. This must come before the cast
  // below, where a negative number would turn into a huge unsigned one.
  if (!length || *length <= 0) return Fail(kNoLength);
  // The limit is enforced before ReadBody, which reserves the announced length up front.
  if (static_cast<unsigned long long>(*length) > kMaxMessageBytes) {
    return Fail(Errorf("frame MCP anuncia {} bytes, acima do limite de {} MiB", *length, kMaxMessageBytes >> 20));
  }
  auto body = ZELVO_TRY(ReadBody(static_cast<std::size_t>(*length)));
  if (!body) return std::nullopt;
  return Frame{Framing::kHeader, std::move(*body)};
}

Result<std::optional<Frame>> FrameReader::ReadFrame() {
  for (;;) {
    if (!ZELVO_TRY(SkipBlanks())) return std::nullopt;
    const char first = buffer_[start_];
    if (first == '{' || first == '[') {
      auto line = ZELVO_TRY(ReadLine(kMaxMessageBytes, TooLarge));
      if (!line) return std::nullopt;
      while (!line->empty() && line->back() == '\r') line->pop_back();
      return Frame{Framing::kLine, std::move(*line)};
    }
    bool garbage = false;
    auto frame = ZELVO_TRY(ReadHeaderFrame(garbage));
    // Without garbage, an empty result means the input ended, so it is passed on rather than tried
    // again.
    if (!garbage) return frame;
  }
}

void FrameWriter::WriteFrame(Framing framing, std::string_view json) {
  if (framing == Framing::kHeader) {
    fmt::format_to(std::back_inserter(pending_), "Content-Length: {}\r\n\r\n", json.size());
    pending_.append(json);
  } else {
    pending_.append(json);
    pending_.push_back('\n');
  }
}

Result<void> FrameWriter::Flush() {
  if (pending_.empty()) return {};
  auto written = write_(pending_);
  // Cleared whether or not the write succeeded, so a later Flush does not send these frames again;
  // the caller learns of a failure from the returned result.
  pending_.clear();
  return written;
}

}  // namespace zelvo::cloud_agents
