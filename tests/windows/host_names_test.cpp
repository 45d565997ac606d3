// Names on Windows: DOS names in code page 437 become UTF-16 names on the disk through the
// one table, the lookups ignore case as Windows does, and host paths that come back (the
// program's own) become code page 437 where every letter has a byte there.
#include <gtest/gtest.h>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_names.h"
#include "windows_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using windows_test::names_in;
using windows_test::read_file;
using windows_test::write_file;

class HostNamesTest : public windows_test::TempDirTest {};

// Creates the DOS name with the bytes, closed.
void create(std::string_view dos_name, const std::string& bytes) {
  dos::UntypedFile f;
  dos::assign(f, dos_name);
  dos::rewrite(f, 1);
  std::size_t moved = 0;
  dos::block_write(f, bytes.data(), bytes.size(), moved);
  dos::close(f);
  ASSERT_EQ(dos::io_result(), 0) << dos_name;
}

TEST_F(HostNamesTest, CreatedNamesAreTheirLettersInUtf16) {
  struct Case {
    std::string dos_name;
    std::wstring on_disk;
  };
  const Case cases[] = {
      {"PLAIN.TXT", L"PLAIN.TXT"},
      {"MENU\x82.EXE", L"MENU\u00e9.EXE"},          // é
      {"N\x94TES.TXT", L"N\u00f6TES.TXT"},          // ö
      {"\xe1\xe0\x9b.BAK", L"\u00df\u03b1\u00a2.BAK"},  // ß α ¢
  };
  for (const Case& c : cases) {
    create(c.dos_name, "x");
    EXPECT_TRUE(fs::exists(dir() / c.on_disk)) << c.dos_name;
  }
  EXPECT_EQ(names_in(dir()).size(), std::size(cases));
}

// Windows itself ignores case, for letters outside ASCII too, and keeps the spelling the
// file was made with; a create of another spelling writes the file that is there.
TEST_F(HostNamesTest, LookupsIgnoreCaseAndKeepTheDiskSpelling) {
  write_file(dir() / L"Menu\u00e9.Exe", "old");
  for (const std::string dos_name : {"MENU\x82.EXE", "menu\x82.exe", "MENU\x90.EXE"}) {
    dos::UntypedFile f;
    dos::assign(f, dos_name);
    dos::reset(f, 1);
    EXPECT_EQ(dos::io_result(), 0) << dos_name;
    dos::close(f);
  }
  create("MENU\x82.EXE", "new");
  EXPECT_EQ(names_in(dir()), std::vector<std::wstring>{L"Menu\u00e9.Exe"});
  EXPECT_EQ(read_file(dir() / L"Menu\u00e9.Exe"), "new");
}

// Makes a file of exactly that spelling, beside one that differs only in case, where the
// folder is case-sensitive; false where the system will not.
bool make_case_sensitive(const fs::path& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// In a case-sensitive folder several spellings of a name and none exact are refused, as on
// Linux, though the system's own lookup would find one of them; the exact one wins.
TEST_F(HostNamesTest, CaseSensitiveFolderRefusesAmbiguousNames) {
  write_file(dir() / L"zx.exe", "mine");
  if (!make_case_sensitive(dir() / L"Zx.exe") || names_in(dir()).size() != 2)
    GTEST_SKIP() << "this folder keeps no two names that differ only in case";
  const dos::HostName ambiguous = dos::map_dos_name("ZX.EXE");
  EXPECT_EQ(ambiguous.error, dos::FILE_NOT_FOUND);
  EXPECT_EQ(ambiguous.ambiguous, (std::vector<std::string>{"Zx.exe", "zx.exe"}));
  dos::UntypedFile f;
  dos::assign(f, "ZX.EXE");
  dos::reset(f, 1);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_FOUND);
  EXPECT_EQ(dos::map_dos_name("zx.exe").path, "zx.exe");
}

TEST_F(HostNamesTest, HostPathsComeBackAsCodePage437WhereTheyCan) {
  // é and ö have bytes; the Cyrillic Ж has none and stays UTF-8, so the file stays
  // reachable by the name.
  EXPECT_EQ(dos::dos_name_of_host_path("C:\\Users\\Jos\xc3\xa9\\n\xc3\xb6tes.exe"),
            "C:\\Users\\Jos\x82\\n\x94tes.exe");
  EXPECT_EQ(dos::dos_name_of_host_path("D:\\\xd0\x96\\vellix.exe"), "D:\\\xd0\x96\\vellix.exe");
  write_file(dir() / L"\u0416.txt", "zh");
  dos::UntypedFile f;
  dos::assign(f, "\xd0\x96.TXT");
  dos::reset(f, 1);
  EXPECT_EQ(dos::io_result(), 0);
  dos::close(f);
}

TEST_F(HostNamesTest, DrivesAndSeparatorsAreTheSystems) {
  fs::create_directories(dir() / "MENUS");
  write_file(dir() / "MENUS" / "MAIN.EXE", "m");
  const std::string drive = dir().string().substr(0, 2);  // "C:"
  const std::string rooted = dir().string().substr(2);    // "\users\...\winhost-..."
  struct Case {
    std::string dos_name;
    std::string host_path;
  };
  const Case cases[] = {
      {"MENUS\\MAIN.EXE", "MENUS\\MAIN.EXE"},
      {"menus/main.exe", "MENUS\\MAIN.EXE"},
      {drive + "MENUS\\MAIN.EXE", drive + "MENUS\\MAIN.EXE"},  // the drive's current directory
      {drive + rooted + "\\MENUS\\..\\MENUS\\MAIN.EXE", drive + rooted + "\\MENUS\\MAIN.EXE"},
      {rooted + "\\MENUS\\MAIN.EXE", rooted + "\\MENUS\\MAIN.EXE"},
  };
  for (const Case& c : cases) {
    const dos::HostName host = dos::map_dos_name(c.dos_name);
    EXPECT_EQ(host.error, 0) << c.dos_name;
    EXPECT_TRUE(_stricmp(host.path.c_str(), c.host_path.c_str()) == 0)
        << c.dos_name << " gave " << host.path;
    EXPECT_EQ(read_file(host.path), "m") << c.dos_name;
  }
}

}  // namespace
