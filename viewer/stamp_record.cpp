// The post-link step of the viewer: finds the document record in the linked program file
// (ELF64, or PE32+ from the Windows build) through its symbol, checks that the record
// search of the self-update would find exactly this record from its first search position
// on, and writes the record's file position minus 1 into its stored position. Running it
// again gives the same file. Any doubt fails the build.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record's layout and the key tag, from their headers; the tool links nothing of the
// viewer.
#include "viewer/key_tag.h"
#include "viewer/record.h"

namespace {

using viewer::RECORD_SIZE;
using viewer::RECORD_SYMBOL;
using viewer::STORED_POSITION_OFFSET;
constexpr std::size_t search_start = viewer::FIRST_SEARCH_POSITION;

struct Failure {
  std::string message;
};

using Bytes = std::vector<std::uint8_t>;

// A structure read from the file at an offset, refused when the file is too short.
template <typename T>
T read_at(const Bytes& file, std::uint64_t offset, const char* what) {
  if (offset > file.size() || file.size() - offset < sizeof(T))
    throw Failure{std::string("truncated program file: ") + what + " lies past its end"};
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

// The record's address from the symbol table (or, failing that, the dynamic one).
std::optional<Elf64_Sym> find_symbol(const Bytes& file, const Elf64_Ehdr& header) {
  if (header.e_shentsize != sizeof(Elf64_Shdr)) throw Failure{"unexpected section header size"};
  std::vector<Elf64_Shdr> sections;
  for (unsigned i = 0; i < header.e_shnum; ++i)
    sections.push_back(read_at<Elf64_Shdr>(file, header.e_shoff + i * sizeof(Elf64_Shdr),
                                           "a section header"));
  for (std::uint32_t wanted : {std::uint32_t{SHT_SYMTAB}, std::uint32_t{SHT_DYNSYM}}) {
    for (const Elf64_Shdr& table : sections) {
      if (table.sh_type != wanted || table.sh_entsize != sizeof(Elf64_Sym)) continue;
      if (table.sh_link >= sections.size()) throw Failure{"symbol table without string table"};
      const Elf64_Shdr& names = sections[table.sh_link];
      for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
        const auto symbol = read_at<Elf64_Sym>(file, table.sh_offset + at, "a symbol");
        if (symbol.st_name >= names.sh_size) continue;
        const std::uint64_t name_at = names.sh_offset + symbol.st_name;
        if (name_at >= file.size()) continue;
        const char* name = reinterpret_cast<const char*>(file.data() + name_at);
        const std::size_t room = file.size() - name_at;
        if (std::string_view(name, strnlen(name, room)) == RECORD_SYMBOL &&
            symbol.st_shndx != SHN_UNDEF)
          return symbol;
      }
    }
  }
  return std::nullopt;
}

// The file offset of an address: the loaded segment that holds its whole extent from the file.
std::uint64_t file_offset_of(const Bytes& file, const Elf64_Ehdr& header, std::uint64_t address,
                             std::uint64_t size) {
  if (header.e_phentsize != sizeof(Elf64_Phdr)) throw Failure{"unexpected program header size"};
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const auto segment = read_at<Elf64_Phdr>(file, header.e_phoff + i * sizeof(Elf64_Phdr),
                                             "a program header");
    if (segment.p_type != PT_LOAD) continue;
    if (address < segment.p_vaddr || address - segment.p_vaddr > segment.p_filesz ||
        segment.p_filesz - (address - segment.p_vaddr) < size)
      continue;
    return segment.p_offset + (address - segment.p_vaddr);
  }
  throw Failure{"the record's address lies in no loaded segment's file bytes"};
}

