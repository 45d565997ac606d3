// The edit's host side on Windows (see editor_run.h): a fresh file in the user's temporary
// folder, the editor (notepad unless VISUAL or EDITOR names another) started with
// CreateProcess, and the answer read from the standard input.
#include "platform/pc/editor_run.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string system_text(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return message;
}

}  // namespace

// The user's temporary folder is the user's own; the name is made new there.
TemporaryFile make_temporary_file(std::string_view prefix, std::string_view suffix) {
  char dir[MAX_PATH + 1] = {};
  if (GetTempPathA(sizeof dir, dir) == 0) return {{}, system_text(GetLastError())};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = std::string(dir) + std::string(prefix) +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount() + attempt) + std::string(suffix);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return {name, {}};
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return {{}, system_text(GetLastError())};
  }
  return {{}, system_text(ERROR_FILE_EXISTS)};
}

void remove_temporary_file(const std::string& path) {
  if (!path.empty()) DeleteFileA(path.c_str());
}

// The command line is the editor's value and the quoted file; no shell reads it.
EditorEnd run_editor(const std::string& path) {
  EditorEnd end;
  end.editor = variable("VISUAL");
  if (end.editor.empty()) end.editor = variable("EDITOR");
  if (end.editor.empty()) end.editor = "notepad";
  std::string command = end.editor + " \"" + path + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    end.error = system_text(GetLastError());
    return end;
  }
  end.started = true;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  end.exit_code = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return end;
}

bool input_is_terminal() { return _isatty(_fileno(stdin)) != 0; }

std::optional<std::string> read_input_line() {
  std::string line;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace platform
