// Cells written to the Windows console by vellix for a scroll and a page, against a full
// redraw of the 80x25 screen. The viewer runs in-process on a presenter that takes its keys
// from a script and shows each frame through the console host's ConsoleScreen, whose sink
// only counts; the row moves go out as moves and cost no cell.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

// The viewer's headers before windows.h, whose MAX_PATH macro would meet dos::MAX_PATH.
#include "viewer/viewer.h"
#include "platform/pc/console.h"
#include "platform/testing/seams.h"
#include "platform/windows/console_screen.h"

namespace {

using platform::windows_console::ConsoleScreen;
using platform::windows_console::ConsoleSink;

class CountingSink : public ConsoleSink {
 public:
  void write_cells(int, int, int, int, const CHAR_INFO*) override {}
  void move_rows(int, int, int, int, int, int, int, CHAR_INFO) override { ++moves; }
  void clear() override {}
  void set_cursor(int, int, bool) override {}
  void set_title(const std::wstring&) override {}
  int moves = 0;
};

// The keys in steps: at each wait for a key the cells written since the last wait are the
// cost of the key before it.
class CountingPresenter : public platform::Presenter {
 public:
  explicit CountingPresenter(std::vector<std::vector<std::uint8_t>> steps)
      : steps_(std::move(steps)), screen_(sink_) {
    screen_.resize(80, 25);
  }
  void present(const platform::ScreenMemory& screen) override { screen_.show(screen); }
  void wait_input(int, std::deque<std::uint8_t>& keys) override {
    if (!keys.empty()) return;
    costs.push_back({screen_.cells_written() - counted_, sink_.moves - moves_counted_});
    counted_ = screen_.cells_written();
    moves_counted_ = sink_.moves;
    if (next_ < steps_.size()) keys.insert(keys.end(), steps_[next_].begin(), steps_[next_].end());
    ++next_;
  }
  void bell() override {}
  void delay(int) override {}
  int video_mode() const override { return 3; }
  void shutdown() override {}

  std::vector<std::pair<std::uint64_t, int>> costs;  // cells and moves per step

 private:
  std::vector<std::vector<std::uint8_t>> steps_;
  CountingSink sink_;
  ConsoleScreen screen_;
  std::size_t next_ = 0;
  std::uint64_t counted_ = 0;
  int moves_counted_ = 0;
};

}  // namespace

int main() {
  const std::vector<std::uint8_t> DOWN = {0, 0x50}, PGDN = {0, 0x51}, HOME = {0, 0x47}, ESC = {27};
  auto owned = std::make_unique<CountingPresenter>(
      std::vector<std::vector<std::uint8_t>>{DOWN, PGDN, HOME, ESC});
  CountingPresenter* presenter = owned.get();
  test_seams::set_halt_throws(true);
  console::start(std::move(owned));
  try {
    viewer::run_on_console();
  } catch (const test_seams::ProgramExit&) {
  }
  if (presenter->costs.size() < 4) {
    std::fprintf(stderr, "console_cells_bench: the viewer stopped early\n");
    return 1;
  }
  const double full = 80.0 * 25.0;
  const char* names[] = {"first screen", "Down", "PgDn", "Home after PgDn"};
  std::printf("| vellix on the Windows console | cells | moves | vs full redraw (2000 cells) |\n");
  std::printf("|---|---|---|---|\n");
  for (std::size_t i = 0; i < 4; ++i)
    std::printf("| %s | %llu | %d | %.3f |\n", names[i],
                static_cast<unsigned long long>(presenter->costs[i].first),
                presenter->costs[i].second, static_cast<double>(presenter->costs[i].first) / full);
  return 0;
}
