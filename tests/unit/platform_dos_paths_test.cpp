// DOS names to host paths: drives from the environment, both separators, ".." kept inside
// a drive, and the case-blind lookup of every component, which never picks among several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_paths.h"
#include "platform/testing/seams.h"
#include "support/dos_temp_dir.h"

namespace {

using dos_test::write_file;
namespace fs = std::filesystem;

class DosPathsTest : public dos_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directories("Menus/Sub");
    write_file("Menus/Main.exe", "m");
    write_file("data.TXT", "1");
    write_file("Data.txt", "2");
    write_file("NOTE.txt", "3");
    write_file("note.txt", "4");
    fs::create_directories("drive_a/Docs");
    write_file("drive_a/Docs/Read.me", "r");
    drive_a_ = (dir() / "drive_a").string();
    setenv("DOS_DRIVE_A", drive_a_.c_str(), 1);
  }

  // The DOS spelling of an absolute host path.
  static std::string dos_spelling(const fs::path& host) {
    std::string name = host.string();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    return name;
  }

  std::string drive_a_;
};

TEST_F(DosPathsTest, MapsDrivesSeparatorsAndCase) {
  const std::string here = dos_spelling(dir());
  struct Case {
    std::string dos_name;
    std::string host_path;
  } const cases[] = {
      {"MENUS\\MAIN.EXE", "Menus/Main.exe"},
      {"menus/main.EXE", "Menus/Main.exe"},
      {"Menus\\\\Sub\\..\\MAIN.EXE", "Menus/Sub/../Main.exe"},
      {"C:MENUS\\MAIN.EXE", "Menus/Main.exe"},
      {"C:" + here + "\\MENUS\\MAIN.EXE", (dir() / "Menus/Main.exe").string()},
      {here + "\\menus\\main.exe", (dir() / "Menus/Main.exe").string()},
      {"c:\\..\\..\\" + here.substr(1) + "\\MENUS", (dir() / "Menus").string()},
      // Only the components that exist are matched; the rest stays as formed.
      {"MENUS\\NEW.TXT", "Menus/NEW.TXT"},
      {"NOSUCH\\Menus\\X", "NOSUCH/Menus/X"},
      // The exact spelling wins over the names that differ only in case.
      {"data.TXT", "data.TXT"},
      {"Data.txt", "Data.txt"},
      {"note.txt", "note.txt"},
      // Another drive: the directory in DOS_DRIVE_A, with or without a root, and ".."
      // never above it.
      {"A:DOCS\\READ.ME", drive_a_ + "/Docs/Read.me"},
      {"a:\\docs\\read.me", drive_a_ + "/Docs/Read.me"},
      {"A:..\\..\\DOCS\\READ.ME", drive_a_ + "/Docs/Read.me"},
      {"A:\\DOCS\\..\\..\\..\\X", drive_a_ + "/X"},
      {"A:", drive_a_},
  };
  for (const Case& c : cases) {
    const dos::HostName host = dos::map_dos_name(c.dos_name);
    EXPECT_EQ(host.error, 0) << c.dos_name;
    EXPECT_EQ(host.path, c.host_path) << c.dos_name;
  }
}

// Several names that differ only in case and none spelt as asked: none is taken, whatever
// the byte order, and the refusal names them all (in a shared folder one may be another
// user's file). A create of such a name makes the spelling asked for; a directory on the
// way is refused as a missing path.
TEST_F(DosPathsTest, AmbiguousNameIsRefused) {
  fs::create_directories("dir");
  fs::create_directories("DIR");
  struct Case {
    std::string dos_name;
    dos::NameUse use;
    int error;
    std::string host_path;
    std::vector<std::string> ambiguous;
  } const cases[] = {
      {"DATA.TXT", dos::NameUse::Existing, dos::FILE_NOT_FOUND, "", {"Data.txt", "data.TXT"}},
      {"Note.Txt", dos::NameUse::Existing, dos::FILE_NOT_FOUND, "", {"NOTE.txt", "note.txt"}},
      {"DATA.TXT", dos::NameUse::Create, 0, "DATA.TXT", {}},
      {"Dir\\X.TXT", dos::NameUse::Existing, dos::PATH_NOT_FOUND, "", {"DIR", "dir"}},
      {"Dir\\X.TXT", dos::NameUse::Create, dos::PATH_NOT_FOUND, "", {"DIR", "dir"}},
      {"dir\\X.TXT", dos::NameUse::Create, 0, "dir/X.TXT", {}},
  };
  for (const Case& c : cases) {
    const dos::HostName host = dos::map_dos_name(c.dos_name, c.use);
    EXPECT_EQ(host.error, c.error) << c.dos_name;
    EXPECT_EQ(host.path, c.host_path) << c.dos_name;
    EXPECT_EQ(host.ambiguous, c.ambiguous) << c.dos_name;
  }
  const std::vector<std::string> noted = test_seams::take_end_texts();
  EXPECT_NE(std::find(noted.begin(), noted.end(),
                      "DATA.TXT: not taken, it could be any of: Data.txt, data.TXT"),
            noted.end());
}

TEST_F(DosPathsTest, DriveCMovesWithItsVariable) {
  setenv("DOS_DRIVE_C", drive_a_.c_str(), 1);
  EXPECT_EQ(dos::map_dos_name("C:\\DOCS\\READ.ME").path, drive_a_ + "/Docs/Read.me");
  EXPECT_EQ(dos::map_dos_name("C:DOCS").path, drive_a_ + "/Docs");
  EXPECT_EQ(dos::map_dos_name("C:..\\DOCS").path, drive_a_ + "/Docs");
}

TEST_F(DosPathsTest, DriveWithoutDirectoryIsInvalid) {
  setenv("DOS_DRIVE_Q", (dir() / "missing").string().c_str(), 1);
  setenv("DOS_DRIVE_R", (dir() / "Menus/Main.exe").string().c_str(), 1);
  setenv("DOS_DRIVE_S", "", 1);
  for (const char* name : {"B:X", "Q:\\X", "R:X", "S:X", "z:"}) {
    const dos::HostName host = dos::map_dos_name(name);
    EXPECT_EQ(host.error, dos::INVALID_DRIVE) << name;
    EXPECT_TRUE(host.path.empty()) << name;
  }
  EXPECT_FALSE(fs::exists(dir() / "missing"));
}

TEST_F(DosPathsTest, EmptyNameIsNotFound) {
  EXPECT_EQ(dos::map_dos_name("").error, dos::FILE_NOT_FOUND);
}

}  // namespace
