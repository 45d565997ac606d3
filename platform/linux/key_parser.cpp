// The key parser: terminal bytes to PC key bytes. The bytes not yet decided wait in one
// string; each time bytes come or the wait ends, what stands at its front is parsed to a
// key, a sequence, or nothing yet: first against one trie of the terminal's own key
// strings (the longest wins, and a string that may still grow is waited for), which win
// over every built-in rule; then by the shapes of ECMA-48 (ESC, CSI, SS3, the string
// sequences) with X10 mouse reports and the Linux console's ESC [ [ as extras, whose
// complete sequences are the keys that terminals send whatever their type. A bracketed
// paste takes its bytes apart from them.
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


namespace {

// The shape of the sequence at the front of the pending bytes, by ECMA-48's forms (CSI, SS3,
// the string sequences, ESC and one byte) with X10 mouse reports and the Linux console's
// ESC [ [ as extras.
enum class Shape {
  Partial,   // it may still go on
  Complete,  // length bytes make it
  Broken,    // the byte at length cannot go on with it: what came before is dropped
};
struct Scan {
  Shape shape;
  std::size_t length = 0;
};

bool is_introducer(std::uint8_t b) {
  return b == '[' || b == 'O' || b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_';
}

bool is_string_introducer(std::uint8_t b) { return b != '[' && b != 'O' && is_introducer(b); }

// A CSI or SS3 sequence from its third byte: parameters and intermediates, then a final.
Scan scan_control(std::string_view seq, bool csi) {
  for (std::size_t i = 2; i < seq.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(seq[i]);
    if (c == ESC || c < 0x20 || c >= DEL) return {Shape::Broken, i};
    if (c >= 0x40 && c <= 0x7E) return {Shape::Complete, i + 1};
    // rxvt's Shift forms end in $ (ESC [ 2 $), a byte that elsewhere goes before the final.
    if (csi && c == '$' && i > 2 &&
        std::all_of(seq.begin() + 2, seq.begin() + static_cast<std::ptrdiff_t>(i),
                    [](char d) { return d >= '0' && d <= '9'; }))
      return {Shape::Complete, i + 1};
  }
  return {Shape::Partial};
}

// A string sequence (OSC, DCS, ...) from its third byte, up to BEL or ST. A control byte
// in it is a key of its own; an ESC that is no ST begins another sequence.
Scan scan_string(std::string_view seq) {
  for (std::size_t i = 2; i < seq.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(seq[i]);
    if (c == BEL) return {Shape::Complete, i + 1};
    if (c == ESC) {
      if (i + 1 == seq.size()) return {Shape::Partial};
      if (seq[i + 1] == '\\') return {Shape::Complete, i + 2};
      return {Shape::Broken, i};
    }
    if (c < 0x20) return {Shape::Broken, i};
  }
  return {Shape::Partial};
}

Scan scan_sequence(std::string_view q, bool csi_m_is_key, bool overflow, bool utf8);

}  // namespace

KeyParser::KeyParser(std::vector<TerminalKeyString> key_strings, bool utf8)
    : key_strings_(std::move(key_strings)), typed_(utf8), utf8_(utf8) {
  // Only escape sequences: single bytes (kbs as ^H or DEL) and strings of control
  // characters (adm20's F1 as Ctrl-A) are typed characters already. A string that is also
  // a keypad key's application form (vt100's kf6 ESC O u) is the terminal's key: the
  // description knows which key sends it.
  std::erase_if(key_strings_, [](const TerminalKeyString& k) {
    return k.bytes.size() < 2 || static_cast<std::uint8_t>(k.bytes[0]) != ESC ||
           k.bytes.size() > SEQUENCE_MAX;
  });
  // One trie of the strings; where two keys have one string, the first named wins.
  trie_.emplace_back();
  for (std::size_t k = 0; k < key_strings_.size(); ++k) {
    int node = 0;
    for (char c : key_strings_[k].bytes) {
      int next = child(node, c);
      if (next < 0) {
        next = static_cast<int>(trie_.size());
        trie_[static_cast<std::size_t>(node)].next.push_back({c, next});
        trie_.emplace_back();
      }
      node = next;
    }
    if (trie_[static_cast<std::size_t>(node)].key < 0)
      trie_[static_cast<std::size_t>(node)].key = static_cast<int>(k);
  }
  csi_m_is_key_ = lookup("\x1b[M").match_length == 3;
}

int KeyParser::child(int node, char c) const {
  for (const auto& [byte, next] : trie_[static_cast<std::size_t>(node)].next)
    if (byte == c) return next;
  return -1;
}

