/*
 * Decodes a stream of bytes into key presses, one per call. The first byte is awaited without
 * limit and picks the path: a control key is answered at once, ESC leads into sequence parsing,
 * and other bytes from 0x20 up are read as UTF-8. Bytes after the first are awaited for a short
 * time, so a cut-off sequence ends as Other instead of blocking.
 */
#include "ui/keys.hpp"

namespace zelvo::ui {
namespace {

// Sequences arrive in one burst; a human pressing Escape and then "[" does not.
constexpr std::chrono::milliseconds kEscapePause{40};

Key Simple(KeyKind kind) { return Key{kind, {}}; }

KeyKind ArrowFor(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': return KeyKind::Up;
    case 'B': return KeyKind::Down;
    case 'C': return KeyKind::Right;
    case 'D': return KeyKind::Left;
    default: return KeyKind::Other;
  }
}

// After ESC: CSI ("[" parameters final) or SS3 ("O" final) sequences.
Result<Key> ReadEscape(ByteSource& source) {
  // Silence here means Escape was pressed alone, which is reported as Other.
  auto introducer = ZELVO_TRY(source.NextWithin(kEscapePause));
  if (!introducer) return Simple(KeyKind::Other);
  if (*introducer == 'O') {
    auto final_byte = ZELVO_TRY(source.NextWithin(kEscapePause));
    return Simple(final_byte ? ArrowFor(*final_byte) : KeyKind::Other);
  }
  if (*introducer != '[') return Simple(KeyKind::Other);
  bool plain = true;  // no parameters: ESC [ A is an arrow, ESC [ 1 ; 5 A is Ctrl+arrow
  while (true) {
    auto byte = ZELVO_TRY(source.NextWithin(kEscapePause));
    if (!byte) return Simple(KeyKind::Other);
    // Parameter bytes lie below 0x40, so the loop consumes them until the final byte. For ESC [ 1
    // ; 5 A, the "1" clears plain and the "A" then gives Other, with nothing left over to be taken
    // as typed text.
    if (*byte >= 0x40 && *byte <= 0x7e) {
      return Simple(plain ? ArrowFor(*byte) : KeyKind::Other);
    }
    plain = false;
  }
}

// Gives the sequence length from the lead byte's high bits: 0xC3 & 0xE0 is 0xC0, so two bytes. A
// stray continuation byte such as 0x83 matches no pattern and gives 0.
int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 0;
}

Result<Key> ReadCharacter(ByteSource& source, unsigned char lead) {
  int length = Utf8Length(lead);
  if (length == 0) return Simple(KeyKind::Other);
  std::string text(1, static_cast<char>(lead));
  for (int i = 1; i < length; ++i) {
    auto byte = ZELVO_TRY(source.NextWithin(kEscapePause));
    if (!byte || (*byte & 0xc0) != 0x80) return Simple(KeyKind::Other);
    text.push_back(static_cast<char>(*byte));
  }
  return Key{KeyKind::Char, std::move(text)};
}

}  // namespace

Result<Key> ReadKey(ByteSource& source) {
  auto first = ZELVO_TRY(source.Next());
  if (!first) return Simple(KeyKind::EndOfInput);
  unsigned char byte = *first;
  switch (byte) {
    case 0x03: return Simple(KeyKind::Interrupt);
    case '\r':
    case '\n': return Simple(KeyKind::Enter);
    case 0x7f:
    case 0x08: return Simple(KeyKind::Backspace);
    case 0x15: return Simple(KeyKind::ClearLine);
    case 0x1b: return ReadEscape(source);
    case ' ': return Key{KeyKind::Space, " "};
    default: break;
  }
  // Must come after the switch, since Enter, Ctrl+C and ESC are below 0x20 too.
  if (byte < 0x20) return Simple(KeyKind::Other);
  return ReadCharacter(source, byte);
}

}  // namespace zelvo::ui
