// The key parser: terminal bytes to PC key bytes. In front, an ESC from the idle state is
// held while the bytes after it can still become one of the terminal's own key strings,
// which win over every built-in rule. Behind it, a small state machine over ECMA-48's
// shapes (ESC, CSI, SS3, the string sequences) with X10 mouse reports and the Linux
// console's ESC [ [ as extras, whose complete sequences are the keys that terminals send
// whatever their type. A bracketed paste is a state of its own.
#include "platform/linux/key_parser.h"

#include <algorithm>
#include <utility>

#include "platform/pc/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t DEL = 0x7F;
// A key's sequence is short; anything longer is swallowed without being kept.
constexpr std::size_t SEQUENCE_MAX = 64;
// Parameters are clamped here: no key needs more, and the sums cannot overflow.
constexpr int PARAMETER_MAX = 1 << 20;

using Mods = KeyMods;

// Shift 1, Alt 2, Ctrl 4; the lock keys and the rest (Super, Hyper, Meta) have no PC form.
Mods mods_of(int parameter) {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return Mods{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

void push_extended(std::uint8_t scan, ParsedInput& out) {
  out.keys.push_back(0);
  out.keys.push_back(scan);
}

void push_decoded(const DecodedKey& d, ParsedInput& out) {
  if (d.is_break) out.is_break = true;
  out.keys.insert(out.keys.end(), d.bytes.begin(), d.bytes.end());
}

// A named key with its modifiers, as the PC delivers it.
void push_host_key(HostKey key, Mods mods, ParsedInput& out) {
  push_decoded(decode_host_key(key, mods), out);
}

void push_alt_key(std::uint8_t ch, ParsedInput& out) { push_decoded(decode_alt_char(ch), out); }

// A typed character that came as more than one byte: its code page 437 byte, unless that
// byte is a control code (a pasted arrow is not Esc, a pasted heart not Ctrl-C).
void push_typed_char(char32_t ch, ParsedInput& out) {
  const std::optional<std::uint8_t> byte = unicode_to_cp437(ch);
  if (!byte || *byte < 0x20 || *byte == DEL) return;
  out.keys.push_back(*byte);
}

// A keypad key in application mode: the character a PC keypad gives with Num Lock on.
void push_keypad_key(char ch, Mods mods, ParsedInput& out) {
  if (ch == '\r') return push_host_key(HostKey::Enter, mods, out);
  if (mods.alt || mods.ctrl) return;
  out.keys.push_back(static_cast<std::uint8_t>(ch));
}

// A key of the progressive keyboard protocol (ESC [ code ; mods u), also xterm's
// ESC [ 27 ; mods ; code ~: a character key with its modifiers, or a functional key.
void push_protocol_key(int code, Mods mods, ParsedInput& out) {
  switch (code) {
    case 27: return push_host_key(HostKey::Esc, mods, out);
    case 13: return push_host_key(HostKey::Enter, mods, out);
    case 9: return push_host_key(HostKey::Tab, mods, out);
    case 8:
    case 127: return push_host_key(HostKey::Backspace, mods, out);
    default: break;
  }
  // The keypad's own keys (KP_0 is 57399).
  static constexpr char KEYPAD_CHARS[] = "0123456789./*-+\r=,";
  if (code >= 57399 && code < 57399 + 18) {
    return push_keypad_key(KEYPAD_CHARS[code - 57399], mods, out);
  }
  static constexpr HostKey KEYPAD_KEYS[] = {HostKey::Left, HostKey::Right, HostKey::Up,
                                            HostKey::Down, HostKey::PgUp,  HostKey::PgDn,
                                            HostKey::Home, HostKey::End,   HostKey::Insert,
                                            HostKey::Delete};
  // KP_LEFT (57417) to KP_DELETE (57426); KP_BEGIN, the keypad's 5 without Num Lock, has
  // no PC code.
  if (code >= 57417 && code < 57417 + 10) return push_host_key(KEYPAD_KEYS[code - 57417], mods, out);
  if (code >= 0x20 && code < DEL) {
    const auto ch = static_cast<std::uint8_t>(code);
    if (mods.alt) return push_alt_key(ch, out);
    if (mods.ctrl) {
      // The PC's control codes: Ctrl and a letter or one of @ [ \ ] ^ _; Ctrl-2 is its
      // extended 3 and Ctrl-6 is 30, Ctrl-- 31; Ctrl-Space a space.
      if (ch == ' ') return out.keys.push_back(' ');
      if (ch == '2' || ch == '@') return push_decoded(decode_typed_char(0), out);
      if (ch == '6') return out.keys.push_back(30);
      if (ch == '-') return out.keys.push_back(31);
      const std::uint8_t upper = ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 32) : ch;
      if (upper >= '@' && upper <= '_') push_decoded(decode_typed_char(upper - '@'), out);
      return;
    }
    if (mods.shift && ch >= 'a' && ch <= 'z') return out.keys.push_back(static_cast<std::uint8_t>(ch - 32));
    return out.keys.push_back(ch);
  }
  if (code >= 0xA0 && code < 0xE000 && !mods.alt && !mods.ctrl) push_typed_char(static_cast<char32_t>(code), out);
}

// The parameters of a CSI or SS3 sequence: the numbers between ';' (the first part of
// each, before any ':'), and the second part of the second one (the protocol's event).
struct Parameters {
  std::vector<int> values;
  int event = 1;
  int at(std::size_t i, int fallback = 0) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};

Parameters parse_parameters(std::string_view text) {
  Parameters p;
  int value = -1;
  int part = 0;
  int event = -1;
  auto end_parameter = [&] {
    if (p.values.size() == 1 && event >= 0) p.event = event;
    p.values.push_back(value);
    value = -1;
    part = 0;
    event = -1;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (part == 0) {
        value = std::min(PARAMETER_MAX, (value < 0 ? 0 : value) * 10 + (c - '0'));
      } else if (part == 1) {
        event = std::min(PARAMETER_MAX, (event < 0 ? 0 : event) * 10 + (c - '0'));
      }
    } else if (c == ':') {
      ++part;
    } else if (c == ';') {
      end_parameter();
    }
  }
  end_parameter();
  return p;
}

