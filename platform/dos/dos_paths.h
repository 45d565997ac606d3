// DOS names to host paths: drive letters (what they stand for is the host's: on Linux C: is
// the host root unless DOS_DRIVE_C moves it, any other letter L is the directory in
// DOS_DRIVE_L), "\" and "/" as separators, and each component looked up ignoring ASCII case;
// and the split of a DOS path into its parts. Kept apart from the files so that it can be
// tested alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The host path for a DOS name, or the DOS error that the name gives before any file is
// touched (15 for a drive without a directory, 2 for an empty name).
struct HostName {
  int error = 0;
  std::string path;
  // Where a component matched several names that differ only in case and none exactly:
  // those names as they lie on disk, in byte order; the error is then 2, or 3 for a
  // directory on the way.
  std::vector<std::string> ambiguous;
};

// What a name is mapped for: a file that exists, or a file to create.
enum class NameUse { Existing, Create };

// Maps a DOS name. Each component is looked for under its host spellings in turn (its
// letters in UTF-8, then its bytes as they are; see host_names.h), and an existing name that
// differs only in ASCII case is taken as it lies on disk (an exact match first, else the
// one name that differs only in case; several such and none exact refuse the name, and a
// line naming them is kept among the end texts); the first component that matches nothing, and everything after it,
// takes its first spelling: the name as the program formed it, in UTF-8 where the locale
// is. For a create the last component is always spelt so: a file of another spelling is
// never written through.
HostName map_dos_name(std::string_view dos_name, NameUse use = NameUse::Existing);

// Splits a DOS path: dir up to and including its last "\", "/" or ":" (at most 67
// characters), name the rest up to its first "." (at most 8), ext the rest from that "."
// (at most 4, the dot included).
void split_path(std::string_view path, std::string& dir, std::string& name, std::string& ext);

}  // namespace dos
