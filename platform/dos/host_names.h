// DOS names are code page 437 bytes; host names are in the locale's encoding (UTF-8 in a
// UTF-8 locale). This is the one place where the two are translated into each other: a DOS
// name's components on their way to the host (for lookups and for the names of new files),
// and the host path that the program's own name comes from on its way to the screen. In the
// C locale, and for ASCII names, nothing changes: bytes stay bytes. Defined by the host
// (platform/linux/host_names.cpp, platform/windows/host_names.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Are host names taken as UTF-8? On Linux the user's locale decides (its character set, as
// LC_ALL, LC_CTYPE or LANG give it), asked once; Windows names always are (UTF-16 on the
// disk, UTF-8 in the host paths). cut_letters and shown_name are the same on every host
// (dos_name_letters.cpp); the rest is the host's.
bool host_names_are_utf8();

// The host spellings that one component of a DOS name may stand for, in the order a lookup
// tries them; a new file is made under the first. In a UTF-8 locale: the component's letters
// in UTF-8 first, then its bytes as they are (a host name that is not UTF-8 is still found
// byte for byte). A component that is already UTF-8 with a letter code page 437 lacks is a
// host name that came in untranslated (see dos_name_of_host_path): it is only itself. In a
// locale of another encoding (ISO-8859-1, say) the letters in that encoding come first, then
// the bytes as they are; in the C locale only the bytes.
std::vector<std::string> host_spellings(std::string_view dos_component);

// A host path as a DOS name: each component whose letters (in the locale's encoding) all
// have a code page 437 byte becomes those bytes; any other component stays byte for byte.
std::string dos_name_of_host_path(std::string_view host_path);

// Whether a component of a DOS name is such a host name, kept byte for byte: in a UTF-8
// locale, UTF-8 with a letter that code page 437 lacks. Its letters are its UTF-8
// characters, and it is looked up and made by its bytes as they are.
bool holds_host_bytes(std::string_view dos_component);

// The first max_letters letters of a DOS name component: bytes, or whole characters where
// it holds host bytes.
std::string cut_letters(std::string_view dos_component, std::size_t max_letters);

// A DOS name as the screen can show it in code page 437: the name itself, except that in a
// component holding host bytes each letter is its code page 437 byte where there is one and
// a "?" where there is none.
std::string shown_name(std::string_view dos_name);

}  // namespace dos