// The key of ESC [ n ~ (VT220, xterm, rxvt, the Linux console); Unknown where none.
HostKey tilde_key(int n) {
  switch (n) {
    case 1: case 7: return HostKey::Home;
    case 2: return HostKey::Insert;
    case 3: return HostKey::Delete;
    case 4: case 8: return HostKey::End;
    case 5: return HostKey::PgUp;
    case 6: return HostKey::PgDn;
    case 11: return HostKey::F1;
    case 12: return HostKey::F2;
    case 13: return HostKey::F3;
    case 14: return HostKey::F4;
    case 15: return HostKey::F5;
    case 17: return HostKey::F6;
    case 18: return HostKey::F7;
    case 19: return HostKey::F8;
    case 20: return HostKey::F9;
    case 21: return HostKey::F10;
    case 23: return HostKey::F11;
    case 24: return HostKey::F12;
    default: return HostKey::Unknown;
  }
}

// The key of a final letter that CSI and SS3 share (ESC [ A, ESC O A, ESC [ 1;5P, ...).
HostKey letter_key(char final) {
  switch (final) {
    case 'A': return HostKey::Up;
    case 'B': return HostKey::Down;
    case 'C': return HostKey::Right;
    case 'D': return HostKey::Left;
    case 'H': return HostKey::Home;
    case 'F': return HostKey::End;
    case 'P': return HostKey::F1;
    case 'Q': return HostKey::F2;
    case 'R': return HostKey::F3;
    case 'S': return HostKey::F4;
    case 'Z': return HostKey::BackTab;
    default: return HostKey::Unknown;
  }
}

