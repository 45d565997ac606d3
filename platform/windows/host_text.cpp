// The user's character set on Windows: the console's output code page. Text for standard
// output and error is UTF-8 where that page is UTF-8 (65001), ASCII look-alikes elsewhere.
// The command line is read wide and kept as UTF-8.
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

}  // namespace platform
