// Fuzz target: the key parser under any bytes a terminal could send. The keys do not depend
// on how the bytes were cut into reads: the whole input at once, byte by byte, byte by
// byte a millisecond apart (within the Esc wait), and cut in two at every point all give
// the same keys. A swallowed sequence (mouse report, unknown CSI, OSC, DCS) put in where
// the parser is idle gives nothing at all: the keys are those of the bytes before it and
// of the bytes after it. The answer to the start-up queries, put in at such a point and cut
// at every byte after its first two (a slow link) while it is awaited, gives no key either. Every extended key
// is whole (a 0 is never the last byte).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/key_parser.h"

namespace {

using platform::KeyParser;
using platform::ParsedInput;

constexpr std::int64_t LATER_MS = 1000000;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "key parser fuzz: %s\n", what);
  std::abort();
}

// A terminal's own strings of the usual shapes and of shapes the built-in rules read
// otherwise (Alt and a key, then Enter), so that they are looked up as well.
KeyParser make_parser() {
  return KeyParser({{"\x1b[1~", platform::HostKey::Home},
                    {"\x1bOA", platform::HostKey::Up},
                    {"\x1b[[B", platform::HostKey::F2},
                    {"\x1b" "b", platform::HostKey::Left},
                    {"\x1bp\r", platform::HostKey::F1},
                    {"\x1b?a", platform::HostKey::F6, {true, false, false}}});
}

bool same(const ParsedInput& a, const ParsedInput& b) {
  return a.keys == b.keys && a.is_break == b.is_break && a.protocol_reply == b.protocol_reply &&
         a.attributes_reply == b.attributes_reply;
}

// The bytes fed in the given pieces, all at the same time, and then the wait let run out.
ParsedInput in_pieces(std::string_view bytes, std::size_t cut) {
  KeyParser parser = make_parser();
  ParsedInput out;
  parser.feed(bytes.substr(0, cut), 0, out);
  parser.feed(bytes.substr(cut), 0, out);
  parser.tick(LATER_MS, out);
  if (parser.pending() && parser.wait_ms(LATER_MS) >= 0) fail("a sequence is still open");
  return out;
}

ParsedInput byte_by_byte(std::string_view bytes, std::int64_t gap_ms) {
  KeyParser parser = make_parser();
  ParsedInput out;
  std::int64_t now = 0;
  for (char c : bytes) {
    parser.feed(std::string_view(&c, 1), now, out);
    now += gap_ms;
  }
  parser.tick(now + LATER_MS, out);
  return out;
}

const std::string_view SWALLOWED[] = {
    "\x1b[M !!", "\x1b[<0;10;20M", "\x1b[99;88;77z", "\x1b]2;a title\x07",
    "\x1bP1$r0m\x1b\\", "\x1b[?1049h", "\x1bO5z", "\x1b[25~",
};

constexpr std::string_view ANSWER = "\x1b[?1u\x1b[?62;22c";
// Below the answer's Esc wait, and all of the answer within the time it is awaited.
constexpr std::int64_t ANSWER_BYTE_GAP_MS = KeyParser::ANSWER_GIVE_UP_MS / (2 * ANSWER.size());

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParsedInput whole = in_pieces(bytes, size);

  for (std::size_t i = 0; i < whole.keys.size(); ++i) {
    if (whole.keys[i] == 0 && ++i == whole.keys.size()) fail("an extended key without its code");
  }
  if (!same(byte_by_byte(bytes, 0), whole)) fail("byte by byte gives other keys");
  if (!same(byte_by_byte(bytes, 1), whole)) fail("bytes a millisecond apart give other keys");
  if (size <= 128) {
    for (std::size_t cut = 0; cut < size; ++cut)
      if (!same(in_pieces(bytes, cut), whole)) fail("a cut gives other keys");
  }

  // A swallowed sequence at the first point from an offset on where the parser is idle.
  if (size == 0) return 0;
  const std::string_view inserted = SWALLOWED[data[0] % std::size(SWALLOWED)];
  const std::size_t offset = data[size - 1] % (size + 1);
  KeyParser parser = make_parser();
  ParsedInput before;
  std::size_t at = 0;
  while (at < size && (at < offset || parser.pending() || parser.in_paste()))
    parser.feed(bytes.substr(at++, 1), 0, before);
  if (parser.pending() || parser.in_paste()) return 0;
  const std::string_view head = bytes.substr(0, at);
  const std::string_view tail = bytes.substr(at);
  ParsedInput expected = in_pieces(head, head.size());
  const ParsedInput after = in_pieces(tail, tail.size());
  expected.keys.insert(expected.keys.end(), after.keys.begin(), after.keys.end());
  expected.is_break = expected.is_break || after.is_break;
  expected.protocol_reply = expected.protocol_reply || after.protocol_reply;
  expected.attributes_reply = expected.attributes_reply || after.attributes_reply;
  const std::string joined = std::string(head) + std::string(inserted) + std::string(tail);
  if (!same(in_pieces(joined, joined.size()), expected)) fail("a swallowed sequence left keys");

  // The queries' answer there, a byte at a time after its first two, while it is awaited.
  // (An ESC alone before anything was answered is a typed Esc after the short wait.)
  if (before.attributes_reply) return 0;
  KeyParser awaiting = make_parser();
  awaiting.expect_answers(0);
  ParsedInput split;
  awaiting.feed(head, 0, split);
  std::int64_t now = ANSWER_BYTE_GAP_MS;
  awaiting.tick(now, split);
  awaiting.feed(ANSWER.substr(0, 2), now, split);
  for (char c : ANSWER.substr(2)) {
    now += ANSWER_BYTE_GAP_MS;
    awaiting.tick(now, split);
    awaiting.feed(std::string_view(&c, 1), now, split);
  }
  awaiting.feed(tail, now + ANSWER_BYTE_GAP_MS, split);
  awaiting.tick(now + LATER_MS, split);
  expected.protocol_reply = expected.attributes_reply = true;
  if (!same(split, expected)) fail("an answer cut at every byte gave keys");
  return 0;
}