// rxvt's Shift arrows (ESC [ a) and Ctrl arrows (ESC O a).
HostKey rxvt_arrow(char final) {
  switch (final) {
    case 'a': return HostKey::Up;
    case 'b': return HostKey::Down;
    case 'c': return HostKey::Right;
    case 'd': return HostKey::Left;
    default: return HostKey::Unknown;
  }
}

// A mode report (DECRPM, the answer to DECRQM): body is what follows ESC [ ?, up to the
// final y, as "1007;2$".
void decode_mode_report(std::string_view body, ParsedInput& out) {
  if (body.empty() || body.back() != '$') return;
  body.remove_suffix(1);
  for (char c : body)
    if (!(c >= '0' && c <= '9') && c != ';') return;
  const Parameters p = parse_parameters(body);
  if (p.values.size() != 2 || p.at(0, -1) < 0 || p.at(1, -1) < 0) return;
  out.mode_reports.push_back({p.at(0), p.at(1)});
}

// One colour channel of an X11 "rgb:" colour (1 to 4 hex digits) as 0 to 1; below
// zero when it is not one.
double colour_channel(std::string_view hex) {
  if (hex.empty() || hex.size() > 4) return -1;
  unsigned value = 0;
  for (char c : hex) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return -1;
  }
  return value / static_cast<double>((1u << (4 * hex.size())) - 1);
}

// The answer to the background colour query: text is what follows ESC ], as
// "11;rgb:ffff/ffff/ffff" (rgba: with a fourth channel too). A background whose luminance is
// at least half is light.
void decode_background_reply(std::string_view text, ParsedInput& out) {
  if (text.substr(0, 3) != "11;") return;
  text.remove_prefix(3);
  if (text.substr(0, 4) == "rgb:") {
    text.remove_prefix(4);
  } else if (text.substr(0, 5) == "rgba:") {
    text.remove_prefix(5);
  } else {
    return;
  }
  double channel[3];
  for (double& c : channel) {
    const std::size_t slash = text.find('/');
    c = colour_channel(text.substr(0, slash));
    if (c < 0) return;
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  }
  const double luminance = 0.299 * channel[0] + 0.587 * channel[1] + 0.114 * channel[2];
  out.background_light = luminance >= 0.5 ? 1 : 0;
}

// A complete CSI sequence (text: what follows ESC [, the final byte last).
void decode_csi(std::string_view text, ParsedInput& out) {
  const char final = text.back();
  std::string_view body = text.substr(0, text.size() - 1);
  char marker = 0;
  if (!body.empty() && body.front() >= '<' && body.front() <= '?') {
    marker = body.front();
    body.remove_prefix(1);
  }
  if (marker == '?') {
    // Answers to our queries; nothing else with '?' is a key.
    if (final == 'u') out.protocol_reply = true;
    if (final == 'c') out.attributes_reply = true;
    if (final == 'y') decode_mode_report(body, out);
    return;
  }
  if (marker != 0) return;  // SGR mouse reports (ESC [ <), other private sequences
  for (char c : body)
    if (c >= 0x20 && c <= 0x2F) return;  // an intermediate byte: no key of ours
  const Parameters p = parse_parameters(body);
  const Mods mods = mods_of(p.at(1));
  switch (final) {
    case '~':
      if (p.at(0) == 27 && p.values.size() >= 3) {
        if (p.event != 3) push_protocol_key(p.at(2), mods, out);
        return;
      }
      if (HostKey k = tilde_key(p.at(0)); k != HostKey::Unknown) push_host_key(k, mods, out);
      return;
    // rxvt's modified editing and function keys: $ Shift, ^ Ctrl, @ Ctrl and Shift.
    case '$':
    case '^':
    case '@':
      if (p.values.size() != 1) return;
      if (HostKey k = tilde_key(p.at(0)); k != HostKey::Unknown) {
        push_host_key(k, Mods{final != '^', false, final != '$'}, out);
      }
      return;
    case 'u':
      if (p.event != 3) push_protocol_key(p.at(0), mods, out);
      return;
    case 'a': case 'b': case 'c': case 'd':
      if (p.values.size() == 1 && p.at(0, -1) < 0) push_host_key(rxvt_arrow(final), Mods{true}, out);
      return;
    default:
      if (HostKey k = letter_key(final); k != HostKey::Unknown) {
        // ESC [ 1;5A; a lone number before the letter is no key of any terminal.
        if (p.values.size() == 1 && p.at(0, -1) >= 0 && p.at(0) != 1) return;
        push_host_key(k, mods, out);
      }
      return;
  }
}

