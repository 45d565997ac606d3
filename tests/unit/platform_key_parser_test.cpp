// The key parser: what each terminal byte string puts into the PC key queue, what it
// swallows, and how the Esc wait tells Esc from the start of a sequence and from Alt.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/key_parser.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Everything the bytes give once the Esc wait is long over.
ParsedInput parse(const std::string& bytes, std::vector<TerminalKeyString> strings = {}) {
  KeyParser parser(std::move(strings));
  ParsedInput out;
  parser.feed(bytes, 1000, out);
  parser.tick(2000, out);
  EXPECT_FALSE(parser.pending()) << bytes;
  return out;
}

Bytes ext(std::uint8_t scan) { return {0, scan}; }

TEST(KeyParser, KeysAsThePcKeyboardGivesThem) {
  struct Case {
    const char* what;
    std::string bytes;
    Bytes keys;
  };
  const Case cases[] = {
      {"typed text", "aZ~ ", {'a', 'Z', '~', ' '}},
      {"Enter, Tab, Ctrl-C", "\r\t\x03", {13, 9, 3}},
      {"DEL is Backspace", "\x7f", {8}},
      {"Ctrl-@ is Ctrl-2", std::string("\0", 1), ext(0x03)},
      {"normal cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 0x48, 0, 0x50, 0, 0x4D, 0, 0x4B}},
      {"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 0x48, 0, 0x50, 0, 0x4D, 0, 0x4B}},
      {"Home and End as CSI H F", "\x1b[H\x1b[F", {0, 0x47, 0, 0x4F}},
      {"Home and End as SS3 H F", "\x1bOH\x1bOF", {0, 0x47, 0, 0x4F}},
      {"VT220 Home and End", "\x1b[1~\x1b[4~", {0, 0x47, 0, 0x4F}},
      {"rxvt Home and End", "\x1b[7~\x1b[8~", {0, 0x47, 0, 0x4F}},
      {"Insert Delete PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 0x52, 0, 0x53, 0, 0x49, 0, 0x51}},
      {"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 0x3B, 0, 0x3C, 0, 0x3D, 0, 0x3E}},
      {"F1-F5 as VT220", "\x1b[11~\x1b[15~", {0, 0x3B, 0, 0x3F}},
      {"F6 F9 F10 F11 F12", "\x1b[17~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {0, 0x40, 0, 0x43, 0, 0x44, 0, 0x85, 0, 0x86}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {0, 0x3B, 0, 0x3F}},
      {"BackTab", "\x1b[Z", ext(0x0F)},
      {"keypad Enter", "\x1bOM", {13}},
      {"keypad digits", "\x1bOp\x1bOq\x1bOy", {'0', '1', '9'}},
      {"keypad operators", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo", {'*', '+', '+', '-', '.', '/'}},
      {"keypad = in application mode", "\x1bOX", {'='}},
      {"Ctrl-Left Ctrl-Right Ctrl-Home", "\x1b[1;5D\x1b[1;5C\x1b[1;5H", {0, 0x73, 0, 0x74, 0, 0x77}},
      {"Ctrl-PgUp Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {0, 0x84, 0, 0x76}},
      {"Shift-Up is Up", "\x1b[1;2A", ext(0x48)},
      {"Alt-Down", "\x1b[1;3B", ext(0xA0)},
      {"Ctrl-Alt: Alt wins", "\x1b[1;7D", ext(0x9B)},
      {"Shift-F1 as SS3 with a modifier", "\x1bO2P", ext(0x54)},
      {"Shift-F1, Ctrl-F1, Alt-F1 as CSI", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0, 0x54, 0, 0x5E, 0, 0x68}},
      {"Ctrl-F5, Shift-F12", "\x1b[15;5~\x1b[24;2~", {0, 0x62, 0, 0x88}},
      {"lock keys in the modifiers do not count", "\x1b[1;65A", ext(0x48)},
      {"rxvt Shift-Up and Ctrl-Up", "\x1b[a\x1bOa", {0, 0x48, 0, 0x8D}},
      {"rxvt Shift-Insert and Ctrl-Home", "\x1b[2$\x1b[7^", {0, 0x52, 0, 0x77}},
      {"Alt-x", "\x1bx", ext(0x2D)},
      {"Alt-X is Alt-x", "\x1bX", ext(0x2D)},
      {"Alt-P and Alt-O alone", "\x1bP", ext(0x19)},
      {"Alt-1, Alt-0, Alt-=", "\x1b" "1\x1b" "0\x1b=", {0, 0x78, 0, 0x81, 0, 0x83}},
      {"Alt-] is no key, never Esc", "\x1b]", {}},
      {"Alt-Backspace", "\x1b\x7f", ext(0x0E)},
      {"Alt-Space is a space", "\x1b ", {' '}},
      {"ESC ESC before a key: Alt", "\x1b\x1b[A", ext(0x98)},
      {"ESC ESC before keypad Enter or a mouse report: no Esc", "\x1b\x1bOM\x1b\x1b[M !!", {}},
      {"Esc then Enter", "\x1b\r", {27, 13}},
      {"ESC ESC is Alt-Esc, never Esc", "\x1b\x1b", ext(0x01)},
      {"three ESCs: Alt-Esc, then Esc", "\x1b\x1b\x1b", {0, 0x01, 27}},
      {"Alt and a character beyond ASCII", "\x1b\xc3\xa9z", {'z'}},
      {"typed UTF-8", "\xc3\xa9\xe2\x95\x90", {0x82, 0xCD}},
      {"a pasted arrow is not Esc", "\xe2\x86\x90", {}},
      {"a pasted heart is not Ctrl-C", "\xe2\x99\xa5", {}},
      {"a pasted house is not Backspace", "\xe2\x8c\x82", {}},
      {"a stray byte costs only itself", "a\xc3\r\xff\x1b[B", {'a', 13, 0, 0x50}},
      // A byte that cannot go on with a sequence drops it and starts afresh.
      {"ESC inside a CSI", "\x1b[1;\x1b[B", ext(0x50)},
      {"Enter inside a CSI", "\x1b[12\r", {13}},
      {"Ctrl-C inside an OSC", "\x1b]0;tit\x03", {3}},
      {"a new sequence after an OSC's ESC", "\x1b]0;t\x1b[A", ext(0x48)},
      // The progressive keyboard protocol.
      {"protocol Esc", "\x1b[27u", {27}},
      {"protocol Alt-Esc", "\x1b[27;3u", ext(0x01)},
      {"protocol Alt-x", "\x1b[120;3u", ext(0x2D)},
      {"protocol Ctrl-c", "\x1b[99;5u", {3}},
      {"protocol Ctrl-2", "\x1b[50;5u", ext(0x03)},
      {"protocol Shift-Tab, Ctrl-Enter, Alt-Enter", "\x1b[9;2u\x1b[13;5u\x1b[13;3u", {0, 0x0F, 10, 0, 0x1C}},
      {"protocol key release gives nothing", "\x1b[120;3:3u", {}},
      {"protocol keypad 7 and keypad Enter", "\x1b[57406u\x1b[57414u", {'7', 13}},
      {"protocol keypad Up", "\x1b[57419u", ext(0x48)},
      {"protocol keypad Delete, the last of the keypad's keys", "\x1b[57426u", ext(0x53)},
      {"protocol keypad Begin is no key", "\x1b[57427u", {}},
      {"protocol typed character with its text", "\x1b[233;1;233u", {0x82}},
      {"xterm's modified other keys", "\x1b[27;5;99~", {3}},
      // A bracketed paste: its printable characters are keys, its control characters
      // (NUL, Esc, Ctrl-C, Ctrl-\\, Enter) and the ESC of a sequence in it are none.
      {"a paste", std::string("\x1b[200~a\0\x1b\x03\x1c\r\x1b[Ab\xc3\xa9\x1b[201~c", 25),
       {'a', '[', 'A', 'b', 0x82, 'c'}},
      {"a paste holding the end marker's start", "\x1b[200~\x1b[20x\x1b[201~\x1b[B", {'[', '2', '0', 'x', 0, 0x50}},
      {"a pasted DEL is no key", "\x1b[200~a\x7f\x1b[201~", {'a'}},
      {"two ESCs before a paste's end marker", "\x1b[200~x\x1b\x1b[201~y", {'x', 'y'}},
  };
  for (const Case& c : cases) {
    ParsedInput got = parse(c.bytes);
    EXPECT_EQ(got.keys, c.keys) << c.what;
    EXPECT_FALSE(got.is_break) << c.what;
  }
}

// None of these is a key: each is dropped whole, and the key behind it comes through.
TEST(KeyParser, UnknownSequencesAndMouseReportsAreSwallowedWhole) {
  const std::string swallowed[] = {
      "\x1b[999;9z",              // unknown CSI
      "\x1b[?1;2c",                // device attributes answer
      "\x1b[>0;276;0c",            // secondary attributes
      "\x1b[2A",                   // a cursor movement, not a key
      "\x1b[25~",                  // F13 and up
      "\x1b[E",                    // keypad 5
      "\x1bO5z",                   // unknown SS3
      "\x1b]0;title\x07",          // OSC ended by BEL
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC ended by ST
      "\x1bP1$r0m\x1b\\",          // DCS
      "\x1b[M !!",                 // X10 mouse press
      "\x1b[M\xff\xc3\xa9",        // X10 mouse far out, bytes above 127
      "\x1b[<0;10;5M",             // SGR mouse press
      "\x1b[<0;10;5m",             // SGR mouse release
      "\x1b[201~",                 // a paste's end marker without its start
      "\x1b[I",                    // focus in
      "\x1b[99@",                  // an unknown number before rxvt's Ctrl-Shift final
      "\x1b[2;5@",                 // rxvt's finals take no modifier parameter
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27A",
  };
  for (const std::string& s : swallowed) {
    ParsedInput got = parse("a" + s + "\x1b[B");
    EXPECT_EQ(got.keys, (Bytes{'a', 0, 0x50})) << s.substr(1);
    // A typed key right behind the sequence is not taken for a part of it.
    EXPECT_EQ(parse(s + "b").keys, (Bytes{'b'})) << s.substr(1);
  }
}

TEST(KeyParser, CtrlBackslashAndTheQueryAnswers) {
  EXPECT_TRUE(parse("\x1c").is_break);
  EXPECT_TRUE(parse("\x1b[92;5u").is_break);  // Ctrl-\ under the keyboard protocol
  ParsedInput answers = parse("\x1b[?1u\x1b[?62;22c");
  EXPECT_TRUE(answers.protocol_reply);
  EXPECT_TRUE(answers.attributes_reply);
  EXPECT_TRUE(answers.keys.empty());
  ParsedInput only_attributes = parse("\x1b[?1;2c");
  EXPECT_FALSE(only_attributes.protocol_reply);
  EXPECT_TRUE(only_attributes.attributes_reply);
}

// The background colour's answer (OSC 11, ended by ST or BEL) and the mode reports
// (DECRPM): reported, never keys, the keys around them kept.
TEST(KeyParser, BackgroundAndModeAnswers) {
  struct Case {
    const char* what;
    std::string bytes;
    int light;
  };
  const Case backgrounds[] = {
      {"white, ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", 1},
      {"black, BEL", "\x1b]11;rgb:0000/0000/0000\a", 0},
      {"two hex digits", "\x1b]11;rgb:f0/f0/e0\x1b\\", 1},
      {"dark blue", "\x1b]11;rgb:1010/1010/8080\x1b\\", 0},
      {"light yellow", "\x1b]11;rgba:ffff/ffff/c0c0/ffff\x1b\\", 1},
      {"not a colour", "\x1b]11;?\x1b\\", -1},
      {"a channel missing", "\x1b]11;rgb:ffff/ffff\x1b\\", -1},
      {"another OSC", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", -1},
      {"a DCS string", "\x1bP11;rgb:ffff/ffff/ffff\x1b\\", -1},
      {"too long to be an answer", "\x1b]11;rgb:ffff/ffff/ffff" + std::string(80, 'f') + "\a", -1},
  };
  for (const Case& c : backgrounds) {
    const ParsedInput out = parse("a" + c.bytes + "b");
    EXPECT_EQ(out.background_light, c.light) << c.what;
    EXPECT_EQ(out.keys, (Bytes{'a', 'b'})) << c.what;
  }
  const ParsedInput modes = parse("\x1b[?1007;1$y\x1b[?2004;2$yx\x1b[?1;2$y\x1b[?5$y\x1b[1007;1$y");
  const std::vector<ParsedInput::ModeReport> reports = {{1007, 1}, {2004, 2}, {1, 2}};
  EXPECT_EQ(modes.mode_reports, reports);
  EXPECT_EQ(modes.keys, Bytes{'x'});
}

// The terminal's own strings that begin with ESC win over every built-in rule (Alt and a
// key, CSI and SS3 forms, mouse reports, DCS strings), but for the keypad's; single bytes
// stay typed keys. The strings are those of real descriptions.
TEST(KeyParser, TerminalKeyStringsWinOverTheBuiltInRules) {
  const KeyMods shift{true, false, false};
  const KeyMods ctrl{false, false, true};
  struct Case {
    const char* what;
    std::vector<TerminalKeyString> strings;
    std::string bytes;
    Bytes keys;
  };
  const Case cases[] = {
      {"a VT220 Home that is Delete here", {{"\x1b[1~", HostKey::Delete}}, "\x1b[1~\x1b[4~", {0, 0x53, 0, 0x4F}},
      {"vt100's F6 and F9 over the keypad's 5 and 7", {{"\x1bOu", HostKey::F6}, {"\x1bOw", HostKey::F9}},
       "\x1bOu\x1bOw\x1bOv", {0, 0x40, 0, 0x43, '6'}},
      {"a VT52 arrow, not Alt-A", {{"\x1b" "A", HostKey::Up}}, "\x1b" "A", ext(0x48)},
      {"single bytes stay typed keys", {{"\x7f", HostKey::F1}, {"\x01", HostKey::F1}}, "\x7f\x01", {8, 1}},
      {"hp2621b's F1, not Alt-p and Enter", {{"\x1bp\r", HostKey::F1}, {"\x1bu\r", HostKey::F6}},
       "\x1bp\r\x1bu\r", {0, 0x3B, 0, 0x40}},
      {"vi50's F1, not a DCS string", {{"\x1bP", HostKey::F1}, {"\x1b]", HostKey::F6}}, "\x1bPx\x1b]y",
       {0, 0x3B, 'x', 0, 0x40, 'y'}},
      {"tvi970's F1, not Alt-?", {{"\x1b?a", HostKey::F1}}, "\x1b?a", ext(0x3B)},
      {"cons25's F1, not a mouse report", {{"\x1b[M", HostKey::F1}, {"\x1b[N", HostKey::F2}},
       "\x1b[Mab", {0, 0x3B, 'a', 'b'}},
      {"ibm3161's Shift-F1 and Ctrl-F1", {{"\x1b!a\r", HostKey::F1, shift}, {"\x1b[Y", HostKey::F1, ctrl}},
       "\x1b!a\r\x1b[Y", {0, 0x54, 0, 0x5E}},
      {"ESC before a key string is Alt", {{"\x1bp\r", HostKey::F1}}, "\x1b\x1bp\r", ext(0x68)},
      {"a string begun but not finished goes the built-in way", {{"\x1bp\r", HostKey::F1}},
       "\x1bpx\x1b[A", {0, 0x19, 'x', 0, 0x48}},
      {"the longest string wins", {{"\x1bp", HostKey::F2}, {"\x1bp\r", HostKey::F1}}, "\x1bp\r\x1bpz",
       {0, 0x3B, 0, 0x3C, 'z'}},
      {"the shorter string stands when the wait ends", {{"\x1bp", HostKey::F2}, {"\x1bp\r", HostKey::F1}},
       "\x1bp", ext(0x3C)},
      {"a mouse report where no string is ESC [ M", {{"\x1b[N", HostKey::F2}}, "\x1b[Mab c", {'c'}},
      {"two keys of one string (cons25's kcbt and kf14): the first named", {{"\x1b[Z", HostKey::BackTab},
       {"\x1b[Z", HostKey::F2, shift}}, "\x1b[Z", ext(0x0F)},
      {"a query answer beside the strings", {{"\x1b?a", HostKey::F1}, {"\x1b[A", HostKey::Up}},
       "\x1b[?1u\x1b[?62;22cq", {'q'}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes, c.strings).keys, c.keys) << c.what;
}

// An ESC that begins a key string waits for the rest as long as the Esc wait: after it, the
// bytes go the built-in way.
TEST(KeyParser, AKeyStringCutByTheWait) {
  KeyParser parser({{"\x1bp\r", HostKey::F1}});
  ParsedInput out;
  parser.feed("\x1bp", 0, out);
  EXPECT_EQ(parser.wait_ms(0), KeyParser::ESC_WAIT_MS);
  parser.feed("\r", 10, out);
  parser.feed("\x1bp", 100, out);
  parser.feed("\r", 100 + KeyParser::ESC_WAIT_MS, out);
  EXPECT_EQ(out.keys, (Bytes{0, 0x3B, 0, 0x19, 13}));
}

// A lone ESC waits; within the wait its next byte decides, after it Esc stands.
TEST(KeyParser, TheEscWait) {
  struct Case {
    const char* what;
    std::string first;
    int gap_ms;
    std::string second;
    Bytes keys;
  };
  const Case cases[] = {
      {"Esc alone", "\x1b", 0, "", {27}},
      {"ESC and x within the wait: Alt-x", "\x1b", 10, "x", ext(0x2D)},
      {"ESC, then x after the wait: Esc and x", "\x1b", 30, "x", {27, 'x'}},
      {"a sequence cut across reads", "\x1b[", 5, "B", ext(0x50)},
      {"a sequence cut short is dropped", "\x1b[1;", 30, "B", {'B'}},
      {"ESC [ alone: nothing", "\x1b[", 30, "", {}},
      {"ESC O alone: Alt-O", "\x1bO", 30, "", ext(0x18)},
      {"a mouse report cut short", "\x1b[M !", 30, "x", {'x'}},
      {"a character cut across reads", "\xc3", 500, "\xa9", {0x82}},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    ParsedInput out;
    parser.feed(c.first, 100, out);
    if (!c.first.empty() && c.first[0] == '\x1b') {
      EXPECT_EQ(parser.wait_ms(100), KeyParser::ESC_WAIT_MS) << c.what;
    }
    parser.tick(100 + c.gap_ms, out);
    parser.feed(c.second, 100 + c.gap_ms, out);
    parser.tick(10000, out);
    EXPECT_EQ(out.keys, c.keys) << c.what;
    EXPECT_EQ(parser.wait_ms(10000), -1) << c.what;
  }
  KeyParser idle;
  EXPECT_EQ(idle.wait_ms(0), -1);

  // When the wait says nothing is left, the Esc stands: a reader told to sleep 0 ms never
  // finds the parser with nothing to do.
  KeyParser edge;
  ParsedInput out;
  edge.feed("\x1b", 100, out);
  EXPECT_EQ(edge.wait_ms(100 + KeyParser::ESC_WAIT_MS), 0);
  edge.tick(100 + KeyParser::ESC_WAIT_MS, out);
  EXPECT_EQ(out.keys, (Bytes{27}));
  EXPECT_FALSE(edge.pending());
}

// The start's answers as a terminal sends them, cut in two at every byte, the second piece
// up to the give-up later: no key comes of them, the answers are all reported, and the
// short Esc wait is back after the attributes answer. The one cut that cannot be told from
// a typed Esc is right after the very first ESC, before the terminal has answered anything:
// there the short wait decides, so that a terminal that never answers does not slow Esc.
TEST(KeyParser, AnswersCutInTwoGiveNoKey) {
  const std::string answers =
      "\x1b[?1u\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?1007;2$y\x1b[?2004;1$y\x1b[?62;22c";
  for (const int gap_ms : {1, KeyParser::ESC_WAIT_MS + 1, 1000, KeyParser::ANSWER_GIVE_UP_MS - 11}) {
    for (std::size_t cut = 1; cut < answers.size(); ++cut) {
      KeyParser parser({{"\x1b[A", HostKey::Up}, {"\x1bOu", HostKey::F6}});
      parser.expect_answers(0);
      ParsedInput out;
      parser.feed(answers.substr(0, cut), 10, out);
      const int late_ms = cut == 1 ? 1 : gap_ms;  // see above
      parser.tick(10 + late_ms - 1, out);
      parser.feed(answers.substr(cut), 10 + late_ms, out);
      const std::string what = std::to_string(gap_ms) + " ms after byte " + std::to_string(cut);
      EXPECT_TRUE(out.keys.empty()) << what;
      EXPECT_TRUE(out.protocol_reply && out.attributes_reply) << what;
      EXPECT_EQ(out.background_light, 0) << what;
      EXPECT_EQ(out.mode_reports.size(), 2u) << what;
      parser.feed("\x1b", 10 + late_ms + 1, out);
      EXPECT_EQ(parser.wait_ms(10 + late_ms + 1), KeyParser::ESC_WAIT_MS) << what;
    }
  }
}

// Esc waits only the short wait while nothing has been answered (a silent terminal), and
// is Esc also when it came right before the answers, in the same read or apart. Once the
// terminal has begun to answer, a lone ESC waits for the rest until the give-up.
TEST(KeyParser, EscAroundTheAnswers) {
  {
    KeyParser parser;
    parser.expect_answers(0);
    ParsedInput out;
    parser.feed("\x1b", 100, out);
    EXPECT_EQ(parser.wait_ms(100), KeyParser::ESC_WAIT_MS);
    parser.tick(100 + KeyParser::ESC_WAIT_MS, out);
    EXPECT_EQ(out.keys, (Bytes{27}));
  }
  for (const std::string& answer : {std::string("\x1b[?1u"), std::string("\x1b[?62;22c"),
                                    std::string("\x1b[?2004;2$y"),
                                    std::string("\x1b]11;rgb:ffff/ffff/ffff\x1b\\")}) {
    KeyParser parser;
    parser.expect_answers(0);
    ParsedInput out;
    parser.feed("x\x1b" + answer + "y", 100, out);
    EXPECT_EQ(out.keys, (Bytes{'x', 27, 'y'})) << answer.substr(1);
  }
  KeyParser parser;
  parser.expect_answers(0);
  ParsedInput out;
  parser.feed("\x1b[?1u\x1b", 100, out);
  EXPECT_EQ(parser.wait_ms(100), KeyParser::ANSWER_GIVE_UP_MS - 100);
  parser.tick(KeyParser::ANSWER_GIVE_UP_MS - 1, out);
  EXPECT_TRUE(out.keys.empty());
  parser.tick(KeyParser::ANSWER_GIVE_UP_MS, out);
  EXPECT_EQ(out.keys, (Bytes{27}));
  // The attributes answer ends the wait for answers: the short wait is back at once.
  KeyParser closed;
  closed.expect_answers(0);
  closed.feed("\x1b[?1u\x1b[?62c\x1b", 100, out);
  EXPECT_EQ(closed.wait_ms(100), KeyParser::ESC_WAIT_MS);
}

// A paste whose end marker got lost ends when the bytes pause, so Esc works again.
TEST(KeyParser, APasteWithoutItsEndEndsAtAPause) {
  KeyParser parser;
  ParsedInput out;
  parser.feed("\x1b[200~a\x1b", 0, out);
  parser.tick(KeyParser::ESC_WAIT_MS, out);
  parser.feed("\x1b", KeyParser::PASTE_GAP_MS - 1, out);
  EXPECT_TRUE(parser.in_paste());
  parser.feed("\x03", 2 * KeyParser::PASTE_GAP_MS, out);
  EXPECT_FALSE(parser.in_paste());
  EXPECT_EQ(out.keys, (Bytes{'a', 3}));
}

// Outside a UTF-8 locale typed bytes are read in the locale's character set: in the C
// locale a byte above 127 is no key and costs nothing else; in a locale whose set the C
// library decodes (here C.UTF-8 through mbrtowc), its characters become code page 437.
TEST(KeyParser, BytesAbove127InTheLocalesCharacterSet) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  {
    KeyParser parser({}, false);
    ParsedInput out;
    parser.feed("\xc3\xa9z\x1b\xe9" "a", 0, out);
    EXPECT_EQ(out.keys, (Bytes{'z', 'a'}));
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  {
    KeyParser parser({}, false);
    ParsedInput out;
    parser.feed("\xc3\xa9z\xe2\x95\x90\xe2\x86\x90\xc3\r", 0, out);
    EXPECT_EQ(out.keys, (Bytes{0x82, 'z', 0xCD, 13}));
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace platform
