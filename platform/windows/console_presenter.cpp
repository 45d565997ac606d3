// The Windows console presenter (see console_presenter.h). The screen goes through
// ConsoleScreen onto the program's own screen buffer; the key wait sleeps in
// WaitForMultipleObjects on the console input and the break event, with no timeout while
// the program waits for a key, so an idle program never wakes.
#include "platform/windows/console_presenter.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/pc/break_flag.h"
#include "platform/windows/break_handler.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/key_records.h"

namespace platform::windows_console {

namespace {

constexpr std::uint8_t CTRL_L = 12;
constexpr DWORD INPUT_RECORDS_PER_READ = 64;
constexpr std::size_t TITLE_LEN_MAX = 1024;

// The Win32 calls behind ConsoleScreen, on the program's screen buffer; view coordinates
// are those of the buffer's window.
class BufferSink : public ConsoleSink {
 public:
  BufferSink(HANDLE buffer, std::wstring user_title)
      : buffer_(buffer), user_title_(std::move(user_title)) {}

  // The top left cell of the buffer's window.
  void set_origin(SHORT left, SHORT top) {
    left_ = left;
    top_ = top;
  }

  void write_cells(int left, int top, int width, int height, const CHAR_INFO* cells) override {
    SMALL_RECT area{static_cast<SHORT>(left_ + left), static_cast<SHORT>(top_ + top),
                    static_cast<SHORT>(left_ + left + width - 1),
                    static_cast<SHORT>(top_ + top + height - 1)};
    WriteConsoleOutputW(buffer_, cells,
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &area);
  }

  void move_rows(int left, int right, int from_top, int from_bottom, int to_top, int clip_top,
                 int clip_bottom, CHAR_INFO fill) override {
    const SMALL_RECT from{static_cast<SHORT>(left_ + left), static_cast<SHORT>(top_ + from_top),
                          static_cast<SHORT>(left_ + right),
                          static_cast<SHORT>(top_ + from_bottom)};
    const SMALL_RECT clip{static_cast<SHORT>(left_ + left), static_cast<SHORT>(top_ + clip_top),
                          static_cast<SHORT>(left_ + right),
                          static_cast<SHORT>(top_ + clip_bottom)};
    ScrollConsoleScreenBufferW(
        buffer_, &from, &clip,
        COORD{static_cast<SHORT>(left_ + left), static_cast<SHORT>(top_ + to_top)}, &fill);
  }

  void clear() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
    const DWORD count = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(buffer_, L' ', count, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_, 7, count, COORD{0, 0}, &done);
  }

  void set_cursor(int col, int row, bool visible) override {
    CONSOLE_CURSOR_INFO cursor{25, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(buffer_, &cursor);
    SetConsoleCursorPosition(
        buffer_, COORD{static_cast<SHORT>(left_ + col), static_cast<SHORT>(top_ + row)});
  }

  void set_title(const std::wstring& title) override {
    SetConsoleTitleW(title.empty() ? user_title_.c_str() : title.c_str());
  }

 private:
  HANDLE buffer_;
  std::wstring user_title_;
  SHORT left_ = 0, top_ = 0;
};

class ConsolePresenter : public Presenter {
 public:
  ConsolePresenter(HANDLE input, HANDLE user_output, HANDLE buffer, DWORD user_input_mode,
                   std::wstring user_title, const std::wstring& title)
      : input_(input),
        user_output_(user_output),
        buffer_(buffer),
        user_input_mode_(user_input_mode),
        sink_(buffer, std::move(user_title)),
        screen_(sink_) {
    screen_.set_title(title);
    take_size();
    take_ctrl_c_as_key(input_);
  }
  ~ConsolePresenter() override { shutdown(); }

  void present(const ScreenMemory& screen) override {
    if (down_) return;
    screen_.show(screen);
  }

  void wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) override;

  // The console's own bell.
  void bell() override {
    if (down_) return;
    DWORD written = 0;
    WriteConsoleW(buffer_, L"\a", 1, &written, nullptr);
  }

  // Really waits; a break cuts the wait short.
  void delay(int delay_ms) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    while (!break_pending()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return;
      HANDLE wake = break_wake_event();
      if (wake == nullptr) {
        Sleep(static_cast<DWORD>(left));
        return;
      }
      WaitForSingleObject(wake, static_cast<DWORD>(left));
    }
  }

  // NO_COLOR set and not empty asks for a monochrome display, as on Linux.
  int video_mode() const override {
    const char* no_color = std::getenv("NO_COLOR");
    return no_color != nullptr && *no_color != '\0' ? 7 : 3;
  }