// A complete SS3 sequence (text: what follows ESC O): cursor and function keys, the keypad
// in application mode; a digit before the final byte is a modifier (ESC O 2 P, Shift-F1).
void decode_ss3(std::string_view text, ParsedInput& out) {
  const char final = text.back();
  const std::string_view body = text.substr(0, text.size() - 1);
  for (char c : body)
    if (!(c >= '0' && c <= '9') && c != ';') return;
  const Parameters p = parse_parameters(body);
  const Mods mods = mods_of(p.values.empty() ? 0 : p.values.back());
  if (final >= 'p' && final <= 'y') return push_keypad_key(static_cast<char>('0' + (final - 'p')), mods, out);
  switch (final) {
    case 'M': return push_keypad_key('\r', mods, out);
    case 'j': return push_keypad_key('*', mods, out);
    // The PC keypad has no comma: the key in its place is +.
    case 'k': case 'l': return push_keypad_key('+', mods, out);
    case 'm': return push_keypad_key('-', mods, out);
    case 'n': return push_keypad_key('.', mods, out);
    case 'o': return push_keypad_key('/', mods, out);
    case 'X': return push_keypad_key('=', mods, out);
    case 'a': case 'b': case 'c': case 'd':
      return push_host_key(rxvt_arrow(final), Mods{false, false, true}, out);
    default:
      if (HostKey k = letter_key(final); k != HostKey::Unknown && k != HostKey::BackTab) {
        push_host_key(k, mods, out);
      }
      return;
  }
}

}  // namespace

KeyParser::KeyParser(std::vector<TerminalKeyString> key_strings, bool utf8)
    : key_strings_(std::move(key_strings)), typed_(utf8) {
  // Only escape sequences: single bytes (kbs as ^H or DEL) and strings of control
  // characters (adm20's F1 as Ctrl-A) are typed characters already. A string that is also
  // a keypad key's application form (vt100's kf6 ESC O u) is the terminal's key: the
  // description knows which key sends it.
  std::erase_if(key_strings_, [](const TerminalKeyString& k) {
    return k.bytes.size() < 2 || static_cast<std::uint8_t>(k.bytes[0]) != ESC ||
           k.bytes.size() > SEQUENCE_MAX;
  });
  csi_m_is_key_ = std::any_of(key_strings_.begin(), key_strings_.end(),
                              [](const TerminalKeyString& k) { return k.bytes == "\x1b[M"; });
}

void KeyParser::expect_answers(std::int64_t now_ms) {
  answers_outstanding_ = true;
  answers_begun_ = false;
  answers_until_ms_ = now_ms + ANSWER_GIVE_UP_MS;
}

bool KeyParser::pending() const {
  return state_ != State::Ground || !held_.empty() || typed_.incomplete();
}

// Can the open sequence still become an answer to a query (ESC [ ?, an OSC string)?
bool KeyParser::answer_open() const {
  const auto answer_prefix = [](std::string_view bytes) {
    return bytes == "\x1b[" || bytes.substr(0, 3) == "\x1b[?";
  };
  if (!held_.empty()) return answer_prefix(held_);
  if (state_ == State::String) return seq_.size() >= 2 && seq_[1] == ']';
  return state_ == State::Csi && answer_prefix(seq_);
}

