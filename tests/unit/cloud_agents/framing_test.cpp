// The frame reader over inputs delivered in pieces of every size, so that
// each frame boundary also falls between two reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cloud_agents/framing.hpp"

namespace zelvo::cloud_agents {
namespace {

// An input delivered `chunk` bytes per read.
ReadFunc Pieces(std::string input, std::size_t chunk) {
  // The position is shared through a pointer because the returned function may be copied. Copies
  // then continue the same input instead of starting again, and the lambda can advance it without
  // being mutable.
  auto at = std::make_shared<std::size_t>(0);
  return [input = std::move(input), chunk, at](char* data, std::size_t size) -> Result<std::size_t> {
    // Limited by the piece size, the reader's buffer and what is left. Once the input is used up
    // this is 0, which the reader takes as the end.
    const std::size_t n = std::min({chunk, size, input.size() - *at});
    std::memcpy(data, input.data() + *at, n);
    *at += n;
    return n;
  };
}

// "L:<body>" or "H:<body>" per frame, then "end" or "error: <text>".
std::vector<std::string> ReadAll(const std::string& input, std::size_t chunk) {
  FrameReader reader(Pieces(input, chunk), 4096);
  std::vector<std::string> seen;
  for (;;) {
    auto frame = reader.ReadFrame();
    // Two layers are unwrapped: a failed result is an error, and a successful but empty one is the
    // end of the input. Both stop the loop, so nothing is read after an error.
    if (!frame) {
      seen.push_back("error: " + frame.error().message());
      return seen;
    }
    if (!*frame) {
      seen.push_back("end");
      return seen;
    }
    seen.push_back(((*frame)->framing == Framing::kLine ? "L:" : "H:") + (*frame)->body);
  }
}

struct FramingCase {
  const char* name;
  std::string input;
  // Includes the closing "end" or "error: ..." entry, so a row also fixes how the input finishes.
  std::vector<std::string> frames;
};

// Longer than a 4096-byte piece, so its line spans several reads. It must stay above the table,
// which uses it while being initialized.
const std::string kBig(10000, 'x');

// Input ending inside a header or before the first body byte is a quiet end, but ending after 5 of
// 50 body bytes is an error. Lengths count bytes: {"t":"ção"} has 11 characters and 13 bytes, as ç
// and ã take two each. 4194305 is 4 MiB plus one. A length too long for an integer is refused with
// the message for oversized input, not as a malformed number.
const FramingCase kCases[] = {
    {"lines", "{\"a\":1}\n{\"b\":2}\r\n", {"L:{\"a\":1}", "L:{\"b\":2}", "end"}},
    {"last line without line feed", "{\"a\":1}", {"L:{\"a\":1}", "end"}},
    {"blank lines between messages", "\n\r\n  {\"a\":1}\n\n\t[1]\n", {"L:{\"a\":1}", "L:[1]", "end"}},
    {"header", "Content-Length: 7\r\n\r\n{\"a\":1}", {"H:{\"a\":1}", "end"}},
    {"header then line", "content-length: 2\n\n{}{\"b\":2}\n", {"H:{}", "L:{\"b\":2}", "end"}},
    {"other headers ignored, last length wins",
     "X-Trace: 1\r\nContent-Length: 99\r\nContent-Type: application/json\r\nCONTENT-LENGTH:  2 \r\n\r\n{}",
     {"H:{}", "end"}},
    {"body counted in bytes", "Content-Length: 13\r\n\r\n{\"t\":\"ção\"}", {"H:{\"t\":\"ção\"}", "end"}},
    {"garbage line before a message", "lixo sem cabeçalho\n{\"a\":1}\n", {"L:{\"a\":1}", "end"}},
    {"a long line", "{\"x\":\"" + kBig + "\"}\n", {"L:{\"x\":\"" + kBig + "\"}", "end"}},
    {"empty input", "", {"end"}},
    {"end inside a header", "Content-Length: 5\r\n", {"end"}},
    {"end before the body", "Content-Length: 5\r\n\r\n", {"end"}},
    {"truncated body",
     "Content-Length: 50\r\n\r\n{\"a\":",
     {"error: frame MCP incompleto: fim da entrada após 5 de 50 bytes"}},
    {"zero length", "Content-Length: 0\r\n\r\n{}", {"error: frame MCP sem Content-Length"}},
    {"negative length", "Content-Length: -4\r\n\r\n{}", {"error: frame MCP sem Content-Length"}},
    {"no length", "X-Trace: 1\r\n\r\n{}", {"error: frame MCP sem Content-Length"}},
    {"length not a number", "Content-Length: 12a\r\n\r\n", {"error: Content-Length inválido no frame MCP: \"12a\""}},
    {"length over the limit", "Content-Length: 4194305\r\n\r\n",
     {"error: frame MCP anuncia 4194305 bytes, acima do limite de 4 MiB"}},
    {"length beyond any integer", "Content-Length: 99999999999999999999999\r\n\r\n",
     {"error: mensagem MCP maior que o limite de 4 MiB"}},
};

TEST(FrameReader, ReadsEveryFramingInPiecesOfAnySize) {
  for (const auto& test : kCases) {
    // One byte per read splits CR from LF and the two bytes of ç. Three bytes shift the cuts, and
    // the largest size delivers a whole row at once, with several frames in one read.
    for (std::size_t chunk : {1, 3, 4096, 1 << 20}) {
      EXPECT_EQ(ReadAll(test.input, chunk), test.frames) << test.name << ", " << chunk << " bytes per read";
    }
  }
}

TEST(FrameReader, ALineThatNeverEndsStopsAtTheLimit) {
  // No line feed follows, so waiting for one would buffer without bound. The error has to come
  // from the length alone.
  std::string endless = "{\"x\":\"" + std::string(kMaxMessageBytes + 10, 'a');
  EXPECT_EQ(ReadAll(endless, 1 << 16), std::vector<std::string>{"error: mensagem MCP maior que o limite de 4 MiB"});
  // Exactly at the limit is still a message.
  std::string fits = "[\"" + std::string(kMaxMessageBytes - 4, 'a') + "\"]";
  // Two brackets and two quotes plus the filler make exactly the limit, and the line feed is not
  // counted. The two entries are the message and "end".
  EXPECT_EQ(ReadAll(fits + "\n", 1 << 16).size(), 2u);
}

TEST(FrameReader, AnOverLongHeaderLineIsNamedAsSuch) {
  // A header line has its own limit of 64 KiB, far below that of a message, and its error says
  // which of the two was passed.
  const std::string line = "X-Filler: " + std::string(70 * 1024, 'a') + "\r\n";
  EXPECT_EQ(ReadAll("Content-Length: 2\r\n" + line + "\r\n{}", 4096),
            std::vector<std::string>{"error: linha de cabeçalho MCP maior que o limite de 64 KiB"});
  // A header line just within the limit is still read.
  const std::string fits = "X-Filler: " + std::string(64 * 1024 - 10, 'a') + "\r\n";
  // "X-Filler: " is 10 bytes, so the line is 65536 bytes without its CR LF, exactly the limit.
  EXPECT_EQ(ReadAll("Content-Length: 2\r\n" + fits + "\r\n{}", 4096).size(), 2u);
}

TEST(FrameReader, AReadFailureIsReturned) {
  FrameReader reader([](char*, std::size_t) -> Result<std::size_t> { return Fail("ler mensagem MCP: falhou"); });
  auto frame = reader.ReadFrame();
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().message(), "ler mensagem MCP: falhou");
}

TEST(FrameReader, WaitingAnswersAreFlushedBeforeEachRead) {
  int waits = 0;
  // Each piece of three bytes is one whole line, so a frame takes one read and the count of waits
  // can be told exactly.
  FrameReader reader(Pieces("{}\n{}\n", 3));
  // The hook runs before the reader asks for more input. A server can flush there, so a client
  // that waits for an answer before sending more does not block it.
  reader.SetBeforeWait([&]() -> Result<void> {
    ++waits;
    return {};
  });
  ASSERT_TRUE(reader.ReadFrame());
  EXPECT_EQ(waits, 1);
  ASSERT_TRUE(reader.ReadFrame());
  EXPECT_EQ(waits, 2);
}

TEST(FrameWriter, WritesEachFramingWholeOnFlush) {
  std::string out;
  int writes = 0;
  FrameWriter writer([&](std::string_view bytes) -> Result<void> {
    out += bytes;
    ++writes;
    return {};
  });
  writer.WriteFrame(Framing::kLine, "{\"a\":1}");
  writer.WriteFrame(Framing::kHeader, "{\"t\":\"ção\"}");
  // Frames are only buffered until the flush.
  EXPECT_EQ(out, "");
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(out, "{\"a\":1}\nContent-Length: 13\r\n\r\n{\"t\":\"ção\"}");
  // Two frames of different framings leave in one write, in the order they were added.
  EXPECT_EQ(writes, 1);
  // With nothing waiting a flush succeeds without calling the sink, so it costs nothing to flush
  // before a read.
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace zelvo::cloud_agents
