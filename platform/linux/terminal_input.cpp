// The terminal input: the read side of the terminal. Owns the key parser, the wait for
// bytes (poll on the terminal and the break pipe, which resizes and continues wake too),
// and the keyboard protocol's query and enable. terminfo is asked only for key strings.
#include "platform/linux/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/break_signal.h"
#include "platform/linux/fd_write.h"
#include "platform/linux/terminfo.h"

namespace platform {

namespace {

// A background answer this long after the device attributes answer still decides the look:
// GNU screen answers the attributes itself and passes the background query on to the
// terminal outside it, whose answer follows a round trip later (up to about 500 ms each way
// over a slow link).
constexpr int LATE_BACKGROUND_MS = 1000;
// The keyboard protocol, the background colour (OSC 11), the modes whose state is given
// back at the end (alternate scroll 1007, bracketed paste 2004, by DECRQM), and the device
// attributes last: every terminal answers those, after the answers it has to the others.
constexpr const char* KEYBOARD_QUERY = "\x1b[?u";
constexpr const char* BACKGROUND_QUERY = "\x1b]11;?\x1b\\";
constexpr const char* MODE_AND_ATTRIBUTES_QUERIES = "\x1b[?1007$p\x1b[?2004$p\x1b[c";
// Only "disambiguate escape codes": Esc comes as ESC [ 27 u, so it needs no wait.
constexpr const char* PROTOCOL_ON = "\x1b[>1u";
constexpr const char* PROTOCOL_POP = "\x1b[<u";
// The same flags set again on the mode pushed, for a terminal that may have lost them.
constexpr const char* PROTOCOL_AGAIN = "\x1b[=1;1u";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void drain(int fd) {
  char drained[64];
  while (read(fd, drained, sizeof drained) > 0) {
  }
}

// The key strings terminfo knows for the terminal. Its keypad corner keys (ka1 ...) are
// left out: they are the keypad's digits in application mode. The cursor and editing keys
// come first, so that where a description gives two keys one string (cons25's kcbt and
// kf14), the first one named wins.
std::vector<TerminalKeyString> terminfo_key_strings() {
  struct Name {
    const char* cap;
    HostKey key;
  };
  static constexpr Name NAMES[] = {
      {"kcuu1", HostKey::Up},     {"kcud1", HostKey::Down},  {"kcub1", HostKey::Left},
      {"kcuf1", HostKey::Right},  {"khome", HostKey::Home},  {"kend", HostKey::End},
      {"kpp", HostKey::PgUp},     {"knp", HostKey::PgDn},    {"kich1", HostKey::Insert},
      {"kdch1", HostKey::Delete}, {"kcbt", HostKey::BackTab}, {"kent", HostKey::Enter},
      {"kfnd", HostKey::Home},    {"kslt", HostKey::End},
  };
  std::vector<TerminalKeyString> strings;
  for (const Name& n : NAMES) {
    std::string bytes = terminfo::string_capability(n.cap);
    if (!bytes.empty()) strings.push_back({std::move(bytes), n.key});
  }
  // kf1 to kf12 are the function keys, kf13 to kf24 the same with Shift, kf25 to kf36 with
  // Ctrl, as terminfo's descriptions number them.
  static constexpr HostKey F_KEYS[] = {HostKey::F1, HostKey::F2, HostKey::F3,  HostKey::F4,
                                       HostKey::F5, HostKey::F6, HostKey::F7,  HostKey::F8,
                                       HostKey::F9, HostKey::F10, HostKey::F11, HostKey::F12};
  for (int number = 1; number <= 36; ++number) {
    std::string bytes = terminfo::string_capability(("kf" + std::to_string(number)).c_str());
    if (bytes.empty()) continue;
    const int group = (number - 1) / 12;
    const KeyMods mods{group == 1, false, group == 2};
    strings.push_back({std::move(bytes), F_KEYS[(number - 1) % 12], mods});
  }
  return strings;
}

}  // namespace

TerminalInput::TerminalInput(int tty_fd, int out_fd, bool utf8, void (*on_protocol_on)())
    : tty_fd_(tty_fd),
      out_fd_(out_fd),
      protocol_on_hook_(on_protocol_on),
      parser_(terminfo_key_strings(), utf8) {}

TerminalInput::~TerminalInput() = default;

// A terminal that is gone loses the bytes.
void TerminalInput::send(const std::string& bytes) const { write_all(out_fd_, bytes); }

void TerminalInput::start(bool ask_background) {
  // Keys typed before the queries go out are keys for certain: read before asking.
  if (tty_fd_ >= 0) {
    struct pollfd fd = {tty_fd_, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
      ParsedInput parsed;
      if (!read_available(now_ms(), parsed)) break;
      handle(parsed, typed_ahead_);
    }
  }
  std::string queries = KEYBOARD_QUERY;
  if (ask_background) queries += BACKGROUND_QUERY;
  send(queries + MODE_AND_ATTRIBUTES_QUERIES);
  awaiting_answer_ = true;
  asked_ms_ = now_ms();
  parser_.expect_answers(asked_ms_);
}

// The answers to our queries are acted on here; keys go to the queue, break to its flag.
void TerminalInput::handle(const ParsedInput& parsed, std::deque<std::uint8_t>& keys) {
  if (parsed.protocol_reply && awaiting_answer_ && !protocol_on_) {
    protocol_on_ = true;
    if (protocol_on_hook_ != nullptr) protocol_on_hook_();
    send(PROTOCOL_ON);
  }
  note_answers(parsed);
  if (parsed.attributes_reply && awaiting_answer_) {
    awaiting_answer_ = false;
    closed_ms_ = now_ms();
    if (answers_closed_hook_ != nullptr) answers_closed_hook_();
  }
  if (parsed.is_break) raise_break();
  keys.insert(keys.end(), parsed.keys.begin(), parsed.keys.end());
}

// Reads what the terminal holds now; false when the terminal is gone.
bool TerminalInput::read_available(std::int64_t now, ParsedInput& parsed) {
  char buffer[4096];
  const ssize_t n = read(tty_fd_, buffer, sizeof buffer);
  if (n > 0) {
    parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now, parsed);
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

InputEvent TerminalInput::wait(int timeout_ms, std::deque<std::uint8_t>& keys) {
  if (!typed_ahead_.empty()) {
    keys.insert(keys.end(), typed_ahead_.begin(), typed_ahead_.end());
    typed_ahead_.clear();
    return InputEvent::Nothing;
  }
  const std::int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  // A wait of 0 still looks at the terminal once.
  for (bool looked = false;; looked = true) {
    const std::int64_t now = now_ms();
    ParsedInput parsed;
    parser_.tick(now, parsed);
    handle(parsed, keys);
    if (!parsed.keys.empty()) return InputEvent::Nothing;
    if (break_pending()) return InputEvent::Nothing;
    // Without a sequence pending and without a time limit, the sleep has no end but input.
    int sleep_ms = parser_.wait_ms(now);
    if (deadline >= 0) {
      const std::int64_t left = deadline - now;
      if (left <= 0 && sleep_ms != 0 && looked) return InputEvent::Nothing;
      if (sleep_ms < 0 || left < sleep_ms) sleep_ms = static_cast<int>(left < 0 ? 0 : left);
    }
    struct pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {break_wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, sleep_ms);
    if (ready < 0) return InputEvent::Nothing;  // a signal: the caller looks at the flags
    if (fds[1].revents & POLLIN) {
      drain(fds[1].fd);
      return InputEvent::Nothing;
    }
    if (fds[0].revents & POLLIN) {
      ParsedInput read_in;
      if (!read_available(now_ms(), read_in)) return InputEvent::HungUp;
      handle(read_in, keys);
      // A background answer may change the look: the caller draws again first.
      if (!read_in.keys.empty() || read_in.background_light >= 0) return InputEvent::Nothing;
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return InputEvent::HungUp;
    }
  }
}

// The background colour (while it may still decide the look) and the mode reports,
// whenever they come.
void TerminalInput::note_answers(const ParsedInput& parsed) {
  if (parsed.protocol_reply || parsed.attributes_reply || parsed.background_light >= 0 ||
      !parsed.mode_reports.empty())
    answers_begun_ = true;
  if (parsed.background_light >= 0 &&
      (awaiting_answer_ || now_ms() - closed_ms_ <= LATE_BACKGROUND_MS))
    background_light_ = parsed.background_light;
  if (mode_report_hook_ == nullptr) return;
  for (const ParsedInput::ModeReport& report : parsed.mode_reports)
    mode_report_hook_(report.mode, report.state);
}

// Only a terminal that has begun to answer is waited for: one that has said nothing yet
// (a pseudo-terminal that never answers) would cost every end the whole give-up time.
void TerminalInput::settle() {
  mode_report_hook_ = nullptr;  // ending: a mode reported now is no longer set
  answers_closed_hook_ = nullptr;
  while (awaiting_answer_ && answers_begun_) {
    const std::int64_t left = asked_ms_ + KeyParser::ANSWER_GIVE_UP_MS - now_ms();
    if (left <= 0) break;
    struct pollfd fd = {tty_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(fd.revents & POLLIN)) break;
    ParsedInput parsed;
    if (!read_available(now_ms(), parsed)) break;
    if (parsed.attributes_reply) awaiting_answer_ = false;
    note_answers(parsed);
  }
  awaiting_answer_ = false;
}

const char* keyboard_take_bytes() { return PROTOCOL_ON; }
const char* keyboard_give_back_bytes() { return PROTOCOL_POP; }
const char* keyboard_again_bytes() { return PROTOCOL_AGAIN; }

}  // namespace platform