// When the open sequence ends as it is. Only while the answers are due does it wait past
// the short Esc wait: an answer begun waits for its rest, and once the terminal has begun
// to answer, a lone ESC may be the first byte of the next answer; both wait until the
// give-up. Before any answer came, a lone ESC is the user's after the short wait (on a
// terminal that never answers, Esc must not cost the give-up).
std::int64_t KeyParser::expiry_ms() const {
  if (answers_outstanding_ && last_byte_ms_ < answers_until_ms_) {
    const bool lone_esc = (held_.size() == 1 && state_ == State::Ground) ||
                          (held_.empty() && state_ == State::Escape);
    if (answer_open() || (lone_esc && answers_begun_)) return answers_until_ms_;
  }
  return last_byte_ms_ + ESC_WAIT_MS;
}

int KeyParser::wait_ms(std::int64_t now_ms) const {
  // A cut character waits for its next byte without a limit.
  if (state_ == State::Ground && held_.empty()) return -1;
  const std::int64_t left = expiry_ms() - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

void KeyParser::feed(std::string_view bytes, std::int64_t now_ms, ParsedInput& out) {
  if (bytes.empty()) return;
  tick(now_ms, out);
  if (in_paste_ && now_ms - last_byte_ms_ >= PASTE_GAP_MS) {
    in_paste_ = false;
    paste_end_seen_ = 0;
  }
  last_byte_ms_ = now_ms;
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
}

void KeyParser::tick(std::int64_t now_ms, ParsedInput& out) {
  const bool waiting = state_ != State::Ground || !held_.empty();
  if (waiting && now_ms >= expiry_ms()) expire(out);
}

// The wait is over: held bytes give the key string they hold whole, or go the built-in
// way, and whatever is still open ends as it is.
void KeyParser::expire(ParsedInput& out) {
  while (!held_.empty() || state_ != State::Ground) {
    if (held_.empty()) {
      expire_sequence(out);
    } else if (held_match_ >= 0) {
      emit_held_match(out);
    } else {
      release_held(out);
    }
  }
}

// A lone ESC is Esc (ESC ESC Alt-Esc), ESC and an introducer alone is Alt and that key,
// anything longer is a sequence cut short.
void KeyParser::expire_sequence(ParsedInput& out) {
  const bool alone = seq_.size() == 2 && !string_content_;
  switch (state_) {
    case State::Escape:
      push_host_key(HostKey::Esc, Mods{false, alt_prefix_, false}, out);
      break;
    case State::Ss3:
    case State::Csi:
    case State::String:
      if (alt_prefix_) out.keys.push_back(ESC);
      if (alone) push_alt_key(static_cast<std::uint8_t>(seq_[1]), out);
      break;
    case State::AltChar:
      typed_.reset();
      [[fallthrough]];
    default:
      if (alt_prefix_) out.keys.push_back(ESC);
      break;
  }
  state_ = State::Ground;
  seq_.clear();
  alt_prefix_ = false;
}

void KeyParser::start_escape() {
  state_ = State::Escape;
  seq_.assign(1, static_cast<char>(ESC));
  seq_overflow_ = false;
  string_esc_ = false;
  string_content_ = false;
}

// A byte that cannot go on with the open sequence: what came before it is dropped and the
// byte starts afresh.
void KeyParser::abort_sequence(std::uint8_t b, ParsedInput& out) {
  state_ = State::Ground;
  seq_.clear();
  if (alt_prefix_) out.keys.push_back(ESC);
  alt_prefix_ = false;
  byte(b, out);
}

// Every byte comes here: a paste takes its bytes; the terminal's own key strings are tried
// before the built-in rules, so an ESC from the idle state is held while the bytes after it
// can still become one of them.
void KeyParser::byte(std::uint8_t b, ParsedInput& out) {
  if (in_paste_) return paste_byte(b, out);
  if (!held_.empty()) return hold_byte(b, out);
  if (b == ESC && state_ == State::Ground && !key_strings_.empty()) {
    typed_.reset();
    held_.assign(1, static_cast<char>(ESC));
    held_match_ = -1;
    held_match_length_ = 0;
    held_alt_ = false;
    return;
  }
  generic_byte(b, out);
}

void KeyParser::hold_byte(std::uint8_t b, ParsedInput& out) {
  const auto begins_key_string = [this](std::string_view bytes) {
    return std::any_of(key_strings_.begin(), key_strings_.end(), [&](const TerminalKeyString& k) {
      return k.bytes.size() > bytes.size() && std::string_view(k.bytes).substr(0, bytes.size()) == bytes;
    });
  };
  // ESC ESC: the first is Alt for the key string that the second may begin.
  if (held_.size() == 1 && !held_alt_ && b == ESC && !begins_key_string("\x1b\x1b")) {
    held_alt_ = true;
    return;
  }
  held_.push_back(static_cast<char>(b));
  // Where two keys have one string, the first named wins.
  for (std::size_t i = 0; i < key_strings_.size() && held_match_length_ != held_.size(); ++i) {
    if (key_strings_[i].bytes == held_) {
      held_match_ = static_cast<int>(i);
      held_match_length_ = held_.size();
    }
  }
  if (begins_key_string(held_)) return;  // a longer string may still come
  if (held_match_ >= 0) return emit_held_match(out);
  release_held(out);
}

// The longest key string the held bytes hold whole; the bytes after it start afresh.
void KeyParser::emit_held_match(ParsedInput& out) {
  const TerminalKeyString& k = key_strings_[static_cast<std::size_t>(held_match_)];
  Mods mods = k.mods;
  mods.alt = mods.alt || held_alt_;
  const std::string rest = held_.substr(held_match_length_);
  held_.clear();
  held_match_ = -1;
  held_alt_ = false;
  push_host_key(k.key, mods, out);
  for (char c : rest) byte(static_cast<std::uint8_t>(c), out);
}

// No key string: the held bytes go the built-in way, from their ESC.
void KeyParser::release_held(ParsedInput& out) {
  const std::string bytes = std::move(held_);
  const bool alt = held_alt_;
  held_.clear();
  held_match_ = -1;
  held_alt_ = false;
  if (alt) generic_byte(ESC, out);
  generic_byte(static_cast<std::uint8_t>(bytes[0]), out);
  for (std::size_t i = 1; i < bytes.size(); ++i) byte(static_cast<std::uint8_t>(bytes[i]), out);
}

// Inside a bracketed paste: printable characters are typed keys; control characters (NUL,
// Enter, Esc, Ctrl-C, Ctrl-\) and escape sequences are none. Only the end marker counts.
void KeyParser::paste_byte(std::uint8_t b, ParsedInput& out) {
  static constexpr std::string_view PASTE_END = "\x1b[201~";
  if (b == static_cast<std::uint8_t>(PASTE_END[paste_end_seen_])) {
    if (++paste_end_seen_ == PASTE_END.size()) {
      in_paste_ = false;
      paste_end_seen_ = 0;
    }
    return;
  }
  // Not the end marker after all: what followed its ESC was pasted text.
  for (std::size_t i = 1; i < paste_end_seen_; ++i) push_typed_byte(static_cast<std::uint8_t>(PASTE_END[i]), out);
  paste_end_seen_ = b == ESC ? 1 : 0;
  if (b < 0x20 || b == DEL) {
    typed_.reset();
    return;
  }
  push_typed_byte(b, out);
}

// A typed byte as a key: ASCII as it is, other bytes as the character they complete.
void KeyParser::push_typed_byte(std::uint8_t b, ParsedInput& out) {
  if (b < 0x80) {
    typed_.reset();  // an ASCII byte ends any character begun
    return push_decoded(decode_typed_char(b), out);
  }
  if (const std::optional<char32_t> ch = typed_.feed(b)) push_typed_char(*ch, out);
}

void KeyParser::generic_byte(std::uint8_t b, ParsedInput& out) {
  switch (state_) {
    case State::Ground: return ground(b, out);
    case State::Escape: return escape(b, out);
    case State::Csi:
    case State::Ss3:
    case State::LinuxFunction: return sequence(b, out);
    case State::Mouse:
      if (--mouse_left_ == 0) {
        state_ = State::Ground;
        seq_.clear();
        alt_prefix_ = false;
      }
      return;
    case State::String: return string_byte(b, out);
    case State::AltChar:
      // Alt and a character beyond ASCII: no PC key; the character's bytes are dropped.
      if (b < 0x80) {
        typed_.reset();
        state_ = State::Ground;
        return byte(b, out);
      }
      if (typed_.feed(b) || !typed_.incomplete()) state_ = State::Ground;
      return;
  }
}

void KeyParser::ground(std::uint8_t b, ParsedInput& out) {
  if (b == ESC) {
    typed_.reset();
    return start_escape();
  }
  push_typed_byte(b, out);
}

void KeyParser::escape(std::uint8_t b, ParsedInput& out) {
  seq_.push_back(static_cast<char>(b));
  switch (b) {
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::Ss3; return;
    case 'P': case ']': case 'X': case '^': case '_': state_ = State::String; return;
    default: break;
  }
  if (b == ESC) {
    // ESC ESC: the first may be Alt for the key that the second begins. A third ESC makes
    // the first two Alt-Esc and begins afresh.
    if (alt_prefix_) push_host_key(HostKey::Esc, Mods{false, true, false}, out);
    alt_prefix_ = !alt_prefix_;
    seq_.assign(1, static_cast<char>(ESC));
    return;
  }
  const bool alt = alt_prefix_;
  state_ = State::Ground;
  alt_prefix_ = false;
  for (const TerminalKeyString& k : key_strings_) {
    if (k.bytes == seq_) {
      seq_.clear();
      Mods mods = k.mods;
      mods.alt = mods.alt || alt;
      return push_host_key(k.key, mods, out);
    }
  }
  seq_.clear();
  if (alt) out.keys.push_back(ESC);
  if (b >= 0x20 && b < DEL) return push_alt_key(b, out);
  if (b == DEL) return push_host_key(HostKey::Backspace, Mods{false, true, false}, out);
  if (b >= 0x80) {
    // Alt and a character beyond ASCII: its bytes go, and with them nothing.
    typed_.reset();
    typed_.feed(b);
    if (typed_.incomplete()) state_ = State::AltChar;
    return;
  }
  // ESC and a control key: Esc, then that key.
  out.keys.push_back(ESC);
  ground(b, out);
}

void KeyParser::sequence(std::uint8_t b, ParsedInput& out) {
  if (b == ESC || b < 0x20 || b >= DEL) return abort_sequence(b, out);
  if (state_ == State::Csi && seq_.size() == 2 && b == '[') {
    seq_.push_back(static_cast<char>(b));
    state_ = State::LinuxFunction;
    return;
  }
  if (seq_.size() < SEQUENCE_MAX) {
    seq_.push_back(static_cast<char>(b));
  } else {
    seq_overflow_ = true;
  }
  const bool final = b >= 0x40 && b <= 0x7E;
  // rxvt's Shift forms end in $ (ESC [ 2 $), a byte that elsewhere goes before the final.
  const bool rxvt_shift = state_ == State::Csi && b == '$' && !seq_overflow_ && seq_.size() > 3 &&
                          std::all_of(seq_.begin() + 2, seq_.end() - 1,
                                      [](char c) { return c >= '0' && c <= '9'; });
  if (state_ == State::Csi && b == 'M' && seq_.size() == 3 && !csi_m_is_key_) {
    // An X10 mouse report: three raw bytes follow (unless the terminal names it a key).
    state_ = State::Mouse;
    mouse_left_ = 3;
    return;
  }
  if (final || rxvt_shift || state_ == State::LinuxFunction) finish_sequence(out);
}

void KeyParser::finish_sequence(ParsedInput& out) {
  const State kind = state_;
  std::string text = std::move(seq_);
  const bool overflow = seq_overflow_;
  const bool alt = alt_prefix_;
  state_ = State::Ground;
  seq_.clear();
  seq_overflow_ = false;
  alt_prefix_ = false;
  if (overflow) return;
  if (text == "\x1b[200~") {
    // A bracketed paste begins.
    in_paste_ = true;
    paste_end_seen_ = 0;
    typed_.reset();
    return;
  }
  for (const TerminalKeyString& k : key_strings_) {
    if (k.bytes == text) {
      Mods mods = k.mods;
      mods.alt = mods.alt || alt;
      return push_host_key(k.key, mods, out);
    }
  }
  ParsedInput key;
  const std::string_view rest = std::string_view(text).substr(2);
  if (kind == State::Csi) {
    decode_csi(rest, key);
  } else if (kind == State::Ss3) {
    decode_ss3(rest, key);
  } else if (rest.size() == 2 && rest[1] >= 'A' && rest[1] <= 'E') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    push_host_key(static_cast<HostKey>(static_cast<int>(HostKey::F1) + (rest[1] - 'A')), Mods{}, key);
  }
  if (key.attributes_reply) answers_outstanding_ = false;
  const bool answer = key.protocol_reply || key.attributes_reply || !key.mode_reports.empty();
  if (answer) answers_begun_ = true;
  out.protocol_reply = out.protocol_reply || key.protocol_reply;
  out.attributes_reply = out.attributes_reply || key.attributes_reply;
  out.mode_reports.insert(out.mode_reports.end(), key.mode_reports.begin(),
                          key.mode_reports.end());
  out.is_break = out.is_break || key.is_break;
  if (alt) {
    // An ESC before an answer was Esc, typed before the answer came.
    if (answer) return push_host_key(HostKey::Esc, Mods{}, out);
    // ESC before a key's sequence is Alt held with it: the PC's Alt form of a cursor or
    // function key, nothing for the others (Alt is never Esc).
    if (key.keys.size() != 2 || key.keys[0] != 0) return;
    if (const std::uint8_t scan = alt_form_of_scan(key.keys[1])) push_extended(scan, out);
    return;
  }
  out.keys.insert(out.keys.end(), key.keys.begin(), key.keys.end());
}

