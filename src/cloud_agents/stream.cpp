/*
 * Wraps file descriptors as the read and write functions of the server. The reader waits in short
 * slices so that it can notice a cancellation, and the writer repeats until every byte is out.
 */
#include "cloud_agents/stream.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "utils/files.hpp"

namespace zelvo::cloud_agents {

namespace {

// How often a wait for input looks at the cancellation.
constexpr int kWaitSliceMs = 100;

}  // namespace

// The returned function keeps a reference to the context, which must outlive it.
ReadFunc DescriptorReader(int fd, const Context& ctx) {
  return [fd, &ctx](char* data, std::size_t size) -> Result<std::size_t> {
    for (;;) {
      if (ctx.Cancelled()) return Fail("servidor MCP interrompido");
      pollfd wait{.fd = fd, .events = POLLIN, .revents = 0};
      const int ready = ::poll(&wait, 1, kWaitSliceMs);
      // A timeout or an interrupted wait goes back to the cancellation check. Other poll failures
      // fall through to read, which reports the reason.
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      const ssize_t got = ::read(fd, data, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return Fail(Errorf("ler mensagem MCP: {}", utils::SystemReason(errno)));
    }
  };
}

WriteFunc DescriptorWriter(int fd) {
  return [fd](std::string_view bytes) -> Result<void> {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return Fail(Errorf("escrever resposta MCP: {}", utils::SystemReason(errno)));
      }
      // A write may take only part of the bytes, so the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
  };
}

}  // namespace zelvo::cloud_agents
