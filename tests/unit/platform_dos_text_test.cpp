// DOS text files: where a line ends on reading (CR, CR LF, a lone LF where the text holds no
// CR, Ctrl-Z, the cut at the maximum), lines across the buffer's edge, the end where a 32-bit position ends, CR LF on writing,
// the direction a file is open in, and the empty name as the standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_files.h"
#include "support/dos_temp_dir.h"
#include "support/sparse_file.h"

namespace {

using dos_test::read_file;
using dos_test::write_file;

class DosTextTest : public dos_test::TempDirTest {};

// Reads the file's lines as an import does: up to max_chars each, until the end.
std::vector<std::string> lines_of(
    const std::string& name, std::size_t max_chars,
    dos::LoneLineFeed lone_lf = dos::LoneLineFeed::EndsLineWithoutCr) {
  dos::TextFile f;
  dos::assign(f, name);
  dos::reset(f);
  EXPECT_EQ(dos::io_result(), 0);
  std::vector<std::string> lines;
  while (!dos::eof(f) && lines.size() < 1000) {
    std::string line;
    dos::read_line(f, max_chars, line, lone_lf);
    lines.push_back(line);
  }
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  return lines;
}

TEST_F(DosTextTest, LinesEndAtCrAndTheTextAtCtrlZ) {
  using Lines = std::vector<std::string>;
  using dos::LoneLineFeed;
  struct Case {
    std::string bytes;
    std::size_t max_chars;
    Lines lines;
    LoneLineFeed lone_lf = LoneLineFeed::EndsLineWithoutCr;
  } const cases[] = {
      {"", 79, {}},
      {"A\r\nB\r\n", 79, {"A", "B"}},
      {"A\r\nB", 79, {"A", "B"}},  // the last line needs no end
      {"A\rB\r", 79, {"A", "B"}},
      // A lone LF ends a line only in a text without any CR, before or after it; else it
      // is a character of its line.
      {"A\nB\n\nC", 79, {"A", "B", "", "C"}},
      {"A\nB\r\nC", 79, {"A\nB", "C"}},
      {"A\r\n\nB", 79, {"A", "\nB"}},  // only one LF belongs to a CR's line end
      {"A\n\rB\n", 79, {"A\n", "B\n"}},
      {"A\nB\x1A\r", 79, {"A", "B"}},  // a CR after the Ctrl-Z is not in the text
      {"A\n" + std::string(300000, 'x') + "\r", 79, {"A\n" + std::string(77, 'x')}},
      {"ABCDE\nXY", 3, {"ABC", "XY"}},   // the rest of a long line is skipped to an LF
      {"ABCDE\nXY\rZ", 3, {"ABC", "Z"}},  // ... and past it to the CR
      // Where LF is the form's line end, it always is one.
      {"A\nB\r\nC", 79, {"A", "B", "C"}, LoneLineFeed::EndsLine},
      {"A\n\rB\n", 79, {"A", "", "B"}, LoneLineFeed::EndsLine},
      {"A\r\r\nB", 79, {"A", "", "B"}},
      {"A\r\n\r\n", 79, {"A", ""}},
      {"A\x1A\r\nB\r\n", 79, {"A"}},
      {"\x1A" "B", 79, {}},
      {"ABCDEFG\r\nXY", 3, {"ABC", "XY"}},  // the rest of a long line is skipped
      {"ABCDE\x1A" "FG\r\nXY", 3, {"ABC"}},   // ... but not past a Ctrl-Z
      {"ABCDE\rXY\x1A" "Z", 3, {"ABC", "XY"}},  // ... and stops at the CR before one
      {"ABC\r\nD", 3, {"ABC", "D"}},
  };
  for (const Case& c : cases) {
    write_file("IN.TXT", c.bytes);
    EXPECT_EQ(lines_of("IN.TXT", c.max_chars, c.lone_lf), c.lines)
        << testing::PrintToString(c.bytes);
  }
}

// Long lines are read and skipped in pieces, and a CR LF split between two pieces is
// still one line end.
TEST_F(DosTextTest, LinesLongerThanTheBuffer) {
  for (const std::size_t first_len : {std::size_t{65535}, std::size_t{65536}, std::size_t{300000}}) {
    write_file("BIG.TXT", std::string(first_len, 'x') + "\r\nNEXT\r\n");
    const std::vector<std::string> lines = lines_of("BIG.TXT", 79);
    ASSERT_EQ(lines.size(), 2u) << first_len;
    EXPECT_EQ(lines[0], std::string(79, 'x'));
    EXPECT_EQ(lines[1], "NEXT") << first_len;
  }
}

// A file position is a 32-bit count: in a sparse file larger than that, the line that
// reaches the last position is read and nothing behind it.
TEST_F(DosTextTest, TextEndsWhereA32BitPositionEnds) {
  constexpr off_t limit = off_t{1} << 31;
  sparse_file::SparseFile huge("HUGE.TXT", limit + 64);
  const int fd = huge.fd();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "\rAB", 3, limit - 4), 3);
  ASSERT_EQ(pwrite(fd, "C", 1, limit - 1), 1);
  ASSERT_EQ(pwrite(fd, "\r\nGONE\r\n", 8, limit), 8);
  huge.close();
  EXPECT_EQ(lines_of("HUGE.TXT", 79), (std::vector<std::string>{std::string(79, '\0'), "ABC"}));
}

