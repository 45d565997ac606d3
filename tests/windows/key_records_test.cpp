// The Windows console's key records as PC key bytes: named keys with their modifiers,
// typed characters (AltGr's among them), Alt and Ctrl with the main block's keys, and the
// records that give nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/windows/key_records.h"

namespace platform::windows_console {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr DWORD ALTGR = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

struct RecordCase {
  const char* name;
  bool down;
  WORD repeat;
  WORD virtual_key;
  WORD scan_code;
  wchar_t ch;
  DWORD state;
  Bytes expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class KeyRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(KeyRecordTest, GivesThePcKeyBytes) {
  const RecordCase& c = GetParam();
  KEY_EVENT_RECORD record{};
  record.bKeyDown = c.down ? TRUE : FALSE;
  record.wRepeatCount = c.repeat;
  record.wVirtualKeyCode = c.virtual_key;
  record.wVirtualScanCode = c.scan_code;
  record.uChar.UnicodeChar = c.ch;
  record.dwControlKeyState = c.state;
  Bytes out;
  append_key_record(record, out);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, KeyRecordTest,
    ::testing::Values(
        // Named keys, plain and modified, through the PC's table.
        RecordCase{"Down", true, 1, VK_DOWN, 0x50, 0, ENHANCED_KEY, {0, 0x50}},
        RecordCase{"PgDn", true, 1, VK_NEXT, 0x51, 0, ENHANCED_KEY, {0, 0x51}},
        RecordCase{"F1", true, 1, VK_F1, 0x3B, 0, 0, {0, 0x3B}},
        RecordCase{"F11HasThePcCodeNotItsScanCode", true, 1, VK_F11, 0x57, 0, 0, {0, 0x85}},
        RecordCase{"ShiftF1", true, 1, VK_F1, 0x3B, 0, SHIFT_PRESSED, {0, 0x54}},
        RecordCase{"CtrlF6", true, 1, VK_F6, 0x40, 0, RIGHT_CTRL_PRESSED, {0, 0x63}},
        RecordCase{"AltF9", true, 1, VK_F9, 0x43, 0, LEFT_ALT_PRESSED, {0, 0x70}},
        RecordCase{"CtrlPgDn", true, 1, VK_NEXT, 0x51, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY,
                   {0, 0x76}},
        RecordCase{"KeypadEndWithNumLockOff", true, 1, VK_END, 0x4F, 0, 0, {0, 0x4F}},
        RecordCase{"Enter", true, 1, VK_RETURN, 0x1C, L'\r', 0, {13}},
        RecordCase{"CtrlEnter", true, 1, VK_RETURN, 0x1C, L'\n', LEFT_CTRL_PRESSED, {10}},
        RecordCase{"Backspace", true, 1, VK_BACK, 0x0E, 8, 0, {8}},
        RecordCase{"ShiftTab", true, 1, VK_TAB, 0x0F, 9, SHIFT_PRESSED, {0, 0x0F}},
        // Esc comes with or without its character; Alt-Esc is a key of its own.
        RecordCase{"EscWithoutCharacter", true, 1, VK_ESCAPE, 0x01, 0, 0, {27}},
        RecordCase{"EscWithCharacter", true, 1, VK_ESCAPE, 0x01, 27, 0, {27}},
        RecordCase{"AltEsc", true, 1, VK_ESCAPE, 0x01, 0, LEFT_ALT_PRESSED, {0, 0x01}},
        // Typed characters, as their code page 437 byte.
        RecordCase{"Letter", true, 1, 'A', 0x1E, L'a', 0, {'a'}},
        RecordCase{"ShiftedLetter", true, 1, 'A', 0x1E, L'A', SHIFT_PRESSED, {'A'}},
        RecordCase{"LetterOutsideAscii", true, 1, 0, 0, L'\u00e9', 0, {0x82}},
        RecordCase{"NoCodePage437Byte", true, 1, 0, 0, L'\u20ac', 0, {}},
        RecordCase{"KeypadDigitWithNumLockOn", true, 1, VK_NUMPAD2, 0x50, L'2', NUMLOCK_ON,
                   {'2'}},
        RecordCase{"AltGrTypesItsCharacter", true, 1, 'Q', 0x10, L'@', ALTGR, {'@'}},
        RecordCase{"AltGrOutsideAscii", true, 1, VK_OEM_4, 0x0C, L'\u00df', ALTGR, {0xE1}},
        RecordCase{"Repeated", true, 3, 'X', 0x2D, L'x', 0, {'x', 'x', 'x'}},
        // Ctrl with the main block: the PC's control codes; Ctrl-C is a key here.
        RecordCase{"CtrlC", true, 1, 'C', 0x2E, 3, LEFT_CTRL_PRESSED, {3}},
        RecordCase{"CtrlBackslashIsNoBreak", true, 1, VK_OEM_5, 0x2B, 0x1C, LEFT_CTRL_PRESSED,
                   {0x1C}},
        RecordCase{"CtrlLetterWithoutCharacter", true, 1, 'L', 0x26, 0, LEFT_CTRL_PRESSED, {12}},
        RecordCase{"Ctrl2", true, 1, '2', 0x03, 0, LEFT_CTRL_PRESSED, {0, 3}},
        // Alt with the main block: the PC's Alt codes, by the key, whatever it types.
        RecordCase{"AltX", true, 1, 'X', 0x2D, L'x', LEFT_ALT_PRESSED, {0, 0x2D}},
        RecordCase{"AltXWithoutCharacter", true, 1, 'X', 0x2D, 0, LEFT_ALT_PRESSED, {0, 0x2D}},
        RecordCase{"Alt1", true, 1, '1', 0x02, L'1', LEFT_ALT_PRESSED, {0, 0x78}},
        RecordCase{"AltComma", true, 1, VK_OEM_COMMA, 0x33, L',', LEFT_ALT_PRESSED, {}},
        RecordCase{"CtrlAltLetterIsAlt", true, 1, 'X', 0x2D, 0, ALTGR, {0, 0x2D}},
        // Nothing: releases, modifier keys alone; a character entered with Alt and the
        // keypad comes with the release of Alt.
        RecordCase{"Release", false, 1, VK_DOWN, 0x50, 0, ENHANCED_KEY, {}},
        RecordCase{"ShiftAlone", true, 1, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED, {}},
        RecordCase{"AltAlone", true, 1, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED, {}},
        RecordCase{"AltKeypadCharacter", false, 1, VK_MENU, 0x38, L'\u00e9', 0, {0x82}}),
    [](const ::testing::TestParamInfo<RecordCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace platform::windows_console
