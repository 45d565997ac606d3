// The answering terminal: scans what the program sent for the sequences it keeps or
// answers, and sends each answer when it is due.
#include "support/answering_terminal.h"

#include <algorithm>
#include <thread>

namespace answering_terminal {

using Clock = std::chrono::steady_clock;

// Members are initialised in the order the class declares them, so b_ already holds the moved
// behaviour when both mode maps are copied from it; start_modes_ is not changed afterwards.
AnsweringTerminal::AnsweringTerminal(pty_terminal::PtyTerminal& terminal, Behaviour behaviour)
    : t_(terminal), b_(std::move(behaviour)), modes_(b_.modes), start_modes_(b_.modes) {}

namespace {

// Numbers between ';'.
std::vector<int> numbers(const std::string& text) {
  // An empty parameter counts as 0 and the last one is pushed after the loop, so the result has at
  // least one element even for empty text: "22;;5" gives 22, 0, 5 and "" gives 0. The callers rely
  // on this when they take front() or n[0].
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

}  // namespace

void AnsweringTerminal::csi(const std::string& body, char final) {
  const bool priv = !body.empty() && body[0] == '?';
  const std::string rest = priv ? body.substr(1) : body;
  if (priv && (final == 'h' || final == 'l')) {
    // One sequence may carry several modes, as in "?1049;25h". A mode missing from the map is not
    // added, so a later question about it is still answered 0.
    for (int mode : numbers(rest))
      if (modes_.count(mode)) modes_[mode] = final == 'h' ? 1 : 2;
  } else if (priv && final == 'p' && !rest.empty() && rest.back() == '$') {
    if (!b_.answers_modes) return;
    // For "?2004$p" rest is "2004$"; without the "$" it gives 2004, and a reset mode is answered
    // "?2004;2$y".
    const int mode = numbers(rest.substr(0, rest.size() - 1)).front();
    const auto known = modes_.find(mode);
    answer("\x1b[?" + std::to_string(mode) + ";" +
           std::to_string(known == modes_.end() ? 0 : known->second) + "$y");
  } else if (priv && final == 'u' && rest.empty()) {
    if (b_.speaks_protocol) answer("\x1b[?0u");
  } else if (!priv && final == 'c' && (rest.empty() || rest == "0")) {
    answer("\x1b[?62;22c");
  } else if (body.size() >= 1 && body[0] == '>' && final == 'u') {
    ++keyboard_stack_;
  } else if (body.size() >= 1 && body[0] == '<' && final == 'u') {
    // A pop on an empty stack leaves the depth at 0, so a later push still counts as 1.
    keyboard_stack_ = std::max(0, keyboard_stack_ - 1);
  } else if (!priv && final == 't') {
    const std::vector<int> n = numbers(rest);
    if (n[0] == 22) ++title_stack_;
    if (n[0] == 23) title_stack_ = std::max(0, title_stack_ - 1);
  }
}

// Scans the output not scanned yet; a sequence cut at the end waits for its rest.
void AnsweringTerminal::scan() {
  const std::string& out = t_.output();
  while (scanned_ < out.size()) {
    const std::size_t esc = out.find('\x1b', scanned_);
    if (esc == std::string::npos) {
      scanned_ = out.size();
      return;
    }
    if (esc + 1 >= out.size()) {
      scanned_ = esc;
      return;
    }
    if (out[esc + 1] == '[') {
      // Parameter bytes lie below 0x40, so the first byte from 0x40 to 0x7E ends the sequence. In
      // "\x1b[?25h" at 0, i stops at 5, the body is "?25" and scanning resumes at 6.
      std::size_t i = esc + 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      if (i >= out.size()) {
        scanned_ = esc;
        return;
      }
      csi(out.substr(esc + 2, i - esc - 2), out[i]);
      scanned_ = i + 1;
    } else if (out[esc + 1] == ']') {
      const std::size_t st = out.find("\x1b\\", esc + 2);
      const std::size_t bel = out.find('\a', esc + 2);
      // npos is the largest size_t, so the minimum is the nearer terminator, and npos only when
      // neither has come.
      const std::size_t end = std::min(st, bel);
      if (end == std::string::npos) {
        scanned_ = esc;
        return;
      }
      // The fifth character compared is the terminator's first byte, so only the bare question
      // matches, not a sequence that sets a colour.
      if (out.compare(esc + 2, 5, "11;?\x1b") == 0 || out.compare(esc + 2, 5, "11;?\a") == 0) {
        if (!b_.background.empty()) answer("\x1b]11;" + b_.background + "\x1b\\");
      }
      scanned_ = end + (end == st ? 2 : 1);
    } else {
      scanned_ = esc + 2;
    }
  }
}

// An answer queued at its latency; the bytes past the cut leave later still.
void AnsweringTerminal::answer(const std::string& bytes) {
  if (b_.silent) return;
  const auto at = Clock::now() + std::chrono::milliseconds(b_.latency_ms);
  // The cut is a position in the whole answer stream. With split_at 10 and two answers of 7 bytes,
  // the first leaves whole; the second begins at 7, so 3 bytes leave on time and 4 after the gap.
  const std::size_t begin = stream_.size();
  stream_ += bytes;
  if (b_.split_at == 0 || b_.split_at <= begin) {
    due_.push_back({at + std::chrono::milliseconds(b_.split_at && b_.split_at <= begin ? b_.split_gap_ms : 0), bytes});
    return;
  }
  const std::size_t head = std::min(bytes.size(), b_.split_at - begin);
  due_.push_back({at, bytes.substr(0, head)});
  if (head < bytes.size())
    due_.push_back({at + std::chrono::milliseconds(b_.split_gap_ms), bytes.substr(head)});
}

void AnsweringTerminal::send_due() {
  const auto now = Clock::now();
  // In the order queued: a later piece never overtakes an earlier one.
  while (!due_.empty() && due_.front().at <= now) {
    t_.send(due_.front().bytes);
    due_.erase(due_.begin());
  }
}

void AnsweringTerminal::step(int timeout_ms) {
  send_due();
  int wait_ms = timeout_ms;
  if (!due_.empty()) {
    // An overdue piece gives a negative remainder, which the clamp turns into no wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        due_.front().at - Clock::now());
    wait_ms = std::clamp(static_cast<int>(left.count()), 0, timeout_ms);
  }
  t_.read_some(wait_ms);
  scan();
  // Answers just queued without latency leave in this same step.
  send_due();
}

bool AnsweringTerminal::run_until(const std::string& needle, std::chrono::milliseconds deadline,
                                  std::size_t from) {
  const auto until = Clock::now() + deadline;
  while (t_.output().find(needle, from) == std::string::npos) {
    if (Clock::now() >= until) return false;
    step(5);
  }
  return true;
}

void AnsweringTerminal::run_for(std::chrono::milliseconds how_long) {
  const auto until = Clock::now() + how_long;
  while (Clock::now() < until) step(5);
}

std::optional<int> AnsweringTerminal::run_until_exit(std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  for (;;) {
    if (std::optional<int> code = t_.wait_exit(std::chrono::milliseconds(5))) {
      // Mode resets written just before the exit must reach modes_ before the caller compares
      // them.
      scan();
      return code;
    }
    if (Clock::now() >= until) return std::nullopt;
    // wait_exit has already spent the pause of this round, so the step only takes what is ready.
    step(0);
  }
}

}  // namespace answering_terminal
