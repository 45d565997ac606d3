// The key parser: the bytes a terminal sends for its keys, turned into what the PC key queue
// holds. Pure: bytes and the time they came in, PC key bytes and break out; no I/O, no
// terminal library. It knows the terminal's own key strings (handed over as data, from
// terminfo) and what terminals send whatever their type says: xterm's normal and
// application cursor keys, the VT220 and rxvt editing keys, the Linux console's F1-F5,
// the keypad in application mode, modifier parameters (ESC [ 1;5A) and the progressive
// keyboard protocol's ESC [ ... u. ESC and a printable byte is Alt and that key. Every
// other escape sequence (CSI, SS3, OSC, DCS, mouse reports) is swallowed whole: nothing of
// it ever reaches the queue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/key_decoder.h"
#include "platform/pc/utf8.h"

namespace platform {

// One of the terminal's key strings (terminfo's kcuu1, kf1, ...) and the key it stands for.
struct TerminalKeyString {
  std::string bytes;
  HostKey key;
};

// What the parser made of the bytes so far, in order of arrival.
struct ParsedInput {
  std::vector<std::uint8_t> keys;  // bytes for the PC key queue
  bool is_break = false;           // Ctrl-\ (Ctrl-Break) was among them
  bool protocol_reply = false;     // the terminal answered the keyboard protocol query
  bool attributes_reply = false;   // the terminal answered the device attributes query
};

class KeyParser {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as Esc; a
  // sequence cut short is dropped after the same wait.
  static constexpr int ESC_WAIT_MS = 25;

  // key_strings: the terminal's own, tried before the built-in sequences. utf8: typed
  // bytes are UTF-8; otherwise a byte above 127 is no key.
  explicit KeyParser(std::vector<TerminalKeyString> key_strings = {}, bool utf8 = true);

  // Bytes read at now_ms (any clock in milliseconds, never going back).
  void feed(std::string_view bytes, std::int64_t now_ms, ParsedInput& out);
  // No byte came until now_ms: a sequence begun more than ESC_WAIT_MS ago ends as it is.
  void tick(std::int64_t now_ms, ParsedInput& out);
  // How long the reader may sleep before tick() has something to do; -1 for no limit.
  int wait_ms(std::int64_t now_ms) const;
  // True while bytes of a sequence or a character wait for more.
  bool pending() const;

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Mouse, String, AltChar };

  void byte(std::uint8_t b, ParsedInput& out);
  void ground(std::uint8_t b, ParsedInput& out);
  void escape(std::uint8_t b, ParsedInput& out);
  void sequence(std::uint8_t b, ParsedInput& out);
  void string_byte(std::uint8_t b, ParsedInput& out);
  void finish_sequence(ParsedInput& out);
  void expire(ParsedInput& out);
  void abort_sequence(std::uint8_t b, ParsedInput& out);
  void start_escape();

  std::vector<TerminalKeyString> key_strings_;
  bool utf8_;
  Utf8Decoder typed_;
  State state_ = State::Ground;
  std::string seq_;            // the sequence so far, from its ESC
  bool seq_overflow_ = false;  // too long to be a key: swallowed whatever it ends with
  bool alt_prefix_ = false;    // an ESC came before this sequence's ESC
  int mouse_left_ = 0;         // bytes of an X10 mouse report still to come
  bool string_esc_ = false;    // an ESC inside a string: the terminator's first byte
  bool string_content_ = false;
  std::int64_t last_byte_ms_ = 0;
};

}  // namespace platform