TEST_F(DosTextTest, WritesCrLfAndRefusesTheOtherDirection) {
  dos::TextFile out;
  dos::assign(out, "OUT.TXT");
  dos::rewrite(out);
  dos::write_line(out, "Title");
  dos::write_line(out, "");
  dos::write_line(out, std::string("\xAF\xCD", 2));
  std::string line;
  dos::read_line(out, 79, line);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN_FOR_INPUT);
  EXPECT_TRUE(dos::eof(out));
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN_FOR_INPUT);
  dos::close(out);
  ASSERT_EQ(dos::io_result(), 0);
  EXPECT_EQ(read_file("OUT.TXT"), "Title\r\n\r\n\xAF\xCD\r\n");

  dos::TextFile in;
  dos::assign(in, "out.txt");
  dos::reset(in);
  dos::write_line(in, "x");
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN_FOR_OUTPUT);
  dos::close(in);
  dos::close(in);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN);

  dos::TextFile missing;
  dos::assign(missing, "NONE.TXT");
  dos::reset(missing);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists("NONE.TXT"));
}

}  // namespace

namespace {

// Puts one end of a fresh pipe in place of a standard stream for the life of the object.
class PipedStream {
 public:
  explicit PipedStream(int stream) : stream_(stream), saved_(dup(stream)) {
    EXPECT_EQ(pipe(ends_), 0);
    dup2(stream == STDIN_FILENO ? ends_[0] : ends_[1], stream);
    close(stream == STDIN_FILENO ? ends_[0] : ends_[1]);
  }
  ~PipedStream() {
    dup2(saved_, stream_);
    close(saved_);
    if (other() >= 0) close(other());
  }
  // The end the test uses: the writing end for standard input, the reading end for output.
  int other() const { return stream_ == STDIN_FILENO ? ends_[1] : ends_[0]; }
  void close_other() {
    close(other());
    (stream_ == STDIN_FILENO ? ends_[1] : ends_[0]) = -1;
  }

 private:
  int stream_;
  int saved_;
  int ends_[2] = {-1, -1};
};

}  // namespace

// The standard input read from a pipe that gives its bytes in two pieces: the text ends
// only where the pipe does, not where the first piece did.
TEST_F(DosTextTest, EmptyNameReadsTheStandardInputToItsEnd) {
  PipedStream input(STDIN_FILENO);
  std::thread writer([&input] {
    EXPECT_EQ(write(input.other(), "one\r\n", 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(input.other(), "two\r\nthree", 10), 10);
    input.close_other();
  });
  EXPECT_EQ(lines_of("", 79), (std::vector<std::string>{"one", "two", "three"}));
  writer.join();
}

// The standard output takes the lines in order; the close leaves the stream itself open.
TEST_F(DosTextTest, EmptyNameWritesTheStandardOutput) {
  PipedStream output(STDOUT_FILENO);
  dos::TextFile f;
  dos::assign(f, "");
  dos::rewrite(f);
  ASSERT_EQ(dos::io_result(), 0);
  dos::write_line(f, "abc");
  dos::write_line(f, "");
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(write(STDOUT_FILENO, "+", 1), 1);
  char buf[16] = {};
  EXPECT_EQ(read(output.other(), buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf, 8), "abc\r\n\r\n+");
  EXPECT_TRUE(std::filesystem::is_empty(dir()));
}
