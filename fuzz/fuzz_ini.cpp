// Case files as arbitrary documents, with arbitrary writes into them.
//
// Input: the document, then the control bytes, then one byte giving the
// control's length (mod 64). The control chooses up to four writes (names
// taken from the document's own lines or made up, values short or long, with
// CR and LF, some between blanks) and two names to look up before and after.
//
// Checks: nothing crashes; no value read is longer than 2047 characters; a
// write reads back as written, but for CR and LF turned to blanks, the cut at
// 2047 and the blanks at both ends of what is left; a write changes only its
// own line (a key that was there), adds one line (a key new to its section,
// after a line end given to a last line without one) or appends a section at
// the end, leaving all other bytes as they were; other keys read the same
// before and after; and a document taken afresh from the final text reads
// like the one the writes kept indexed.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/IniFile.h"

namespace {

using rtl::IniFile;

// No value read can hold a line end, so this fallback shows a missing key.
constexpr std::string_view kAbsent = "\n";

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Folded(std::string_view name) {
  std::string folded(Trim(name));
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool Storable(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (section.find_first_of("]\r\n") != std::string_view::npos) return false;
  if (key.find_first_of("=\r\n") != std::string_view::npos) return false;
  return key.empty() || (key.front() != '[' && key.front() != ';' && key.front() != '#');
}

using Names = std::vector<std::pair<std::string, std::string>>;

// Names that look like the document's section and key names, and its keys
// with the section they seem to be in; only a source of likely names, so it
// need not agree with the reader in every detail.
void CollectNames(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys,
                  Names& pairs) {
  constexpr std::size_t kMaxNames = 8;
  constexpr std::size_t kMaxPairs = 4;
  const char* p = text.data();
  std::string_view section;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && p[end] != '\r' && p[end] != '\n') ++end;
    const std::string_view line = Trim(std::string_view(p + pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      section = line.substr(1, close - 1);
      if (sections.size() < kMaxNames) sections.emplace_back(section);
    } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
      if (keys.size() < kMaxNames) keys.emplace_back(line.substr(0, eq));
      if (pairs.size() < kMaxPairs) pairs.emplace_back(section, line.substr(0, eq));
    }
  }
}

std::string Name(FuzzedDataProvider& control, const std::vector<std::string>& known) {
  const std::uint8_t mode = control.ConsumeIntegral<std::uint8_t>();
  std::string name = (mode & 1) && !known.empty() ? known[(mode >> 1 & 0x3f) % known.size()]
                                                  : control.ConsumeRandomLengthString(12);
  if (mode & 0x80) {
    // The same name as another spelling of it: other case, outer blanks.
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    name = " \t" + name + " ";
  }
  return name;
}

std::string Value(FuzzedDataProvider& control) {
  const std::uint8_t mode = control.ConsumeIntegral<std::uint8_t>();
  if (mode < 192) return control.ConsumeRandomLengthString(40);
  if (mode < 224) return " \t"[mode & 1] + control.ConsumeRandomLengthString(40) + "\t "[mode >> 1 & 1];
  std::string value(2100 + 8 * static_cast<std::size_t>(mode - 224), 'v');
  value[mode % 7] = '\r';
  value[2046] = '\n';
  return value;
}

// Loops over raw bytes: the fuzz build is not optimised.
std::string Expected(std::string value) {
  for (char* p = value.data(), *end = p + value.size(); p != end; ++p) {
    if (*p == '\r' || *p == '\n') *p = ' ';
  }
  if (value.size() > IniFile::kMaxValueLength) value.resize(IniFile::kMaxValueLength);
  return std::string(Trim(value));
}

bool HoldsLineEnd(std::string_view s) {
  for (const char* p = s.data(), *end = p + s.size(); p != end; ++p) {
    if (*p == '\r' || *p == '\n') return true;
  }
  return false;
}

long Count(std::string_view s, char c) {
  long n = 0;
  for (const char* p = s.data(), *end = p + s.size(); p != end; ++p) n += *p == c;
  return n;
}

