// The user's character set on Windows: the console's output code page. Text for standard
// output and error is UTF-8 where that page is UTF-8 (65001), ASCII look-alikes elsewhere;
// to a console it goes as its glyphs through the console's wide write, which shows them
// whatever the page, so no byte conversion of the C library comes in between. The command
// line is read wide and kept as UTF-8.
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/windows/win_handles.h"

namespace platform {

bool host_text_is_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

TextEncoding argument_encoding() { return TextEncoding::Utf8; }

void take_host_arguments(int& argc, char**& argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // main's own, as the C library read them
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(host::windows::utf8_of(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

namespace {

constexpr UINT OEM_US = 437;

// The glyphs of the text as UTF-16: ASCII kept as kept says, every other byte its glyph.
std::wstring glyphs_of(std::string_view cp437, AsciiKept kept) {
  std::wstring wide;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool ascii_kept = kept == AsciiKept::All ? byte < 0x80 : byte >= 0x20 && byte < 0x7F;
    wide += ascii_kept ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(cp437_to_unicode(byte));
  }
  return wide;
}

// The bytes for a file or a pipe: under code page 437 the text's own bytes, its control
// bytes as kept says; else as cp437_to_text makes them.
std::string bytes_of(std::string_view cp437, AsciiKept kept) {
  if (GetConsoleOutputCP() != OEM_US) return cp437_to_text(cp437, host_text_is_utf8(), kept);
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    out += control && kept == AsciiKept::Printable ? cp437_to_ascii(byte) : c;
  }
  return out;
}

}  // namespace

bool write_host_line(std::FILE* stream, std::string_view cp437, AsciiKept kept) {
  std::fflush(stream);
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    const std::wstring wide = glyphs_of(cp437, kept) + L"\r\n";
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != 0 &&
           written == wide.size();
  }
  const std::string text = bytes_of(cp437, kept) + "\n";
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace platform