// The longest key string that the bytes begin with, and whether they are the beginning of
// a longer one.
KeyParser::TrieMatch KeyParser::lookup(std::string_view bytes) const {
  TrieMatch match;
  int node = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    node = child(node, bytes[i]);
    if (node < 0) return match;
    if (trie_[static_cast<std::size_t>(node)].key >= 0) {
      match.key = trie_[static_cast<std::size_t>(node)].key;
      match.match_length = i + 1;
    }
  }
  match.longer = !trie_[static_cast<std::size_t>(node)].next.empty();
  return match;
}

void KeyParser::expect_answers(std::int64_t now_ms) {
  answers_outstanding_ = true;
  answers_begun_ = false;
  answers_until_ms_ = now_ms + ANSWER_GIVE_UP_MS;
}

bool KeyParser::pending() const { return !pending_.empty() || typed_.incomplete(); }

// Can the open sequence still become an answer to a query (ESC [ ?, an OSC string)?
bool KeyParser::answer_open() const {
  const std::string_view p = pending_;
  return p == "\x1b[" || p.substr(0, 3) == "\x1b[?" || p.substr(0, 2) == "\x1b]";
}

// When the open sequence ends as it is. Only while the answers are due does it wait past
// the short Esc wait: an answer begun waits for its rest, and once the terminal has begun
// to answer, a lone ESC may be the first byte of the next answer; both wait until the
// give-up. Before any answer came, a lone ESC is the user's after the short wait (on a
// terminal that never answers, Esc must not cost the give-up).
std::int64_t KeyParser::expiry_ms() const {
  if (answers_outstanding_ && last_byte_ms_ < answers_until_ms_ &&
      (answer_open() || (pending_ == "\x1b" && answers_begun_)))
    return answers_until_ms_;
  return last_byte_ms_ + ESC_WAIT_MS;
}

int KeyParser::wait_ms(std::int64_t now_ms) const {
  // A cut character waits for its next byte without a limit.
  if (pending_.empty()) return -1;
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
  pending_.append(bytes);
  parse(false, out);
}

void KeyParser::tick(std::int64_t now_ms, ParsedInput& out) {
  if (!pending_.empty() && now_ms >= expiry_ms()) parse(true, out);
}

// Takes from the pending bytes everything that is decided; expired: the wait is over, so
// nothing is left open.
void KeyParser::parse(bool expired, ParsedInput& out) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (in_paste_) {
      paste_byte(static_cast<std::uint8_t>(pending_[at++]), out);
      continue;
    }
    const std::size_t used = take(std::string_view(pending_).substr(at), expired, out);
    if (used == 0) break;
    at += used;
  }
  pending_.erase(0, at);
  shorten_overlong();
}

// The first key or sequence of the bytes: how many it took, 0 while it may still go on.
std::size_t KeyParser::take(std::string_view p, bool expired, ParsedInput& out) {
  const auto first = static_cast<std::uint8_t>(p[0]);
  if (first != ESC) {
    push_typed_byte(first, out);
    return 1;
  }
  typed_.reset();
  // ESC ESC: the first is Alt for what the second begins, unless a key string begins so.
  // A third ESC makes the first two Alt-Esc.
  std::size_t start = 0;
  if (p.size() >= 2 && p[1] == '\x1b') {
    const TrieMatch both = lookup(p.substr(0, 2));
    if (both.key < 0 && !both.longer) {
      if (p.size() >= 3 && p[2] == '\x1b') {
        push_host_key(HostKey::Esc, Mods{false, true, false}, out);
        return 2;
      }
      start = 1;
    }
  }
  const bool alt = start == 1;
  const std::string_view q = p.substr(start);
  if (q.size() == 1) {
    if (!expired) return 0;
    push_host_key(HostKey::Esc, Mods{false, alt, false}, out);
    return p.size();
  }
  // The terminal's own strings win over every built-in form, the longest first.
  const TrieMatch match = lookup(q);
  if (match.longer && !expired) return 0;
  if (match.key >= 0) {
    const TerminalKeyString& k = key_strings_[static_cast<std::size_t>(match.key)];
    Mods mods = k.mods;
    mods.alt = mods.alt || alt;
    push_host_key(k.key, mods, out);
    return start + match.match_length;
  }
  const Scan scan = scan_sequence(q, csi_m_is_key_, overflow_, utf8_);
  switch (scan.shape) {
    case Shape::Partial:
      if (!expired) return 0;
      // Cut short by the wait: ESC and an introducer alone is Alt and that key; anything
      // longer is dropped.
      if (alt) out.keys.push_back(ESC);
      if (q.size() == 2 && !overflow_ && is_introducer(static_cast<std::uint8_t>(q[1])))
        push_alt_key(static_cast<std::uint8_t>(q[1]), out);
      overflow_ = false;
      return p.size();
    case Shape::Broken:
      if (alt) out.keys.push_back(ESC);
      overflow_ = false;
      return start + scan.length;
    case Shape::Complete:
      decode_sequence(q.substr(0, scan.length), alt, out);
      overflow_ = false;
      return start + scan.length;
  }
  return p.size();
}