void KeyParser::string_byte(std::uint8_t b, ParsedInput& out) {
  if (string_esc_) {
    string_esc_ = false;
    if (b == '\\') return finish_string(out);  // ST: the string is over
    // Another sequence begins: the string is dropped.
    state_ = State::Ground;
    seq_.clear();
    alt_prefix_ = false;
    byte(ESC, out);
    return byte(b, out);
  }
  if (b == ESC) {
    string_esc_ = true;
    string_content_ = true;
    return;
  }
  if (b == BEL) return finish_string(out);  // OSC's other terminator
  if (b < 0x20) return abort_sequence(b, out);  // a key pressed in the middle: its own
  string_content_ = true;
  // An OSC string's text is kept for the answers it may be; a longer one is no answer.
  if (seq_[1] == ']' && !seq_overflow_) {
    if (seq_.size() < SEQUENCE_MAX)
      seq_.push_back(static_cast<char>(b));
    else
      seq_overflow_ = true;
  }
}

// A string sequence ended: an OSC string may be the answer to the background query;
// nothing of any string is a key.
void KeyParser::finish_string(ParsedInput& out) {
  if (seq_.size() > 2 && seq_[1] == ']' && !seq_overflow_) {
    ParsedInput reply;
    decode_background_reply(std::string_view(seq_).substr(2), reply);
    if (reply.background_light >= 0) {
      out.background_light = reply.background_light;
      answers_begun_ = true;
      // An ESC before the answer was Esc, typed before the answer came.
      if (alt_prefix_) push_host_key(HostKey::Esc, Mods{}, out);
    }
  }
  state_ = State::Ground;
  seq_.clear();
  seq_overflow_ = false;
  alt_prefix_ = false;
}

}  // namespace platform
