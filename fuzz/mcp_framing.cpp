// The MCP server's frame reader over any byte stream, both framings mixed,
// read through buffers of varying size: it ends (at the end of input or
// with an error), never returns a message over the limit, and a line frame
// never holds a line feed.
#include <algorithm>
#include <cstring>
#include <string>

#include "cloud_agents/framing.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  if (size == 0) return 0;
  // The first byte picks the buffer size, so refills land anywhere in a frame.
  const std::size_t buffer = 1 + data[0] % 64;
  std::string_view rest = zelvo::fuzz::AsText(data + 1, size - 1);
  const std::size_t total = rest.size();
  zelvo::cloud_agents::FrameReader reader(
      [&rest](char* out, std::size_t room) -> zelvo::Result<std::size_t> {
        const std::size_t n = std::min(room, rest.size());
        std::memcpy(out, rest.data(), n);
        rest.remove_prefix(n);
        return n;
      },
      buffer);
  std::size_t frames = 0;
  while (true) {
    auto frame = reader.ReadFrame();
    if (!frame || !*frame) break;
    ++frames;
    Require(frames <= total + 1, "every frame consumes input");
    const auto& body = (*frame)->body;
    Require(body.size() <= zelvo::cloud_agents::kMaxMessageBytes, "no message over the limit");
    if ((*frame)->framing == zelvo::cloud_agents::Framing::kLine) {
      Require(body.find('\n') == std::string::npos, "a line frame holds no line feed", body);
    }
  }
  return 0;
}