// An open sequence longer than any key keeps only its introducer and its last byte: what
// it ends with is all that matters, and it is swallowed whatever that is.
void KeyParser::shorten_overlong() {
  const std::size_t start = pending_.size() >= 2 && pending_[1] == '\x1b' ? 1 : 0;
  if (pending_.size() <= start + SEQUENCE_MAX) return;
  const char last = pending_.back();
  pending_.erase(start + 2);
  pending_.push_back(last);
  overflow_ = true;
}


namespace {

// The shape of a sequence (q from its ESC, at least two bytes) by the built-in forms.
Scan scan_sequence(std::string_view q, bool csi_m_is_key, bool overflow, bool utf8) {
  const auto b = static_cast<std::uint8_t>(q[1]);
  if (b == '[' && q.size() >= 3 && q[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ and one byte.
    if (q.size() < 4) return {Shape::Partial};
    const auto c = static_cast<std::uint8_t>(q[3]);
    if (c == ESC || c < 0x20 || c >= DEL) return {Shape::Broken, 3};
    return {Shape::Complete, 4};
  }
  if (b == '[' && q.size() >= 3 && q[2] == 'M' && !csi_m_is_key && !overflow) {
    // An X10 mouse report: three raw bytes follow (unless the terminal names it a key).
    return q.size() >= 6 ? Scan{Shape::Complete, 6} : Scan{Shape::Partial};
  }
  if (b == '[' || b == 'O') return scan_control(q, b == '[');
  if (is_string_introducer(b)) return scan_string(q);
  if (b < 0x20 && b != ESC) return {Shape::Complete, 1};  // Esc, then that control key
  if (b < 0x80) return {Shape::Complete, 2};              // Alt and a key
  // Alt and a character beyond ASCII: all of its bytes.
  TypedCharAssembler probe(utf8);
  for (std::size_t i = 1; i < q.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(q[i]);
    if (i > 1 && c < 0x80) return {Shape::Complete, i};
    if (probe.feed(c) || !probe.incomplete()) return {Shape::Complete, i + 1};
  }
  return {Shape::Partial};
}

}  // namespace

// A complete sequence: its key, its answer, or nothing.
void KeyParser::decode_sequence(std::string_view seq, bool alt, ParsedInput& out) {
  if (seq.size() == 1) {
    // ESC and a control key: Esc, then that key (taken afresh).
    if (alt) out.keys.push_back(ESC);
    out.keys.push_back(ESC);
    return;
  }
  const auto b = static_cast<std::uint8_t>(seq[1]);
  if (is_string_introducer(b)) return finish_string(seq, alt, out);
  if (b != '[' && b != 'O') {
    if (alt) out.keys.push_back(ESC);
    if (b >= 0x20 && b < DEL) return push_alt_key(b, out);
    if (b == DEL) return push_host_key(HostKey::Backspace, Mods{false, true, false}, out);
    return;  // Alt and a character beyond ASCII: no PC key
  }
  if (overflow_ || seq.size() > SEQUENCE_MAX) return;  // too long to be a key
  if (b == '[' && seq.size() == 6 && seq[2] == 'M' && !csi_m_is_key_) return;  // mouse
  if (seq == "\x1b[200~") {
    // A bracketed paste begins.
    in_paste_ = true;
    paste_end_seen_ = 0;
    typed_.reset();
    return;
  }
  ParsedInput key;
  const std::string_view rest = seq.substr(2);
  if (b == 'O') {
    decode_ss3(rest, key);
  } else if (rest.size() == 2 && rest[0] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (rest[1] >= 'A' && rest[1] <= 'E')
      push_host_key(static_cast<HostKey>(static_cast<int>(HostKey::F1) + (rest[1] - 'A')), Mods{}, key);
  } else {
    decode_csi(rest, key);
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

// A string sequence ended: an OSC string may be the answer to the background query;
// nothing of any string is a key.
void KeyParser::finish_string(std::string_view seq, bool alt, ParsedInput& out) {
  if (seq[1] != ']' || overflow_ || seq.size() > SEQUENCE_MAX) return;
  // Its text without the terminator (BEL or ESC \).
  std::string_view text = seq.substr(2);
  text.remove_suffix(text.back() == BEL ? 1 : 2);
  ParsedInput reply;
  decode_background_reply(text, reply);
  if (reply.background_light < 0) return;
  out.background_light = reply.background_light;
  answers_begun_ = true;
  // An ESC before the answer was Esc, typed before the answer came.
  if (alt) push_host_key(HostKey::Esc, Mods{}, out);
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

}  // namespace platform