// The rule stated at the top for what a write may change.
bool KeptTheRest(const std::string& before, const std::string& after, bool had_section, bool had_key) {
  const char* b = before.data();
  const char* a = after.data();
  const std::size_t shorter = std::min(before.size(), after.size());
  // Whole blocks by memcmp first, then byte by byte.
  constexpr std::size_t kBlock = 64;
  std::size_t prefix = 0;
  while (prefix + kBlock <= shorter && std::memcmp(b + prefix, a + prefix, kBlock) == 0) prefix += kBlock;
  while (prefix < shorter && b[prefix] == a[prefix]) ++prefix;
  const char* b_end = b + before.size();
  const char* a_end = a + after.size();
  const std::size_t room = shorter - prefix;
  std::size_t suffix = 0;
  while (suffix + kBlock <= room && std::memcmp(b_end - suffix - kBlock, a_end - suffix - kBlock, kBlock) == 0) {
    suffix += kBlock;
  }
  while (suffix < room && b_end[-1 - static_cast<long>(suffix)] == a_end[-1 - static_cast<long>(suffix)]) ++suffix;
  const std::string_view old_part(b + prefix, before.size() - prefix - suffix);
  const std::string_view new_part(a + prefix, after.size() - prefix - suffix);
  if (had_key) return !HoldsLineEnd(old_part) && !HoldsLineEnd(new_part);
  if (!old_part.empty()) return false;
  if (!had_section && (after.size() < before.size() || std::memcmp(a, b, before.size()) != 0)) return false;
  const long lines = Count(new_part, '\n');
  const long wanted = had_section ? 1 : 2;
  const bool unterminated = !before.empty() && before.back() != '\r' && before.back() != '\n';
  return Count(new_part, '\r') == lines && (lines == wanted || (unterminated && lines == wanted + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t control_size = input.empty() ? 0 : static_cast<unsigned char>(input.back()) % 64;
  const std::string_view body = input.substr(0, input.empty() ? 0 : input.size() - 1);
  control_size = std::min(control_size, body.size());
  const std::string_view document = body.substr(0, body.size() - control_size);
  FuzzedDataProvider control(reinterpret_cast<const std::uint8_t*>(body.data() + document.size()),
                             control_size);

  std::vector<std::string> sections;
  std::vector<std::string> keys;
  Names pairs;
  CollectNames(document, sections, keys, pairs);
  sections.emplace_back("General");
  keys.emplace_back("NbrVars");
  pairs.emplace_back("General", "NbrVars");

  IniFile ini{std::string(document)};
  for (const auto& [s, k] : pairs) Check(ini.ReadString(s, k, "").size() <= IniFile::kMaxValueLength);

  Names probes;
  for (int i = 0; i < 2; ++i) {
    std::string section = Name(control, sections);
    std::string key = Name(control, keys);
    probes.emplace_back(std::move(section), std::move(key));
  }

  std::map<std::pair<std::string, std::string>, std::string> written;  // folded names -> value read
  const int writes = control.ConsumeIntegralInRange<int>(1, 4);
  for (int w = 0; w < writes; ++w) {
    const std::string section = Name(control, sections);
    const std::string key = Name(control, keys);
    const std::string value = Value(control);

    const std::string before = ini.Text();
    const bool had_section = ini.HasSection(section);
    const bool had_key = ini.HasKey(section, key);
    Check(!had_key || had_section);
    std::vector<std::string> probed;
    for (const auto& [s, k] : probes) {
      probed.push_back(ini.ReadString(s, k, kAbsent));
      Check(probed.back().size() <= IniFile::kMaxValueLength);
    }

    ini.WriteString(section, key, value);

    if (!Storable(section, key)) {
      Check(ini.Text() == before);
      continue;
    }
    const std::string expected = Expected(value);
    Check(ini.ReadString(section, key, kAbsent) == expected);
    Check(KeptTheRest(before, ini.Text(), had_section, had_key));
    written[{Folded(section), Folded(key)}] = expected;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const auto& [s, k] = probes[i];
      if (Folded(s) == Folded(section) && Folded(k) == Folded(key)) continue;
      Check(ini.ReadString(s, k, kAbsent) == probed[i]);
    }
  }

  const IniFile fresh(ini.Text());
  for (const auto& [names, value] : written) {
    Check(ini.ReadString(names.first, names.second, kAbsent) == value);
    Check(fresh.ReadString(names.first, names.second, kAbsent) == value);
  }
  for (const auto& [s, k] : probes) {
    Check(ini.ReadString(s, k, kAbsent) == fresh.ReadString(s, k, kAbsent));
    Check(ini.ReadInteger(s, k, -7) == fresh.ReadInteger(s, k, -7));
  }
  for (const auto& [s, k] : pairs) Check(ini.ReadString(s, k, kAbsent) == fresh.ReadString(s, k, kAbsent));
  return 0;
}