  void shutdown() override {
    if (down_) return;
    down_ = true;
    take_ctrl_c_as_key(nullptr);
    sink_.set_title(L"");
    SetConsoleActiveScreenBuffer(user_output_);
    SetConsoleMode(input_, user_input_mode_);
    CloseHandle(buffer_);
  }

 private:
  // The size of the buffer's window: what the user sees. The buffer is made as large as
  // the window, so that it has no scroll bars.
  void take_size() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
    SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    if (info.dwSize.X != cols || info.dwSize.Y != rows) {
      if (SetConsoleScreenBufferSize(buffer_, COORD{cols, rows}) &&
          GetConsoleScreenBufferInfo(buffer_, &info)) {
        cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
      }
    }
    sink_.set_origin(info.srWindow.Left, info.srWindow.Top);
    screen_.resize(cols, rows);
  }

  void queue_keys(const std::vector<std::uint8_t>& fresh, std::deque<std::uint8_t>& keys);
  bool release_held_keys(std::deque<std::uint8_t>& keys);

  HANDLE input_;
  HANDLE user_output_;
  HANDLE buffer_;
  DWORD user_input_mode_;
  BufferSink sink_;
  ConsoleScreen screen_;
  std::deque<std::uint8_t> held_;  // keys typed while the notice hides the screen
  bool down_ = false;
};

// Ctrl-L first draws the console anew and then is the key it is; while the notice hides
// the screen the keys wait, so that none acts unseen.
void ConsolePresenter::queue_keys(const std::vector<std::uint8_t>& fresh,
                                  std::deque<std::uint8_t>& keys) {
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const bool extended = fresh[i] == 0 && i + 1 < fresh.size();
    if (!extended && fresh[i] == CTRL_L) screen_.redraw();
    std::deque<std::uint8_t>& into = screen_.too_small() ? held_ : keys;
    into.push_back(fresh[i]);
    if (extended) into.push_back(fresh[++i]);  // a scan code is never a key of its own
  }
}

bool ConsolePresenter::release_held_keys(std::deque<std::uint8_t>& keys) {
  if (screen_.too_small() || held_.empty()) return false;
  keys.insert(keys.end(), held_.begin(), held_.end());
  held_.clear();
  return true;
}

// Waits on the console input and the break event at once; a resize is drawn at once and
// the wait goes on.
void ConsolePresenter::wait_input(int timeout_ms, std::deque<std::uint8_t>& keys) {
  if (down_) return;
  if (release_held_keys(keys)) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  HANDLE handles[2] = {input_, break_wake_event()};
  const DWORD handle_count = handles[1] != nullptr ? 2 : 1;
  for (;;) {
    DWORD wait_ms = INFINITE;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      wait_ms = left > 0 ? static_cast<DWORD>(left) : 0;
    }
    const DWORD woke = WaitForMultipleObjects(handle_count, handles, FALSE, wait_ms);
    if (woke == WAIT_TIMEOUT || woke == WAIT_OBJECT_0 + 1) return;
    if (woke != WAIT_OBJECT_0) {
      // The console is gone: waiting for a key would never end.
      raise_break();
      return;
    }
    INPUT_RECORD records[INPUT_RECORDS_PER_READ];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, INPUT_RECORDS_PER_READ, &count)) {
      raise_break();
      return;
    }
    std::vector<std::uint8_t> fresh;
    bool resized = false;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT) append_key_record(records[i].Event.KeyEvent, fresh);
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    }
    if (resized) {
      take_size();
      screen_.redraw();
    }
    release_held_keys(keys);
    queue_keys(fresh, keys);
    if (!keys.empty() || break_pending()) return;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= until) return;
  }
}

}  // namespace

std::unique_ptr<Presenter> make_console_presenter(const std::wstring& title) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0, output_mode = 0;
  if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode)) return nullptr;
  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return nullptr;
  std::wstring user_title(TITLE_LEN_MAX, L'\0');
  user_title.resize(GetConsoleTitleW(user_title.data(), static_cast<DWORD>(user_title.size())));
  if (!SetConsoleActiveScreenBuffer(buffer)) {
    CloseHandle(buffer);
    return nullptr;
  }
  // Keys as records, Ctrl-C among them; resizes reported; the user's quick edit kept.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                            (input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
  return std::make_unique<ConsolePresenter>(input, output, buffer, input_mode,
                                            std::move(user_title), title);
}

}  // namespace platform::windows_console