// PE32+ (the Windows build): the COFF symbol table that the linker keeps gives the record's
// section and its offset there; the section header gives the file bytes behind it.
#pragma pack(push, 1)
struct CoffHeader {
  std::uint16_t machine;
  std::uint16_t section_count;
  std::uint32_t time_stamp;
  std::uint32_t symbol_table_offset;
  std::uint32_t symbol_count;
  std::uint16_t optional_header_size;
  std::uint16_t characteristics;
};
struct CoffSection {
  char name[8];
  std::uint32_t virtual_size;
  std::uint32_t virtual_address;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
  std::uint32_t relocations_offset;
  std::uint32_t line_numbers_offset;
  std::uint16_t relocation_count;
  std::uint16_t line_number_count;
  std::uint32_t characteristics;
};
struct CoffSymbol {
  char name[8];  // inline, or 4 zero bytes and an offset into the string table
  std::uint32_t value;
  std::int16_t section_number;  // 1-based; 0 and below: no section
  std::uint16_t type;
  std::uint8_t storage_class;
  std::uint8_t aux_count;
};
#pragma pack(pop)
static_assert(sizeof(CoffHeader) == 20 && sizeof(CoffSection) == 40 && sizeof(CoffSymbol) == 18);

constexpr std::uint32_t PE_SIGNATURE_OFFSET_AT = 0x3C;

bool is_pe(const Bytes& file) { return file.size() >= 0x40 && file[0] == 'M' && file[1] == 'Z'; }

std::uint64_t pe_record_offset(const Bytes& file) {
  const auto pe_at = read_at<std::uint32_t>(file, PE_SIGNATURE_OFFSET_AT, "the PE header's offset");
  if (read_at<std::uint32_t>(file, pe_at, "the PE signature") != 0x00004550u)
    throw Failure{"an MZ file without a PE signature"};
  const auto coff = read_at<CoffHeader>(file, pe_at + 4, "the COFF header");
  if (coff.symbol_table_offset == 0 || coff.symbol_count == 0)
    throw Failure{"no COFF symbol table (a stripped file cannot be stamped)"};
  const std::uint64_t sections_at = pe_at + 4 + sizeof(CoffHeader) + coff.optional_header_size;
  const std::uint64_t strings_at = std::uint64_t{coff.symbol_table_offset} +
                                   std::uint64_t{coff.symbol_count} * sizeof(CoffSymbol);
  for (std::uint32_t i = 0; i < coff.symbol_count; ++i) {
    const auto symbol = read_at<CoffSymbol>(
        file, coff.symbol_table_offset + std::uint64_t{i} * sizeof(CoffSymbol), "a symbol");
    i += symbol.aux_count;
    std::string_view name;
    std::uint32_t string_offset = 0;
    std::memcpy(&string_offset, symbol.name + 4, 4);
    if (symbol.name[0] == 0 && symbol.name[1] == 0 && symbol.name[2] == 0 && symbol.name[3] == 0) {
      const std::uint64_t name_at = strings_at + string_offset;
      if (name_at >= file.size()) continue;
      const char* text = reinterpret_cast<const char*>(file.data() + name_at);
      name = std::string_view(text, strnlen(text, file.size() - name_at));
    } else {
      name = std::string_view(symbol.name, strnlen(symbol.name, sizeof symbol.name));
    }
    if (name != RECORD_SYMBOL || symbol.section_number <= 0) continue;
    if (symbol.section_number > coff.section_count)
      throw Failure{"the record's section is missing"};
    const auto section = read_at<CoffSection>(
        file, sections_at + std::uint64_t(symbol.section_number - 1) * sizeof(CoffSection),
        "a section header");
    if (symbol.value > section.raw_size || section.raw_size - symbol.value < RECORD_SIZE ||
        symbol.value > section.virtual_size || section.virtual_size - symbol.value < RECORD_SIZE)
      throw Failure{"the record does not lie whole in its section's file bytes"};
    return std::uint64_t{section.raw_offset} + symbol.value;
  }
  throw Failure{"no symbol " + std::string(RECORD_SYMBOL) + " in the COFF symbol table"};
}

