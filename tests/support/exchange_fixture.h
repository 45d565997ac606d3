// In-process runs of the viewer's export, import and self-update on the headless console,
// in a fresh working directory: the document record is saved
// before and given back after each test, each test has a fresh viewer state, and a program
// end comes back as its exit code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "viewer/exchange.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/viewer_document.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace exchange_test {

using namespace viewer;
using viewer_document::document;

using Bytes = std::vector<std::uint8_t>;
using Keys = std::vector<std::uint8_t>;

inline Bytes read_bytes(const std::filesystem::path& p) {
  const std::string data = file_bytes::read_all(p);
  return Bytes(data.begin(), data.end());
}
inline std::string read_text(const std::filesystem::path& p) { return file_bytes::read_all(p); }
inline void write_bytes(const std::filesystem::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}
inline void write_bytes(const std::filesystem::path& p, const Bytes& data) {
  write_bytes(p, std::string(data.begin(), data.end()));
}

// The text of a screen row.
inline std::string screen_row(int row) {
  const platform::ScreenMemory& s = console::screen();
  std::string text;
  for (int col = 1; col <= platform::SCREEN_COLS; ++col) text += static_cast<char>(s.char_at(col, row));
  return text;
}

class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_record_, &document, sizeof document);
    dir_ = temp_dir::make("vellix-exchange");
    ASSERT_FALSE(dir_.empty());
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    test_seams::set_halt_throws(true);
    test_seams::set_own_path((dir_ / "vellix").string());
    start_console({});
    state_.export_file.name = "vellix";
    state_.export_file.path = "vellix.TXT";
  }
  void TearDown() override {
    std::memcpy(&document, &saved_record_, sizeof document);
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    for (auto& entry : std::filesystem::directory_iterator(dir_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  // A fresh headless console whose script holds keys.
  void start_console(const Keys& keys) {
    auto presenter = std::make_unique<platform::HeadlessPresenter>(keys);
    presenter_ = presenter.get();
    test_seams::reset_break();
    console::start(std::move(presenter));
  }

  // Runs op; answers the exit code when it ended the program, nothing when it returned.
  static std::optional<int> run(const std::function<void()>& op) {
    try {
      op();
    } catch (const test_seams::ProgramExit& end) {
      return end.exit_code;
    }
    return std::nullopt;
  }

  // A document of "Line NNN" lines, title "Title", with the given last line.
  static void numbered_document(int maxent) {
    document.lines[0].assign("Title");
    for (int i = 1; i < RECORD_LINES; ++i) document.lines[i].assign("Line " + std::to_string(i));
    document.last_line = static_cast<std::int16_t>(maxent);
  }

  // The export, the import and the self-update on state_; the key the export or the import
  // answers is kept in answered_key_.
  std::optional<int> run_export() {
    return run([this] { answered_key_ = export_text(state_); });
  }
  std::optional<int> run_import() {
    return run([this] { answered_key_ = import_text(state_); });
  }
  std::optional<int> run_store() {
    return run([this] { store_document(state_); });
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  std::filesystem::path dir_;
  ViewerState state_;
  std::optional<std::uint8_t> answered_key_;
  platform::HeadlessPresenter* presenter_ = nullptr;

 private:
  std::filesystem::path old_cwd_;
  DocumentRecord saved_record_;
};

// Makes a file read-only in DOS's sense: no write permission bit at all.
inline void make_read_only(const std::filesystem::path& p) {
  using std::filesystem::perms;
  std::filesystem::permissions(p, perms::owner_read | perms::group_read | perms::others_read);
}

}  // namespace exchange_test
