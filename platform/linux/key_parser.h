// The key parser: the bytes a terminal sends for its keys, turned into what the PC key queue
// holds. Pure: bytes and the time they came in, PC key bytes and break out; no I/O, no
// terminal library. It knows the terminal's own key strings (handed over as data, from
// terminfo) and what terminals send whatever their type says: xterm's normal and
// application cursor keys, the VT220 and rxvt editing keys, the Linux console's F1-F5,
// the keypad in application mode, modifier parameters (ESC [ 1;5A) and the progressive
// keyboard protocol's ESC [ ... u. The terminal's own strings that begin with ESC win over
// every built-in rule. ESC and a printable byte is Alt and that key. Every other escape
// sequence (CSI, SS3, OSC, DCS, mouse reports) is swallowed whole: nothing of it ever
// reaches the queue. Inside a bracketed paste only printable characters are keys. The
// answers to the start's queries (the keyboard protocol, the device attributes, the
// background colour, the modes) are reported beside the keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/key_decoder.h"

namespace platform {

// One of the terminal's key strings (terminfo's kcuu1, kf1, kf13, ...) and the key it
// stands for, with the modifiers it is sent with (kf13 is Shift-F1).
struct TerminalKeyString {
  std::string bytes;
  HostKey key;
  KeyMods mods{};
};

// What the parser made of the bytes so far, in order of arrival.
struct ParsedInput {
  std::vector<std::uint8_t> keys;  // bytes for the PC key queue
  bool is_break = false;           // Ctrl-\ (Ctrl-Break) was among them
  bool protocol_reply = false;     // the terminal answered the keyboard protocol query
  bool attributes_reply = false;   // the terminal answered the device attributes query
  // The answer to the background colour query (OSC 11): 1 light, 0 dark, -1 none came.
  int background_light = -1;
  // The answers to mode queries (DECRQM): the mode and its state as DECRPM gives it
  // (0 unknown to the terminal, 1 set, 2 reset, 3 always set, 4 always reset).
  struct ModeReport {
    int mode = 0;
    int state = 0;
    bool operator==(const ModeReport&) const = default;
  };
  std::vector<ModeReport> mode_reports;
};

class KeyParser {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as Esc; a
  // sequence cut short is dropped after the same wait.
  static constexpr int ESC_WAIT_MS = 25;
  // An answer that has not come this long after the query is given up on. Until then an
  // answer begun waits for its rest, and once the terminal has begun to answer, a lone ESC
  // waits too (it may be the next answer's first byte), so that an answer cut in two (a
  // slow line, a retransmit) never becomes keys. Before the first answer a lone ESC waits
  // only ESC_WAIT_MS: a terminal that never answers must not make Esc slow.
  static constexpr int ANSWER_GIVE_UP_MS = 2000;
  // A bracketed paste whose end marker is lost ends when no byte came for this long, so
  // that it cannot hold Esc and Ctrl-C back for good.
  static constexpr int PASTE_GAP_MS = 1000;

  // key_strings: the terminal's own, tried before the built-in sequences. utf8: typed
  // bytes are UTF-8; otherwise they are in the locale's character set (mbrtowc).
  explicit KeyParser(std::vector<TerminalKeyString> key_strings = {}, bool utf8 = true);

  // Queries were sent at now_ms: the answers are due until the device attributes answer
  // (which closes every answer) comes, or ANSWER_GIVE_UP_MS have passed.
  void expect_answers(std::int64_t now_ms);

  // Bytes read at now_ms (any clock in milliseconds, never going back).
  void feed(std::string_view bytes, std::int64_t now_ms, ParsedInput& out);
  // No byte came until now_ms: a sequence begun more than ESC_WAIT_MS ago ends as it is.
  void tick(std::int64_t now_ms, ParsedInput& out);
  // How long the reader may sleep before tick() has something to do; -1 for no limit.
  int wait_ms(std::int64_t now_ms) const;
  // True while bytes of a sequence or a character wait for more.
  bool pending() const;
  // True between the start and the end marker of a bracketed paste.
  bool in_paste() const { return in_paste_; }

 private:
  // The trie of the terminal's key strings: node 0 is the root; key is the index of the
  // string that ends at a node (-1: none).
  struct TrieNode {
    std::vector<std::pair<char, int>> next;
    int key = -1;
  };
  struct TrieMatch {
    int key = -1;                  // the longest string the bytes begin with
    std::size_t match_length = 0;  // its length
    bool longer = false;           // the bytes are the beginning of a longer string
  };

  int child(int node, char c) const;
  TrieMatch lookup(std::string_view bytes) const;
  void parse(bool expired, ParsedInput& out);
  std::size_t take(std::string_view p, bool expired, ParsedInput& out);
  void shorten_overlong();
  void decode_sequence(std::string_view seq, bool alt, ParsedInput& out);
  void finish_string(std::string_view seq, bool alt, ParsedInput& out);
  void paste_byte(std::uint8_t b, ParsedInput& out);
  void push_typed_byte(std::uint8_t b, ParsedInput& out);
  bool answer_open() const;
  std::int64_t expiry_ms() const;

  std::vector<TerminalKeyString> key_strings_;  // only those that begin with ESC
  std::vector<TrieNode> trie_;
  TypedCharAssembler typed_;
  bool utf8_;
  std::string pending_;        // the bytes not yet decided, from an ESC
  bool overflow_ = false;      // the open sequence is too long to be a key: swallowed
  bool csi_m_is_key_ = false;  // ESC [ M is one of the key strings: no mouse report
  bool in_paste_ = false;
  std::size_t paste_end_seen_ = 0;  // bytes of the paste's end marker matched so far
  bool answers_outstanding_ = false;
  bool answers_begun_ = false;  // an answer has come: the terminal answers
  std::int64_t answers_until_ms_ = 0;
  std::int64_t last_byte_ms_ = 0;
};

}  // namespace platform
