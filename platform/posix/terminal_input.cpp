// The terminal input: the read side of the terminal. Owns the key parser, the wait for
// bytes (poll on the terminal and the break pipe, which resizes and continues wake too),
// and the keyboard protocol's query and enable. terminfo is asked only for key strings.
#include "platform/posix/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/posix/break_signal.h"
#include "platform/posix/fd_write.h"
#include "platform/posix/terminfo.h"

namespace platform {

namespace {

// The answer to our queries comes within a round trip; an end sooner than this after the
// query waits for it, so that it is not left for the shell to read as typed text.
constexpr int ANSWER_WAIT_MS = 200;
constexpr const char* PROTOCOL_QUERY = "\x1b[?u\x1b[c";
// Only "disambiguate escape codes": Esc comes as ESC [ 27 u, so it needs no wait.
constexpr const char* PROTOCOL_ON = "\x1b[>1u";
constexpr const char* PROTOCOL_POP = "\x1b[<u";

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
// left out: they are the keypad's digits in application mode.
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
      {"kfnd", HostKey::Home},    {"kslt", HostKey::End},    {"kf1", HostKey::F1},
      {"kf2", HostKey::F2},       {"kf3", HostKey::F3},      {"kf4", HostKey::F4},
      {"kf5", HostKey::F5},       {"kf6", HostKey::F6},      {"kf7", HostKey::F7},
      {"kf8", HostKey::F8},       {"kf9", HostKey::F9},      {"kf10", HostKey::F10},
      {"kf11", HostKey::F11},     {"kf12", HostKey::F12},
  };
  std::vector<TerminalKeyString> strings;
  for (const Name& n : NAMES) {
    std::string bytes = terminfo::string_capability(n.cap);
    if (!bytes.empty()) strings.push_back({std::move(bytes), n.key});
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

void TerminalInput::start() {
  send(PROTOCOL_QUERY);
  awaiting_answer_ = true;
  asked_ms_ = now_ms();
}

// The answers to our queries are acted on here; keys go to the queue, break to its flag.
void TerminalInput::handle(const ParsedInput& parsed, std::deque<std::uint8_t>& keys) {
  if (parsed.protocol_reply && awaiting_answer_ && !protocol_on_) {
    protocol_on_ = true;
    if (protocol_on_hook_ != nullptr) protocol_on_hook_();
    send(PROTOCOL_ON);
  }
  if (parsed.attributes_reply) awaiting_answer_ = false;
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
  const std::int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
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
      if (left <= 0 && sleep_ms != 0) return InputEvent::Nothing;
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
      if (!read_in.keys.empty()) return InputEvent::Nothing;
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return InputEvent::HungUp;
    }
  }
}

void TerminalInput::settle() {
  std::deque<std::uint8_t> dropped;
  while (awaiting_answer_) {
    const std::int64_t left = asked_ms_ + ANSWER_WAIT_MS - now_ms();
    if (left <= 0) break;
    struct pollfd fd = {tty_fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0 || !(fd.revents & POLLIN)) break;
    ParsedInput parsed;
    if (!read_available(now_ms(), parsed)) break;
    if (parsed.attributes_reply) awaiting_answer_ = false;
  }
  awaiting_answer_ = false;
}

const char* keyboard_take_bytes() { return PROTOCOL_ON; }
const char* keyboard_give_back_bytes() { return PROTOCOL_POP; }

}  // namespace platform