std::uint64_t elf_record_offset(const Bytes& file) {
  const auto header = read_at<Elf64_Ehdr>(file, 0, "the ELF header");
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB)
    throw Failure{"neither a little-endian ELF64 file nor a PE file"};

  const auto symbol = find_symbol(file, header);
  if (!symbol) throw Failure{"no symbol " + std::string(RECORD_SYMBOL) + " in the symbol tables"};
  if (symbol->st_size != RECORD_SIZE)
    throw Failure{std::string(RECORD_SYMBOL) + " is " + std::to_string(symbol->st_size) +
                  " bytes, not " +
                  std::to_string(RECORD_SIZE)};
  return file_offset_of(file, header, symbol->st_value, RECORD_SIZE);
}

// The key tag the record search compares with: the length byte and the 30 characters.
Bytes key_tag_bytes() {
  Bytes tag{static_cast<std::uint8_t>(viewer::key_tag::TAG_CHARS)};
  for (std::size_t i = 0; i < viewer::key_tag::TAG_CHARS; ++i)
    tag.push_back(static_cast<std::uint8_t>(viewer::key_tag::plain_char(i)));
  return tag;
}

// Every position from the first search position on where the record search would accept a
// block: the quick test of the first two bytes, the whole tag, and a whole record readable
// from there.
std::vector<std::uint64_t> acceptable_positions(const Bytes& file, const Bytes& tag) {
  std::vector<std::uint64_t> found;
  if (file.size() < RECORD_SIZE) return found;
  for (std::uint64_t p = search_start; p + RECORD_SIZE <= file.size(); ++p) {
    if (file[p] != tag[0] || file[p + 1] != tag[1]) continue;
    if (std::memcmp(file.data() + p, tag.data(), tag.size()) == 0) found.push_back(p);
  }
  return found;
}

std::string describe(const std::vector<std::uint64_t>& positions) {
  std::string text;
  for (std::uint64_t p : positions) text += (text.empty() ? "" : ", ") + std::to_string(p);
  return text.empty() ? "none" : text;
}

// Finds, checks and stamps; returns the stamped position.
std::uint64_t stamp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{"cannot open for reading"};
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  const std::uint64_t record = is_pe(file) ? pe_record_offset(file) : elf_record_offset(file);

  const Bytes tag = key_tag_bytes();
  if (std::memcmp(file.data() + record, tag.data(), tag.size()) != 0)
    throw Failure{"the record's bytes at file position " + std::to_string(record) +
                  " do not begin with the key tag"};
  const auto positions = acceptable_positions(file, tag);
  if (positions.size() != 1 || positions[0] != record)
    throw Failure{"the record lies at file position " + std::to_string(record) +
                  ", but a search from " + std::to_string(search_start) +
                  " would accept the blocks at: " + describe(positions)};
  if (record - 1 > static_cast<std::uint64_t>(INT32_MAX))
    throw Failure{"the record's position does not fit the stored position"};

  const auto stored = static_cast<std::uint32_t>(record - 1);
  std::uint8_t le[4];
  for (int i = 0; i < 4; ++i) le[i] = static_cast<std::uint8_t>(stored >> (8 * i));
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) throw Failure{"cannot open for writing"};
  out.seekp(static_cast<std::streamoff>(record + STORED_POSITION_OFFSET));
  out.write(reinterpret_cast<const char*>(le), sizeof le);
  out.close();
  if (!out) throw Failure{"writing the stored position failed"};
  return record;
}

}  // namespace

// stamp_record <program file>
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stamp_record <program file>\n");
    return 2;
  }
  try {
    const std::uint64_t record = stamp(argv[1]);
    std::printf("stamp_record: %s: record at file position %llu, stored position %llu\n", argv[1],
                static_cast<unsigned long long>(record),
                static_cast<unsigned long long>(record - 1));
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "stamp_record: %s: %s\n", argv[1], failure.message.c_str());
    return 1;
  }
}
