// DOS names to host paths: drives, separators, each component's host spellings, and the
// case-blind lookup of each component. What a drive letter and the root stand for, and
// the separator that joins components, are the host's (host_paths.h).
#include "platform/dos/dos_paths.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_internal.h"
#include "platform/dos/host_files.h"
#include "platform/dos/host_names.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/program.h"

namespace dos {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// What a lookup of one component in a directory found: the name on disk that means it, or
// nothing, or several names that differ only in case with none spelt as asked.
struct Found {
  std::optional<std::string> name;
  std::vector<std::string> ambiguous;  // in byte order
};

// The name in dir that means `wanted`: the entry spelt exactly so, else the one entry that
// differs only in ASCII case. Where several do and none is exact, none is taken: in a
// shared folder one of them may be another user's file. Where the host's own lookup
// ignores case (Windows), a name it finds is only exact when the folder lists it so.
Found find_in_directory(const std::string& dir, std::string_view wanted) {
  const std::string exact = host::join_path(dir, wanted);
  const bool exists = host::info_of(exact.empty() ? "." : exact, false).error == 0;
  if (exists && host::lookups_are_exact()) return {std::string(wanted), {}};

  const host::Answer<std::vector<std::string>> names = host::names_in(dir);
  if (names.error != 0) return {exists ? std::optional<std::string>(wanted) : std::nullopt, {}};
  std::vector<std::string> matches;
  for (const std::string& entry_name : names.value) {
    if (entry_name == wanted) return {std::string(wanted), {}};
    if (equal_ignoring_ascii_case(entry_name, wanted)) matches.push_back(entry_name);
  }
  if (matches.size() == 1) return {matches.front(), {}};
  if (matches.size() > 1) {
    // std::string compares as unsigned bytes, which is the order they are named in.
    std::sort(matches.begin(), matches.end());
    return {std::nullopt, std::move(matches)};
  }
  // A name the host finds that no entry spells (a short name on Windows) is its own.
  return {exists ? std::optional<std::string>(wanted) : std::nullopt, {}};
}

// The line that names the files an ambiguous name could mean, once for each name.
void note_ambiguous(std::string_view dos_name, const std::vector<std::string>& candidates) {
  static std::set<std::string> noted;
  std::string line = shown_name(dos_name) + ": not taken, it could be any of:";
  for (std::size_t i = 0; i < candidates.size(); ++i)
    line += (i == 0 ? " " : ", ") + shown_name(dos_name_of_host_path(candidates[i]));
  if (noted.insert(line).second) platform::add_end_text(std::move(line));
  note_reason("several files differ from the name only in case");
}

}  // namespace

HostName map_dos_name(std::string_view dos_name, NameUse use) {
  if (dos_name.empty()) return {FILE_NOT_FOUND, {}};

  std::string base;
  // Under a drive's root (or the host root) ".." never climbs above that root; a name
  // relative to the working directory passes its ".." on to the host.
  bool rooted = false;
  std::string_view rest = dos_name;

  if (dos_name.size() >= 2 && dos_name[1] == ':' && is_ascii_letter(dos_name[0])) {
    const char letter = static_cast<char>(dos_name[0] & ~0x20);
    rest = dos_name.substr(2);
    const host::DriveStart drive = host::drive_start(letter);
    if (drive.error != 0) return {drive.error, {}};
    base = drive.base;
    rooted = drive.rooted;
  }
  if (!rooted && !rest.empty() && is_separator(rest.front())) {
    base += host::root_separator();
    rooted = true;
  }

  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (rooted && part == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(part);
  }

  HostName result;
  result.path = base;
  bool matched_so_far = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view part = components[i];
    if (part == "..") {
      result.path = host::join_path(result.path, part);
      continue;
    }
    // A create spells its last component as asked, so it never writes through a file of
    // another spelling.
    const bool created = use == NameUse::Create && i + 1 == components.size();
    const std::vector<std::string> spellings = host_spellings(part);
    std::optional<std::string> found;
    for (std::size_t k = 0; matched_so_far && !created && !found && k < spellings.size(); ++k) {
      Found lookup = find_in_directory(result.path, spellings[k]);
      if (!lookup.ambiguous.empty()) {
        // Refused as not found: a file that is missing, or a directory on the way.
        note_ambiguous(dos_name, lookup.ambiguous);
        const bool last = i + 1 == components.size();
        return {last ? FILE_NOT_FOUND : PATH_NOT_FOUND, {}, std::move(lookup.ambiguous)};
      }
      found = std::move(lookup.name);
    }
    if (!found) matched_so_far = false;
    result.path = host::join_path(result.path, found ? *found : spellings.front());
  }
  if (result.path.empty()) result.path.push_back('.');
  return result;
}

}  // namespace dos

// Both separators of a path count, and a drive's ":" ends the directory part too.
void dos::split_path(std::string_view path, std::string& dir, std::string& name, std::string& ext) {
  constexpr std::size_t DIR_LEN_MAX = 67;
  constexpr std::size_t NAME_LEN_MAX = 8;
  constexpr std::size_t EXT_LEN_MAX = 4;

  const std::size_t last_sep = path.find_last_of("\\/:");
  const std::size_t name_start = last_sep == std::string_view::npos ? 0 : last_sep + 1;
  dir = std::string(path.substr(0, std::min(name_start, DIR_LEN_MAX)));

  const std::string_view rest = path.substr(name_start);
  const std::size_t dot = rest.find('.');
  name = std::string(rest.substr(0, std::min(dot, NAME_LEN_MAX)));
  ext = dot == std::string_view::npos ? std::string() : std::string(rest.substr(dot, EXT_LEN_MAX));
}
