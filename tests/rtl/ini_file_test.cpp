#include "rtl/IniFile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace rtl {

// googletest finds PrintTo through the namespace of the printed type. Both enums belong to a class
// in rtl, so these overloads stand in rtl itself; in the unnamed namespace below they would not be
// found and failures would print raw numbers.
void PrintTo(IniFile::LoadResult result, std::ostream* os) {
  *os << (result == IniFile::LoadResult::Loaded    ? "Loaded"
          : result == IniFile::LoadResult::Missing ? "Missing"
                                                   : "Unreadable");
}

void PrintTo(SaveTarget target, std::ostream* os) {
  constexpr const char* kNames[] = {"NewFile", "File", "NotAFile", "Unreachable"};
  *os << kNames[static_cast<int>(target)];
}

void PrintTo(IniFile::TemporaryFile how, std::ostream* os) {
  *os << (how == IniFile::TemporaryFile::Named ? "named" : "unnamed where offered");
}

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// No case in the tables holds this text as a value, so getting it back means that the fallback was
// used. An empty string could not serve, because a key may have an empty value.
constexpr std::string_view kAbsent = "<absent>";

// A fresh folder per test, removed with everything in it.
class TempFolder {
 public:
  // mkdtemp replaces the six X characters in the buffer it is given, which is why the pattern is a
  // local, writable string. A constructor cannot use the ASSERT macros, so a failure is thrown.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ini_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A test may end while its folder is still read-only, so the owner's rights are added back
  // before the removal. The overloads with an error code keep the destructor from throwing.
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }
  // The order in which a directory is listed is unspecified, so the names are sorted to compare
  // with a fixed list. Names that begin with a dot are listed too, so a hidden leftover of a save
  // would show.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// The function returns void because ASSERT_TRUE needs that. A failed assertion leaves this
// function but not the test that called it, which runs on with the failure recorded.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text that
// is not empty also proves that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins lines with CR LF, the line end that the document gives to lines it adds itself.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
  // The expected value is a view, so it must refer to text that outlives the case, such as a
  // string literal or kAbsent. As a view with a length it can also hold NUL bytes.
  const char* what;
  std::string text;
  std::string section;
  std::string key;
  std::string_view expected;  // kAbsent: the fallback comes back
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheValue) {
  const ReadCase& c = GetParam();
  const IniFile ini(c.text);
  // Reading and HasKey are checked side by side. For "k=" the value is empty and yet the key
  // exists; for a missing key the fallback comes back and HasKey is false.
  EXPECT_EQ(ini.ReadString(c.section, c.key, kAbsent), c.expected) << c.what;
  EXPECT_EQ(ini.HasKey(c.section, c.key), c.expected != kAbsent) << c.what;
}

// Text with NUL bytes carries the s or sv suffix, since a plain literal would end at the first
// NUL. Tests are named by index, as the descriptions contain characters that test names may not
// have, so a case added in the middle renumbers those behind it. In "[G]\n[H\nk=7\n" the second
// line has no closing bracket, so the section stays G and k is found there with the value 7.
INSTANTIATE_TEST_SUITE_P(
    IniLines, IniReadTest,
    ::testing::Values(
        ReadCase{"names match without regard to case", "[General]\r\nMaxIter=10\r\n", "gENERAL", "MAXITER", "10"},
        ReadCase{"blanks around names are ignored", "  [ General ]  \r\n  MaxIter  =10\r\n", "General", "MaxIter", "10"},
        ReadCase{"tabs are blanks", "\t[\tEq1\t]\r\n\tConstant\t=-1\r\n", " Eq1 ", "\tConstant", "-1"},
        ReadCase{"blanks inside a name count", "[Eq 1]\r\nk=1\r\n", "Eq1", "k", kAbsent},
        ReadCase{"case folding is ASCII only", "[\xC3\x84]\r\nk=1\r\n", "\xC3\xA4", "k", kAbsent},
        ReadCase{"blanks around a value are not part of it", "[G]\r\nk= 7 \r\n", "G", "k", "7"},
        ReadCase{"nor are tabs", "[G]\r\nk=\t 7\t\t\r\n", "G", "k", "7"},
        ReadCase{"blanks inside a value stay", "[G]\r\nk= a \t b \r\n", "G", "k", "a \t b"},
        ReadCase{"a value of blanks only is empty", "[G]\r\nk= \t \r\nj=1\r\n", "G", "k", ""},
        ReadCase{"blanks before a CR line end", "[G]\rk=1 \rj=2\r", "G", "k", "1"},
        ReadCase{"blanks at the end of the file", "[G]\r\nk=last  ", "G", "k", "last"},
        ReadCase{"other white space is no blank", "[G]\nk=\v7\f\n", "G", "k", "\v7\f"},
        ReadCase{"NUL is no blank", "[G]\nk= \0 \n"s, "G", "k", "\0"sv},
        ReadCase{"blanks inside quotes stay", "[G]\nk= \" a \" \n", "G", "k", "\" a \""},
        ReadCase{"quotes are part of the value", "[G]\nk=\"a b\"\n", "G", "k", "\"a b\""},
        ReadCase{"the first = splits", "[G]\nk=a=b\n", "G", "k", "a=b"},
        ReadCase{"an empty value", "[G]\nk=\nj=1\n", "G", "k", ""},
        ReadCase{"a repeated key: the first wins", "[G]\nk=1\nK=2\n", "G", "k", "1"},
        ReadCase{"a repeated section: the first wins", "[G]\na=1\n[H]\n[g]\na=2\n", "G", "a", "1"},
        ReadCase{"a repeated section's own keys are not read", "[G]\na=1\n[g]\nb=2\n", "G", "b", kAbsent},
        ReadCase{"lines before the first section belong to none", "k=1\n[G]\n", "G", "k", kAbsent},
        ReadCase{"no section has an empty name by default", "k=1\n[G]\n", "", "k", kAbsent},
        ReadCase{"empty section and key names", "[]\n=v\n", "", "", "v"},
        ReadCase{"a key belongs to its own section only", "[A]\nk=1\n[B]\nj=2\n", "B", "k", kAbsent},
        ReadCase{"a ; comment holds no key", "[G]\n;k=1\n", "G", ";k", kAbsent},
        ReadCase{"a # comment holds no key", "[G]\n  #k=1\n", "G", "#k", kAbsent},
        ReadCase{"comments and garbage are skipped", "[G]\n; note\njunk\n\n  \nk=3\n", "G", "k", "3"},
        ReadCase{"a line without = is no key", "[G]\njunk\n", "G", "junk", kAbsent},
        ReadCase{"text after ] is ignored", "[G] ; main\r\nk=5\r\n", "G", "k", "5"},
        ReadCase{"garbage after ] is ignored too", "[G]x=y\r\nk=6\r\n", "G", "k", "6"},
        ReadCase{"a [ line without ] opens nothing", "[G]\n[H\nk=7\n", "G", "k", "7"},
        ReadCase{"...and is no key either", "[G]\n[x=1\n", "G", "[x", kAbsent},
        ReadCase{"a section name ends at the first ]", "[a]b]\nk=1\n", "a", "k", "1"},
        ReadCase{"LF line ends", "[G]\na=1\nb=2\n", "G", "b", "2"},
        ReadCase{"CR line ends", "[G]\ra=1\rb=2\r", "G", "b", "2"},
        ReadCase{"mixed line ends", "[G]\r\na=1\nb=2\rc=3\r\n", "G", "c", "3"},
        ReadCase{"CR CR LF is two line ends", "[G]\r\r\nk=1\r\n", "G", "k", "1"},
        ReadCase{"no final line end", "[G]\r\nk=last", "G", "k", "last"},
        ReadCase{"a byte-order mark before the first section", "\xEF\xBB\xBF[G]\nk=1\n", "G", "k", "1"},
        ReadCase{"NUL bytes in names and values", "[G\0x]\nk\0=v\0w\n"s, "G\0x"s, "k\0"s, "v\0w"sv},
        ReadCase{"a NUL byte does not end the line", "[G]\nk=a\0b\n"s, "G", "k", "a\0b"sv},
        ReadCase{"a section line indented by blanks", "[A]\n  \t[B]\nk=1\n", "B", "k", "1"},
        ReadCase{"[ inside a line opens nothing", "[A]\nk=[B]\n", "B", "k", kAbsent}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return "Case" + std::to_string(info.index); });

TEST(IniReadValue, IsCutAt2047Characters) {
  // The value is far longer than the cut. Reading the key behind it shows that the cut applies to
  // the returned value and not to the parsing, which still has to find the end of the long line.
  const std::string value(1'000'000, 'v');
  const IniFile ini("[G]\r\nk=" + value + "\r\nnext=1\r\n");
  EXPECT_EQ(ini.ReadString("G", "k", ""), value.substr(0, IniFile::kMaxValueLength));
  EXPECT_EQ(ini.ReadString("G", "next", ""), "1");
  // The cut comes before the number is read: it drops the "x".
  const IniFile digits("[G]\r\nk=" + std::string(2046, '0') + "1x\r\n");
  EXPECT_EQ(digits.ReadInteger("G", "k", -5), 1);
}

// The cut comes first, then the blanks go: blanks in front count towards
// the 2047 characters, and blanks the cut brings to the end go too.
TEST(IniReadValue, IsTrimmedAfterTheCut) {
  const std::string v(IniFile::kMaxValueLength, 'v');
  // In the first case three blanks and 2047 letters are cut to three blanks and 2044 letters, and
  // trimming leaves 2044. In the second, 2040 letters and seven blanks fill the 2047 characters
  // exactly, so the x falls off and the seven blanks are then at the end and go.
  struct Case {
    const char* what;
    std::string value;
    std::string expected;
  } cases[] = {
      {"blanks in front use up the cut", "  \t" + v, v.substr(3)},
      {"blanks that the cut leaves at the end", v.substr(7) + "   \t   x", v.substr(7)},
      {"blanks only after the cut", v + "   ", v},
      {"2047 blanks and a digit", std::string(IniFile::kMaxValueLength, ' ') + "1", ""},
  };
  for (const Case& c : cases) {
    const IniFile ini("[G]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(ini.ReadString("G", "k", "fallback"), c.expected) << c.what;
  }
  // 2045 blanks and two digits are exactly 2047 characters, so 12 is read whole. With one blank
  // more the 2 is cut off and the number becomes 1.
  const IniFile digits("[G]\r\nk=" + std::string(2045, ' ') + "12\r\n");
  EXPECT_EQ(digits.ReadInteger("G", "k", -5), 12);
  const IniFile cut("[G]\r\nk=" + std::string(2046, ' ') + "12\r\n");
  EXPECT_EQ(cut.ReadInteger("G", "k", -5), 1);
}

// The boundary itself: 2047 characters come back without loss.
TEST(IniReadValue, ShorterValuesAreWhole) {
  const std::string value(IniFile::kMaxValueLength, 'v');
  const IniFile ini("[G]\nk=" + value + "\n");
  EXPECT_EQ(ini.ReadString("G", "k", ""), value);
}

// The fallback returns as it was given, whether the document is empty, the key is missing from a
// section that exists, or the whole section is missing.
TEST(IniReadValue, MissingSectionOrKeyGivesTheFallback) {
  const IniFile empty;
  EXPECT_EQ(empty.ReadString("General", "MaxIter", "20"), "20");
  EXPECT_FALSE(empty.HasSection("General"));
  const IniFile ini("[General]\r\nNbrVars=2\r\n");
  EXPECT_TRUE(ini.HasSection("general"));
  EXPECT_EQ(ini.ReadString("General", "MaxTol", "1E-4"), "1E-4");
  EXPECT_EQ(ini.ReadString("Eq1", "VarNbr1", "0.0"), "0.0");
  EXPECT_EQ(ini.ReadInteger("Eq1", "NbrVars", 3), 3);
}

struct IntegerCase {
  std::string value;
  // 3 is not the result of any readable number in the table, so a 3 can come only from the
  // fallback.
  std::int32_t expected;  // with the fallback 3
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class IniReadIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniReadIntegerTest, ReadsTheWholeNumberRule) {
  const IniFile ini("[General]\r\nNbrVars=" + GetParam().value + "\r\n");
  EXPECT_EQ(ini.ReadInteger("General", "NbrVars", 3), GetParam().expected) << GetParam().value;
}

// Hexadecimal is written with 0x or $, so $1F is 1 * 16 + 15 = 31. 0xFFFFFFFF fills all 32 bits
// and reads as -1, whereas decimal 2147483648 is one above the largest value and gives the
// fallback. Blanks around the number are dropped, but "2 x" and "2.0" are not whole numbers and
// give the fallback. The smallest value is spelled as a subtraction because 2147483648 does not
// fit an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(IniValues, IniReadIntegerTest,
                         ::testing::Values(IntegerCase{"2", 2}, IntegerCase{"7", 7},
                                           IntegerCase{"-3", -3}, IntegerCase{"0", 0},
                                           IntegerCase{"  4", 4}, IntegerCase{"0x2", 2},
                                           IntegerCase{"$1F", 31}, IntegerCase{"0xFFFFFFFF", -1},
                                           IntegerCase{"-2147483648", -2147483647 - 1},
                                           IntegerCase{"2147483648", 3}, IntegerCase{"7 ", 7},
                                           IntegerCase{"\t-3\t ", -3}, IntegerCase{"2 x", 3},
                                           IntegerCase{"abc", 3}, IntegerCase{"", 3},
                                           IntegerCase{"2.0", 3}));

TEST(IniReadIntegerMissing, GivesTheFallback) {
  const IniFile ini("[General]\r\nMaxIter=10\r\n");
  EXPECT_EQ(ini.ReadInteger("General", "NbrVars", 3), 3);
  EXPECT_EQ(ini.ReadInteger("Other", "MaxIter", -1), -1);
}

// ---------------------------------------------------------------------------
// Writing

using Write = std::tuple<std::string, std::string, std::string>;  // section, key, value

// The writes run in the order of the list on one document, so later ones meet the text that
// earlier ones have already moved. The expected text is the whole document, not just the changed
// line.
struct WriteCase {
  const char* what;
  std::string text;
  std::vector<Write> writes;
  std::string expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyWhatIsWritten) {
  const WriteCase& c = GetParam();
  IniFile ini(c.text);
  for (const auto& [section, key, value] : c.writes) ini.WriteString(section, key, value);
  EXPECT_EQ(ini.Text(), c.expected) << c.what;
  // The index kept up across the writes answers as one built afresh.
  const IniFile fresh(ini.Text());
  for (const auto& [section, key, value] : c.writes) {
    // The comparison is with the fresh document and not with the value written. The two may differ
    // for good reasons: the name may have been refused, a later write may have replaced the value,
    // or blanks around it may have been trimmed in reading.
    EXPECT_EQ(ini.ReadString(section, key, kAbsent), fresh.ReadString(section, key, kAbsent))
        << c.what << ": " << section << "/" << key;
  }
}

// A replaced value keeps its line's own ending, while an added line ends in CR LF even among LF
// lines. When a=123456 becomes a=, the text behind it moves six bytes to the front, and the next
// write must still find section B there. Names that contain a line end, a section name with ] or a
// key with = or a leading [, ; or # are refused, since the written line would be read back as
// something else.
INSTANTIATE_TEST_SUITE_P(
    IniDocuments, IniWriteTest,
    ::testing::Values(
        WriteCase{"a value is replaced in place, line ends kept",
                  "[G]\nk=1\nj=2\r", {{"G", "k", "10"}}, "[G]\nk=10\nj=2\r"},
        WriteCase{"the line keeps its blanks and the name its case",
                  "[G]\n  Key =old\n", {{"g", "KEY", "new"}}, "[G]\n  Key =new\n"},
        WriteCase{"a new key follows the last key, ahead of blank lines",
                  "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", {{"A", "c", "2"}},
                  "[A]\r\na=1\r\nc=2\r\n\r\n[B]\r\nb=1\r\n"},
        WriteCase{"a new key follows the last key, ahead of comments",
                  "[A]\na=1\n; end of A\n", {{"A", "c", "2"}}, "[A]\na=1\nc=2\r\n; end of A\n"},
        WriteCase{"a new key in a section without keys follows its section line",
                  "[A]\n\n[B]\n", {{"A", "k", "v"}}, "[A]\nk=v\r\n\n[B]\n"},
        WriteCase{"a new key after a last line without line end",
                  "[A]\na=1", {{"A", "b", "2"}}, "[A]\na=1\r\nb=2\r\n"},
        WriteCase{"a new key after a section line without line end",
                  "[A]", {{"A", "b", "2"}}, "[A]\r\nb=2\r\n"},
        WriteCase{"a new key behind trailing garbage without line end",
                  "[A]\na=1\njunk", {{"A", "b", "2"}}, "[A]\na=1\nb=2\r\njunk"},
        WriteCase{"a new section goes at the end", "[A]\na=1\n", {{"B", "b", "2"}},
                  "[A]\na=1\n[B]\r\nb=2\r\n"},
        WriteCase{"a new section after a last line without line end", "[A]\na=1", {{"B", "b", "2"}},
                  "[A]\na=1\r\n[B]\r\nb=2\r\n"},
        WriteCase{"a new section after a CR line end", "[A]\ra=1\r", {{"B", "b", "2"}},
                  "[A]\ra=1\r[B]\r\nb=2\r\n"},
        WriteCase{"an empty document", "", {{"B", "b", "2"}}, "[B]\r\nb=2\r\n"},
        WriteCase{"a document of lines in no section", "b=1\n; hi", {{"B", "b", "2"}},
                  "b=1\n; hi\r\n[B]\r\nb=2\r\n"},
        WriteCase{"a repeated section: the first is written",
                  "[A]\na=1\n[A]\na=2\n", {{"A", "a", "9"}, {"a", "b", "8"}},
                  "[A]\na=9\nb=8\r\n[A]\na=2\n"},
        WriteCase{"a repeated section: a key only in the second goes to the first",
                  "[A]\n[A]\nk=1\n", {{"A", "k", "2"}}, "[A]\nk=2\r\n[A]\nk=1\n"},
        WriteCase{"a repeated key: the first is written", "[A]\na=1\na=2\n", {{"A", "A", "3"}},
                  "[A]\na=3\na=2\n"},
        WriteCase{"CR and LF in a value become blanks", "", {{"A", "k", "x\r\ny\rz\n"}},
                  "[A]\r\nk=x  y z \r\n"},
        WriteCase{"names are written without their outer blanks", "", {{" A\t", " k ", " v "}},
                  "[A]\r\nk= v \r\n"},
        WriteCase{"a value is written with its blanks, other lines keep theirs",
                  "[G]\r\na= 1 \r\nb=\t2\t\r\n", {{"G", "a", "3 "}}, "[G]\r\na=3 \r\nb=\t2\t\r\n"},
        WriteCase{"a key line before the first section is not the section's",
                  "a=1\n[A]\n", {{"A", "a", "2"}}, "a=1\n[A]\na=2\r\n"},
        WriteCase{"replacing a last value without line end, then adding",
                  "[A]\na=1", {{"A", "a", "22"}, {"A", "b", "3"}}, "[A]\na=22\r\nb=3\r\n"},
        WriteCase{"a shorter value, then keys behind it",
                  "[A]\na=123456\n[B]\nb=1\n", {{"A", "a", ""}, {"B", "c", "2"}, {"A", "d", "3"}},
                  "[A]\na=\nd=3\r\n[B]\nb=1\nc=2\r\n"},
        WriteCase{"writes in turn across sections",
                  "[A]\na=1\n[B]\nb=1\n[C]\nc=1\n",
                  {{"A", "a", "long value"}, {"A", "x", "1"}, {"B", "b", ""}, {"C", "y", "2"},
                   {"B", "z", "3"}, {"D", "d", "4"}, {"C", "c", "5"}, {"D", "e", "6"}, {"A", "x", "7"}},
                  "[A]\na=long value\nx=7\r\n[B]\nb=\nz=3\r\n[C]\nc=5\ny=2\r\n[D]\r\nd=4\r\ne=6\r\n"},
        WriteCase{"the same key twice", "", {{"A", "k", "1"}, {"A", "K", "2"}}, "[A]\r\nk=2\r\n"},
        WriteCase{"NUL bytes are kept", "[A\0]\nk=\0\n"s, {{"A\0"s, "k", "x\0y"s}, {"A\0"s, "j\0"s, "1"}},
                  "[A\0]\nk=x\0y\nj\0=1\r\n"s},
        WriteCase{"a byte-order mark stays", "\xEF\xBB\xBF[A]\n", {{"A", "k", "1"}},
                  "\xEF\xBB\xBF[A]\nk=1\r\n"},
        WriteCase{"names no line could hold are not written", "[A]\n",
                  {{"A]", "k", "v"}, {"A\n", "k", "v"}, {"A", "k=1", "v"}, {"A", "[k", "v"},
                   {"A", ";k", "v"}, {"A", "#k", "v"}, {"A", "k\r", "v"}, {" [A", " ;", "v"}},
                  "[A]\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "Case" + std::to_string(info.index); });

// The smallest 32-bit integer has no positive counterpart in 32 bits, so negating it before
// converting the digits would overflow. It is therefore written and also read back.
TEST(IniWriteInteger, WritesDecimalDigits) {
  IniFile ini;
  ini.WriteInteger("G", "min", std::numeric_limits<std::int32_t>::min());
  ini.WriteInteger("G", "zero", 0);
  ini.WriteInteger("G", "max", std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ini.Text(), Lines({"[G]", "min=-2147483648", "zero=0", "max=2147483647"}));
  EXPECT_EQ(ini.ReadInteger("G", "min", 0), std::numeric_limits<std::int32_t>::min());
}

TEST(IniWriteValue, ReadsBackBlankedAndCut) {
  IniFile ini;
  // Writing turns the CR and the LF into a blank each and stores all 3003 characters. Reading cuts
  // to 2047, which leaves the a, two blanks and 2044 letters. The limit thus applies to reading,
  // and the text keeps the full value.
  const std::string value = "a\r\n" + std::string(3000, 'b');
  ini.WriteString("Eq1", "VarNbr1", value);
  EXPECT_EQ(ini.ReadString("Eq1", "VarNbr1", ""), ("a  " + std::string(3000, 'b')).substr(0, 2047));
  EXPECT_EQ(ini.Text(), "[Eq1]\r\nVarNbr1=a  " + std::string(3000, 'b') + "\r\n");
}

// The calls the Save command makes for the start-up case.
void WriteStartupCase(IniFile& ini) {
  ini.WriteInteger("General", "NbrVars", 2);
  ini.WriteString("General", "MaxIter", "10");
  ini.WriteString("General", "MaxTol", "0.0001");
  ini.WriteString("General", "Description", "Circle intersects parabola opening upward");
  // The first four strings of a row go to VarNbr1 to VarNbr4 and the fifth to Constant. They are
  // strings, so spellings such as "1.0" and "1" both reach the file unchanged.
  const char* rows[2][5] = {{"1.0", "0.0", "1.0", "0.0", "-4.0"}, {"1", "0.0", "0", "-1", "-1"}};
  for (int i = 0; i < 2; ++i) {
    const std::string section = "Eq" + std::to_string(i + 1);
    for (int j = 0; j < 4; ++j) ini.WriteString(section, "VarNbr" + std::to_string(j + 1), rows[i][j]);
    ini.WriteString(section, "Constant", rows[i][4]);
  }
}

// Written out by hand, so that the calls above are compared with fixed bytes and not with their
// own output. The lines stand in the order of the calls, because new keys go behind the last key
// of their section and new sections go to the end.
const std::string kStartupFile =
    "[General]\r\n"
    "NbrVars=2\r\n"
    "MaxIter=10\r\n"
    "MaxTol=0.0001\r\n"
    "Description=Circle intersects parabola opening upward\r\n"
    "[Eq1]\r\n"
    "VarNbr1=1.0\r\n"
    "VarNbr2=0.0\r\n"
    "VarNbr3=1.0\r\n"
    "VarNbr4=0.0\r\n"
    "Constant=-4.0\r\n"
    "[Eq2]\r\n"
    "VarNbr1=1\r\n"
    "VarNbr2=0.0\r\n"
    "VarNbr3=0\r\n"
    "VarNbr4=-1\r\n"
    "Constant=-1\r\n";

// The text is checked in memory first and then on disk, which separates a mistake in writing
// values from one in saving.
TEST(IniCase, StartupCaseGivesTheExampleFile) {
  IniFile ini;
  WriteStartupCase(ini);
  EXPECT_EQ(ini.Text(), kStartupFile);
  TempFolder folder;
  ASSERT_TRUE(ini.Save(folder / "case.ini"));
  EXPECT_EQ(ReadFile(folder / "case.ini"), kStartupFile);
}

// The keys all exist with the same values, so each write replaces a value by itself. A write that
// added a line, moved a key or changed a line end would show as a difference.
TEST(IniCase, SavingTheSameCaseAgainChangesNothing) {
  IniFile ini(kStartupFile);
  WriteStartupCase(ini);
  EXPECT_EQ(ini.Text(), kStartupFile);
}

TEST(IniCase, NewKeysInAFileWeWroteFollowTheSectionsLastKey) {
  IniFile ini(kStartupFile);
  ini.WriteString("General", "Extra", "x");
  ini.WriteString("Eq1", "VarNbr5", "2.5");
  // The expected text gets each new line directly ahead of the next section line, which is right
  // because the sections have no blank lines or comments at their ends. Each position is searched
  // anew, so the first insertion does not disturb the second.
  std::string expected = kStartupFile;
  expected.insert(expected.find("[Eq1]"), "Extra=x\r\n");
  expected.insert(expected.find("[Eq2]"), "VarNbr5=2.5\r\n");
  EXPECT_EQ(ini.Text(), expected);
}

TEST(IniCase, TwoVariablesOverFourKeepTheRest) {
  IniFile ini;
  ini.WriteInteger("General", "NbrVars", 4);
  for (int i = 1; i <= 4; ++i) {
    const std::string section = "Eq" + std::to_string(i);
    // The values tell where they came from: equation 2, key 5 holds 10 * 2 + 5 = 25. A key that
    // lands in the wrong section is then visible in the final comparison.
    for (int j = 1; j <= 8; ++j) ini.WriteString(section, "VarNbr" + std::to_string(j), std::to_string(10 * i + j));
    ini.WriteString(section, "Constant", "-" + std::to_string(i));
  }
  TempFolder folder;
  ASSERT_TRUE(ini.Save(folder / "four.ini"));

  // A second document loads the file before it writes. Saving replaces the whole file, so the keys
  // of the larger case survive only because they were loaded first.
  IniFile two;
  ASSERT_EQ(two.Load(folder / "four.ini"), IniFile::LoadResult::Loaded);
  two.WriteInteger("General", "NbrVars", 2);
  for (int i = 1; i <= 2; ++i) {
    const std::string section = "Eq" + std::to_string(i);
    for (int j = 1; j <= 4; ++j) two.WriteString(section, "VarNbr" + std::to_string(j), "n" + std::to_string(j));
    two.WriteString(section, "Constant", "c");
  }
  ASSERT_TRUE(two.Save(folder / "four.ini"));

  std::vector<std::string> expected = {"[General]", "NbrVars=2"};
  for (int i = 1; i <= 4; ++i) {
    expected.push_back("[Eq" + std::to_string(i) + "]");
    for (int j = 1; j <= 8; ++j) {
      // Of the four equations with eight keys each, the first four keys of the first two equations
      // are new. Keys 5 to 8 there, and equations 3 and 4, must still hold their old numbers.
      const bool replaced = i <= 2 && j <= 4;
      expected.push_back("VarNbr" + std::to_string(j) + "=" +
                         (replaced ? "n" + std::to_string(j) : std::to_string(10 * i + j)));
    }
    expected.push_back(i <= 2 ? "Constant=c" : "Constant=-" + std::to_string(i));
  }
  EXPECT_EQ(ReadFile(folder / "four.ini"), Lines(expected));

  IniFile loaded;
  ASSERT_EQ(loaded.Load(folder / "four.ini"), IniFile::LoadResult::Loaded);
  EXPECT_EQ(loaded.ReadInteger("General", "NbrVars", 3), 2);
  EXPECT_EQ(loaded.ReadString("Eq2", "VarNbr4", ""), "n4");
  EXPECT_EQ(loaded.ReadString("Eq2", "VarNbr5", ""), "25");
  EXPECT_EQ(loaded.ReadString("Eq4", "Constant", ""), "-4");
}

// ---------------------------------------------------------------------------
// Loading

TEST(IniLoad, ReadsTheFileWhole) {
  TempFolder folder;
  // The bytes mix three kinds of line end with a NUL and end in two bytes that are not valid
  // UTF-8. Text conversion, C string handling or tidying of line ends during the load would change
  // them.
  const std::string bytes = "[G]\r\nk=a\0b\rj=2\n\xff\xfe"s;
  WriteFile(folder / "a.ini", bytes);
  IniFile ini;
  ASSERT_EQ(ini.Load(folder / "a.ini"), IniFile::LoadResult::Loaded);
  EXPECT_EQ(ini.Text(), bytes);
  // The CR behind "a\0b" ends that line, so j is a key of its own and not part of the value of k.
  EXPECT_EQ(ini.ReadString("G", "j", ""), "2");
}

// An empty file differs from a missing one in the result, though the document ends up empty in
// both cases. It starts with a key here, so that the emptying can be seen.
TEST(IniLoad, AnEmptyFileLoads) {
  TempFolder folder;
  WriteFile(folder / "empty.ini", "");
  IniFile ini("[G]\r\nk=1\r\n");
  ASSERT_EQ(ini.Load(folder / "empty.ini"), IniFile::LoadResult::Loaded);
  EXPECT_EQ(ini.Text(), "");
  EXPECT_FALSE(ini.HasSection("G"));
}

TEST(IniLoad, ReplacesTheEarlierDocumentAndItsIndex) {
  TempFolder folder;
  WriteFile(folder / "a.ini", "[A]\nk=1\n");
  WriteFile(folder / "b.ini", "; other\n[B]\nk=2\n");
  IniFile ini;
  ASSERT_EQ(ini.Load(folder / "a.ini"), IniFile::LoadResult::Loaded);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  // The write between the loads changes the first document after it was parsed. Nothing of it,
  // neither text nor positions, may be used for the second one, whose section also starts at
  // another place because of the comment line.
  ini.WriteString("A", "j", "3");
  ASSERT_EQ(ini.Load(folder / "b.ini"), IniFile::LoadResult::Loaded);
  EXPECT_FALSE(ini.HasSection("A"));
  EXPECT_EQ(ini.ReadString("B", "k", ""), "2");
  ini.WriteString("B", "k", "4");
  EXPECT_EQ(ini.Text(), "; other\n[B]\nk=4\n");
}

TEST(IniLoad, NoSuchFileIsMissingAndEmpties) {
  TempFolder folder;
  WriteFile(folder / "plain", "x");
  // The second path goes through a regular file as if it were a folder, and the third is empty.
  // Both count as missing, like a plain absent name. The / binds before the +, so "/under.ini" is
  // appended to a finished string.
  for (const std::string& path : {folder / "none.ini", folder / "plain" + "/under.ini", std::string()}) {
    IniFile ini("[G]\r\nk=1\r\n");
    EXPECT_EQ(ini.Load(path), IniFile::LoadResult::Missing) << path;
    EXPECT_EQ(ini.Text(), "") << path;
    EXPECT_EQ(ini.ReadString("G", "k", "fallback"), "fallback");
  }
}

TEST(IniLoad, WhatCannotBeReadLeavesTheDocument) {
  TempFolder folder;
  fs::create_directory(folder / "folder.ini");
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);  // must not wait for a writer
  ::symlink("loop.ini", (folder / "loop.ini").c_str());
  // The paths are two directories, a FIFO, a link that points at itself and a device that delivers
  // zeros without end. None is reported as missing, because something stands at each path, and
  // that result would empty the document.
  for (const std::string& path : {folder / "folder.ini", folder / "fifo.ini", folder / "loop.ini",
                                  std::string("/dev/zero"), folder.path().string()}) {
    IniFile ini("[G]\r\nk=1\r\n");
    // The added key is a change that no file holds yet, so a failed load that reset the document
    // to its first text would be noticed.
    ini.WriteString("G", "j", "2");
    EXPECT_EQ(ini.Load(path), IniFile::LoadResult::Unreadable) << path;
    EXPECT_EQ(ini.Text(), "[G]\r\nk=1\r\nj=2\r\n") << path;
    EXPECT_EQ(ini.ReadString("G", "j", ""), "2");
  }
}

TEST(IniLoad, AFileWithoutReadPermissionIsUnreadable) {
  if (RunningAsRoot()) GTEST_SKIP() << "root reads files whatever their permission bits";
  TempFolder folder;
  WriteFile(folder / "secret.ini", "[G]\nk=1\n");
  // This call replaces the permission bits, so the owner may write the file but not read it.
  fs::permissions(folder / "secret.ini", fs::perms::owner_write);
  IniFile ini("[G]\r\nk=2\r\n");
  EXPECT_EQ(ini.Load(folder / "secret.ini"), IniFile::LoadResult::Unreadable);
  EXPECT_EQ(ini.ReadString("G", "k", ""), "2");
}

TEST(IniLoad, FollowsSymbolicLinks) {
  TempFolder folder;
  WriteFile(folder / "real.ini", "[G]\nk=1\n");
  ASSERT_EQ(::symlink("real.ini", (folder / "link.ini").c_str()), 0);
  IniFile ini;
  EXPECT_EQ(ini.Load(folder / "link.ini"), IniFile::LoadResult::Loaded);
  EXPECT_EQ(ini.ReadString("G", "k", ""), "1");
  // A link whose target does not exist counts as a missing file, although the link itself is
  // there. Contrast the link that loops, which is unreadable.
  ASSERT_EQ(::symlink("gone.ini", (folder / "dangling.ini").c_str()), 0);
  EXPECT_EQ(ini.Load(folder / "dangling.ini"), IniFile::LoadResult::Missing);
}

// ---------------------------------------------------------------------------
// Loading files that are too large, or that grow or read for ever

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer with a macro, while Clang is asked through __has_feature.
// The tests are nested because a preprocessor without __has_feature could not parse the call on
// one line with the check for it.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A field of /proc/self/status in kB, or -1.
long StatusKib(const char* field) {
  // A line reads like "VmRSS:   1234 kB": strtol skips the white space after the colon and stops
  // at the unit. The colon is part of the prefix, so a field whose name merely begins alike does
  // not match.
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

// The child sends this struct to the parent as raw bytes through a pipe, so it must stay trivially
// copyable. A string or pointer in it would refer to the child's memory.
struct ChildLoad {
  // False by default, so that the early returns for a failed pipe or fork count as failed loads.
  bool ended = false;  // the child ended by itself before the watchdog
  IniFile::LoadResult result = IniFile::LoadResult::Loaded;
  std::size_t size = 0;       // of the document after the load
  bool unchanged = false;     // the document is the one before the load
  long peak_growth_kib = -1;  // of the resident size during the load; -1: unknown
};

enum class ChildPriority { Normal, Idle };

// Loads `path` in a child process, so that a load that does not stop cannot
// take the test run with it: a watchdog ends the child, and an address-space
// limit (where no sanitizer needs the room) keeps it from the machine's
// memory. The child loads at `priority`; `beside` runs in this process
// meanwhile.
ChildLoad LoadInChild(const std::string& path, const std::function<void(pid_t)>& beside = {},
                      ChildPriority priority = ChildPriority::Normal) {
  constexpr unsigned kWatchdogSeconds = 60;
  const std::string before = "[G]\r\nk=1\r\n";
  // The first descriptor is the reading end and the second the writing end. Each process closes
  // the one it does not use, and the parent's read depends on that to notice a child that died.
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(kWatchdogSeconds);
    if (priority == ChildPriority::Idle) {
      // SCHED_IDLE takes a static priority of 0, which the empty braces set.
      const struct sched_param idle = {};
      ::sched_setscheduler(0, SCHED_IDLE, &idle);
    }
    // The limit covers the address space the child has already inherited, so it is set to the
    // present size plus 1 GiB. A fixed limit might lie below what the process is using before the
    // load begins. The size comes in kB and is shifted by 10 to bytes.
    const long size_kib = StatusKib("VmSize");
    // The address sanitizer reserves a huge range of addresses for its own records, and an
    // address-space limit would stop it from working. An unknown size also leaves the limit off.
    if (!kSanitized && size_kib > 0) {
      const rlim_t room = (static_cast<rlim_t>(size_kib) << 10) + (rlim_t{1} << 30);
      const struct rlimit limit = {room, room};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // Resets the peak resident size to the present one.
    const bool peak_reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    // Taken after the peak was reset and before the document is made, so the difference to the
    // later peak is the growth caused by the load.
    const long resident = StatusKib("VmRSS");
    ChildLoad outcome;
    IniFile ini(before);
    outcome.result = ini.Load(path);
    outcome.size = ini.Text().size();
    // The text alone would not show a lookup that was emptied by the failed load, so the key is
    // read as well.
    outcome.unchanged = ini.Text() == before && ini.ReadString("G", "k", "") == "1";
    // VmHWM is the highest resident size reached, which also catches memory that was freed again
    // before the load returned. Without the reset it could stem from the time before the fork, and
    // the growth stays unknown.
    if (peak_reset && resident >= 0) outcome.peak_growth_kib = StatusKib("VmHWM") - resident;
    outcome.ended = true;
    // The child leaves through _exit, not by returning: a return would carry on with the test in a
    // second process, run destructors that delete the parent's folder, and report results twice.
    const bool sent = ::write(channel[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return {};
  }
  // Runs while the child is loading. The child is not held up by the unread pipe, as its few bytes
  // fit the pipe's buffer.
  if (beside) beside(child);
  ChildLoad outcome;
  // Blocks until the child has written its result or ended. As the parent has closed its own
  // writing end, a child ended by the watchdog or a crash gives end of file here, and the outcome
  // goes back to its defaults.
  if (::read(channel[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome)) outcome = {};
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal, or one that could not send its result, counts as not having ended
  // by itself, whatever was read from the pipe.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome.ended = false;
  return outcome;
}

// What a load may hold at its peak: the limit, and the growth of a document
// whose size was not known (a copy of half of it beside the whole).
bool HeldLittleMemory(const ChildLoad& load) {
  // An unknown growth passes, as the measurement depends on what /proc offers. Otherwise the bound
  // is three times the file limit, converted from bytes to kB by the shift.
  return load.peak_growth_kib < 0 || load.peak_growth_kib < 3 * static_cast<long>(IniFile::kMaxFileSize >> 10);
}

// A case at the start, then `size` bytes in all (a hole, read as zeros).
void WriteSparseCase(const std::string& path, std::uint64_t size) {
  WriteFile(path, "[General]\r\nNbrVars=2\r\n");
  // Lengthening a file with truncate writes no data. On a filesystem that supports holes, even the
  // 8 GB case takes hardly any disk space and no noticeable time.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

struct SizeCase {
  const char* what;
  std::uint64_t size;
  bool loads;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class IniLoadSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(IniLoadSizeTest, StopsAtTheLimit) {
  const SizeCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteSparseCase(path, c.size);
  const ChildLoad load = LoadInChild(path);
  ASSERT_TRUE(load.ended) << c.what;
  // For a file that loads, the size of the document is compared too, so that a load which stopped
  // early but reported success is caught. A refused file must leave the earlier document as it
  // was.
  if (c.loads) {
    EXPECT_EQ(load.result, IniFile::LoadResult::Loaded) << c.what;
    EXPECT_EQ(load.size, c.size) << c.what;
  } else {
    EXPECT_EQ(load.result, IniFile::LoadResult::Unreadable) << c.what;
    EXPECT_TRUE(load.unchanged) << c.what;
    // Refused unread: far less memory than the reading would have taken.
    EXPECT_LT(load.peak_growth_kib, static_cast<long>(IniFile::kMaxFileSize >> 12)) << c.what;
  }
}

// The cases sit one byte to either side of the limit and on it, where a wrong comparison shows.
// The last size is built from a 64-bit 8, because 8 << 30 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    IniSizes, IniLoadSizeTest,
    ::testing::Values(SizeCase{"one byte under the limit", IniFile::kMaxFileSize - 1, true},
                      SizeCase{"at the limit", IniFile::kMaxFileSize, true},
                      SizeCase{"one byte over", IniFile::kMaxFileSize + 1, false},
                      SizeCase{"8 GB", std::uint64_t{8} << 30, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return "Case" + std::to_string(info.index); });

// How far the process `pid` has read the file at `path`: the offset of its
// open file, or nothing where it has the file open no more.
std::optional<std::uint64_t> ReadingOffset(pid_t pid, const std::string& path) {
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  // Entries under /proc/<pid>/fd are links named by descriptor number. If the process is already
  // gone, the error code turns the listing into an empty one instead of an exception.
  for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
    struct stat open;
    // stat follows the link to the open file, and device and inode number together identify it.
    // Comparing paths would depend on how the reader spelled the name.
    if (::stat(entry.path().c_str(), &open) != 0 || open.st_dev != file.st_dev || open.st_ino != file.st_ino) continue;
    std::ifstream info(proc / "fdinfo" / entry.path().filename());
    for (std::string line; std::getline(info, line);) {
      // The line holds the tag, white space and the decimal offset. The number is parsed from
      // behind the four characters of the tag.
      if (line.rfind("pos:", 0) == 0) return std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  return std::nullopt;
}

// A file that claims a size within the limit when it is opened, and grows
// past it once the reading has begun: at the reader's first read the reader
// is stopped, and where it is still short of the claimed end the file grows
// before it goes on. The reader runs at idle priority, so that the stop comes
// long before that end; should it come later still (this process held up
// that long), the race is run again, as the reader may have seen the end.
TEST(IniLoadSize, AFileThatGrowsWhileItIsRead) {
  // The claimed 32 MiB are small enough to be accepted when the file is opened, and the 512 MiB it
  // grows to are too many. The limit must stay between the two for the test to mean anything.
  constexpr std::uint64_t kClaimed = 32u << 20;
  constexpr std::uint64_t kGrown = 512u << 20;
  constexpr int kRaces = 3;
  for (int race = 1; race <= kRaces; ++race) {
    TempFolder folder;
    const std::string path = folder / "growing.ini";
    WriteSparseCase(path, kClaimed);
    // The watch is set after the file has been written and before the child is started, so the
    // first access it reports is the child's. Closing on exec and not blocking concern this
    // descriptor alone; the waiting is done by poll.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
    bool seen = false;   // the first read
    bool grown = false;  // with the reader stopped short of the claimed end
    const auto grow = [&](pid_t child) {
      struct pollfd first_read = {watch, POLLIN, 0};
      // Waits up to 20 seconds for the first read. If none is seen, the child is left running and
      // LoadInChild still collects it, so no process is left behind.
      seen = ::poll(&first_read, 1, 20000) == 1;
      if (!seen || ::kill(child, SIGSTOP) != 0) return;
      siginfo_t state = {};
      // A stop signal takes effect some time after kill returns, and until then the offset could
      // still move. WEXITED lets the wait return also when the child has already finished, and
      // WNOWAIT leaves its exit status for the waitpid in LoadInChild.
      if (::waitid(P_PID, child, &state, WSTOPPED | WEXITED | WNOWAIT) == 0 && state.si_code == CLD_STOPPED) {
        const std::optional<std::uint64_t> offset = ReadingOffset(child, path);
        // An offset at the claimed size means the reader may be about to see the end, and growing
        // the file would then prove nothing. grown stays false in that case and the race is run
        // again.
        grown = offset && *offset < kClaimed && ::truncate(path.c_str(), static_cast<off_t>(kGrown)) == 0;
      }
      ::kill(child, SIGCONT);
    };
    const ChildLoad load = LoadInChild(path, grow, ChildPriority::Idle);
    ::close(watch);
    ASSERT_TRUE(load.ended);
    ASSERT_TRUE(seen) << "the first read was not seen";
    // The result of a race that came too late is ignored, and the next one starts with a new
    // folder and file.
    if (!grown) continue;
    EXPECT_EQ(load.result, IniFile::LoadResult::Unreadable) << "race " << race;
    EXPECT_TRUE(load.unchanged);
    EXPECT_TRUE(HeldLittleMemory(load)) << load.peak_growth_kib << " kB";
    return;
  }
  GTEST_SKIP() << "the reader was never stopped short of the claimed end";
}

// A kernel pseudo-file that claims no size and reads on and on (a
// process's page map: eight bytes for each page of its address space),
// reached through a link named like a case file.
TEST(IniLoadSize, APseudoFileThatReadsForEver) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  // The link to /proc/self is resolved by whoever opens it, so in the child it leads to the
  // child's own page map. The check below runs in the parent, against the parent's.
  ASSERT_EQ(::symlink("/proc/self/pagemap", path.c_str()), 0);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), R_OK) != 0) {
    GTEST_SKIP() << "no page map to read here";
  }
  const ChildLoad load = LoadInChild(path);
  ASSERT_TRUE(load.ended);
  EXPECT_EQ(load.result, IniFile::LoadResult::Unreadable);
  EXPECT_TRUE(load.unchanged);
  EXPECT_TRUE(HeldLittleMemory(load)) << load.peak_growth_kib << " kB";
}

// ---------------------------------------------------------------------------
// Saving

mode_t ModeOf(const std::string& path) {
  struct stat info;
  // lstat reports a symbolic link itself and not its target, which lets a test see that a link is
  // still a link. A path that is not there gives 0, which matches no file type.
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

TEST(IniSave, CreatesTheFile) {
  TempFolder folder;
  // The text has no final line end and an LF inside. Saving must write the document as it stands,
  // without completing or converting lines.
  const IniFile ini("[G]\nk=1");
  ASSERT_TRUE(ini.Save(folder / "new.ini"));
  EXPECT_EQ(ReadFile(folder / "new.ini"), "[G]\nk=1");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"new.ini"});
}

TEST(IniSave, ARelativePathInTheWorkingFolder) {
  TempFolder folder;
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  // The working folder belongs to the whole process, so the result is kept in a variable and the
  // old folder restored before anything is asserted. A failed assertion would otherwise leave
  // later tests in a folder that has been deleted.
  const bool saved = IniFile("[G]\r\n").Save("here.ini");
  fs::current_path(before);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadFile(folder / "here.ini"), "[G]\r\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"here.ini"});
}

TEST(IniSave, ReplacesTheFileWholeAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  // The old content is much longer than the new one, so a tail left by writing over it would show.
  WriteFile(path, std::string(100000, 'x'));
  ::chmod(path.c_str(), 0640);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(IniFile("[G]\r\nk=2\r\n").Save(path));
  EXPECT_EQ(ReadFile(path), "[G]\r\nk=2\r\n");
  // The mask drops the file type from the mode and keeps the permission bits with the set-id and
  // sticky bits.
  EXPECT_EQ(ModeOf(path) & 07777, 0640u);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The new file is complete before it takes the name of the old one, so both exist for a moment
  // and cannot share an inode number.
  EXPECT_NE(after.st_ino, before.st_ino) << "written to a new file, then renamed";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

TEST(IniSave, ReplacesTheTargetOfASymbolicLinkChain) {
  TempFolder folder;
  fs::create_directory(folder / "sub");
  WriteFile(folder / "sub/real.ini", "old");
  ::chmod((folder / "sub/real.ini").c_str(), 0604);
  // The first link is relative and must be resolved from the folder the link stands in, not from
  // the working folder. The second is absolute and leads to the first, so the chain needs two
  // steps.
  ASSERT_EQ(::symlink("sub/real.ini", (folder / "first.ini").c_str()), 0);
  ASSERT_EQ(::symlink((folder / "first.ini").c_str(), (folder / "second.ini").c_str()), 0);
  ASSERT_TRUE(IniFile("new").Save(folder / "second.ini"));
  // Renaming onto the given path would put a plain file in place of the link. Both links must
  // still be links, and the content and mode are checked at the end of the chain.
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "second.ini")));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "first.ini")));
  EXPECT_EQ(ReadFile(folder / "sub/real.ini"), "new");
  EXPECT_EQ(ModeOf(folder / "sub/real.ini") & 07777, 0604u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"first.ini", "second.ini", "sub"}));
}

TEST(IniSave, ADanglingLinkCreatesItsTarget) {
  TempFolder folder;
  fs::create_directory(folder / "sub");
  // The target does not exist, but its folder does, so the save can create the file there. The
  // link's relative text counts from the link's own folder.
  ASSERT_EQ(::symlink("sub/made.ini", (folder / "link.ini").c_str()), 0);
  ASSERT_TRUE(IniFile("[G]\r\n").Save(folder / "link.ini"));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "link.ini")));
  EXPECT_EQ(ReadFile(folder / "sub/made.ini"), "[G]\r\n");
}

// Each target fails the save and leaves the folder exactly as it was.
TEST(IniSave, FailuresChangeNothing) {
  TempFolder folder;
  fs::create_directory(folder / "folder.ini");
  WriteFile(folder / "folder.ini/inside", "kept");
  WriteFile(folder / "plain", "kept");
  ASSERT_EQ(::symlink("folder.ini", (folder / "to-folder.ini").c_str()), 0);
  ASSERT_EQ(::symlink("loop.ini", (folder / "loop.ini").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  const std::vector<std::string> before = folder.Names();
  const IniFile ini("[G]\r\nk=1\r\n");
  // The list covers directories, names ending in a slash, a looping link, a FIFO, a missing
  // parent, a parent that is a file, and an empty path. The FIFO matters most: a rename would
  // succeed in replacing it, so the save has to refuse it by its type.
  for (const std::string& path :
       {folder / "folder.ini", folder / "folder.ini/", folder / "to-folder.ini", folder / "loop.ini",
        folder / "fifo.ini", folder / "no-such-folder/case.ini", folder / "plain/case.ini",
        folder / "gone/", folder.path().string(), std::string()}) {
    EXPECT_FALSE(ini.Save(path)) << path;
    // Comparing the names also shows that no temporary file was left behind by a save that failed
    // late.
    EXPECT_EQ(folder.Names(), before) << path;
  }
  EXPECT_EQ(ReadFile(folder / "folder.ini/inside"), "kept");
  EXPECT_EQ(ReadFile(folder / "plain"), "kept");
}

// What a save would meet, told by looking only: opening a FIFO that no one
// reads would block.
TEST(SaveTarget, TellsWhatAPathNames) {
  TempFolder folder;
  WriteFile(folder / "file", "kept");
  fs::create_directory(folder / "folder");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("file", (folder / "to-file").c_str()), 0);
  ASSERT_EQ(::symlink("to-file", (folder / "to-to-file").c_str()), 0);
  ASSERT_EQ(::symlink("fifo", (folder / "to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("folder", (folder / "to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("gone", (folder / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (folder / "loop").c_str()), 0);
  const std::vector<std::tuple<std::string, SaveTarget>> cases = {
      {folder / "file", SaveTarget::File},
      {folder / "to-file", SaveTarget::File},
      {folder / "to-to-file", SaveTarget::File},
      {folder / "new", SaveTarget::NewFile},
      {folder / "dangling", SaveTarget::NewFile},
      {folder / "folder/new", SaveTarget::NewFile},
      {folder / "folder", SaveTarget::NotAFile},
      {folder / "folder/", SaveTarget::NotAFile},
      {folder / "file/", SaveTarget::Unreachable},
      {folder / "to-folder", SaveTarget::NotAFile},
      {folder / "fifo", SaveTarget::NotAFile},
      {folder / "to-fifo", SaveTarget::NotAFile},
      {"/dev/null", SaveTarget::NotAFile},
      {folder / "loop", SaveTarget::Unreachable},
      {folder / "file/inside", SaveTarget::Unreachable},
      {"", SaveTarget::Unreachable},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(SaveTargetOf(path), expected) << path;
  EXPECT_EQ(ReadFile(folder / "file"), "kept");
}

// Renaming needs rights to the folder and not to the file, so the system would allow a read-only
// file to be replaced. The save itself has to respect the file's own permission.
TEST(IniSave, AReadOnlyFileIsNotReplaced) {
  if (RunningAsRoot()) GTEST_SKIP() << "root writes files whatever their permission bits";
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(IniFile("new").Save(path));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

// The file could be overwritten in place, but a new file cannot be created beside it. The save
// must fail and not fall back to overwriting, which could leave a half-written file.
TEST(IniSave, AWritableFileInAReadOnlyFolderIsNotReplaced) {
  if (RunningAsRoot()) GTEST_SKIP() << "root writes folders whatever their permission bits";
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(IniFile("new").Save(path));
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

using TemporaryFile = IniFile::TemporaryFile;

// Names of parameterized tests may hold letters, digits and underscores, so the enum is turned
// into one word.
std::string WayName(const ::testing::TestParamInfo<TemporaryFile>& info) {
  return info.param == TemporaryFile::Named ? "Named" : "Unnamed";
}

// Whether the folder's filesystem offers unnamed files (O_TMPFILE).
bool UnnamedFilesOffered(const fs::path& folder) {
  // The flag must be combined with a writing mode. A file opened this way has no name and vanishes
  // on close, so the probe leaves nothing in the folder.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

class IniSaveWayTest : public ::testing::TestWithParam<TemporaryFile> {};

TEST_P(IniSaveWayTest, CreatesAndReplacesLeavingNothingBeside) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  // The first save creates the file and the second replaces it, which may take different steps
  // inside the save. Between them the mode is set to an unusual 0604, so that it cannot match the
  // default by chance.
  ASSERT_TRUE(IniFile("[G]\r\nk=1\r\n").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "[G]\r\nk=1\r\n");
  ::chmod(path.c_str(), 0604);
  ASSERT_TRUE(IniFile("[G]\r\nk=2\r\n").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "[G]\r\nk=2\r\n");
  EXPECT_EQ(ModeOf(path) & 07777, 0604u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

// A write that fails half-way, even as root: the file size limit cuts it.
TEST_P(IniSaveWayTest, AFailedWriteRemovesTheTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the size limit raises SIGXFSZ, which would end the test process. With the signal
  // ignored, the write fails with an error that the save can handle.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowering the soft limit alone allows it to be raised again without privileges. 4096 bytes are
  // well short of the 100000 to be written, so the failure comes in the middle.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for every file this process writes, so it and the signal handler are restored
  // before the checks, which may print to a file.
  const bool ok = IniFile(std::string(100000, 'x')).Save(path, GetParam());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

// A path as long as a valid one gets (a few bytes short of PATH_MAX):
// the temporary file's name must not make it longer.
TEST_P(IniSaveWayTest, APathOfFourThousandBytes) {
  constexpr std::size_t kLength = 4074;
  TempFolder folder;
  std::string deepest = folder.path().string();
  // Adds folders of 200 characters while a slash and a name of more than 20 still fit behind them.
  // Starting from a path of 20 bytes, 20 folders of 201 bytes each give 4040.
  while (deepest.size() + 1 + 200 + 1 + 20 < kLength) {
    deepest += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deepest.c_str(), 0700), 0);
  }
  // Fills the rest exactly: from 4040, after a slash and the four characters of ".ini", 29 letters
  // remain and the path has 4074 bytes. The name stays between 21 and 221 characters, under the
  // usual limit of 255.
  const std::string name = std::string(kLength - deepest.size() - 1 - 4, 'c') + ".ini";
  const std::string path = deepest + "/" + name;
  ASSERT_EQ(path.size(), kLength);
  ASSERT_TRUE(IniFile("[G]\r\nk=1\r\n").Save(path, GetParam()));
  ASSERT_TRUE(IniFile("[G]\r\nk=2\r\n").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "[G]\r\nk=2\r\n");
  std::vector<std::string> names;
  // The folder's own listing covers its top level, so the deepest folder is listed here directly.
  for (const auto& entry : fs::directory_iterator(deepest)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{name});
}

// Each round's content differs from the last; a megabyte, so that a kill
// falls within the writing as well as around it.
std::string RoundDocument(int round) {
  // The letter repeats after 26 rounds, but the round number still makes the texts differ. The
  // closing [End] line and the changing filler reveal a file that is cut short or mixed from two
  // rounds.
  std::string text = "[General]\r\nRound=" + std::to_string(round) + "\r\n[Filler]\r\n";
  const std::string line = "Key=" + std::string(100, static_cast<char>('a' + round % 26)) + "\r\n";
  while (text.size() < (1u << 20)) text += line;
  return text + "[End]\r\n";
}

// Makes this process the one that the orphans of its children go to, so
// that a helper a killed child leaves can be waited for.
class OrphansComeHere {
 public:
  OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  static void WaitForAll() {
    int status;
    // Waits for any child, including adopted ones, until waitpid fails because none is left; an
    // interrupted wait is repeated. Since it collects every child, it must not run while the
    // caller still needs the exit status of one.
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
  }
};

// A save in a child process, killed at a seeded random moment within the
// time a whole save takes, 50 times over. Once the child and whatever it
// started have ended, the case file is the old one or the new one, whole;
// with unnamed files nothing else is left.
TEST_P(IniSaveWayTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  constexpr int kRounds = 50;
  const TemporaryFile how = GetParam();
  const OrphansComeHere orphans;
  TempFolder folder;
  const std::string path = folder / "case.ini";
  // The strict check for leftovers applies when the save may use an unnamed file and this
  // filesystem has them. Otherwise a killed save can leave its named temporary file.
  const bool unnamed = how == TemporaryFile::UnnamedWhereOffered && UnnamedFilesOffered(folder.path());
  std::string old_text = RoundDocument(0);
  WriteFile(path, old_text);

  // How long a whole save takes here, from the fork to its end.
  const IniFile same(old_text);
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = ::fork();
  ASSERT_GE(timed, 0);
  // The child ends with _exit in this line. If it went on, it would run the rest of the test and
  // TempFolder's destructor, and delete the folder that the parent is using.
  if (timed == 0) ::_exit(same.Save(path, how) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(timed, &status, 0), timed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261222);
  // Includes zero and the full time, so that some kills come before the save has done anything and
  // others around its end.
  std::uniform_int_distribution<long> moment(0, whole.count());
  for (int round = 1; round <= kRounds; ++round) {
    const std::string new_text = RoundDocument(round);
    // The document is built before the fork, so the child's time goes into the save itself, as in
    // the measured run.
    const IniFile ini(new_text);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(ini.Save(path, how) ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The killed child is collected first, by its own number. Then whatever it had started is
    // awaited, as a helper still at work could change the folder while it is being examined.
    OrphansComeHere::WaitForAll();
    const std::string now = ReadFile(path);
    ASSERT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size() << " bytes";
    if (unnamed) {
      ASSERT_EQ(folder.Names(), std::vector<std::string>{"case.ini"}) << "round " << round;
    } else {
      // Leftovers are allowed here, but removed, so that they do not pile up over the rounds.
      for (const std::string& name : folder.Names()) {
        if (name != "case.ini") fs::remove(folder / name);
      }
    }
    // Either outcome is valid, so the next round starts from the text that was found and not from
    // the one that was meant to be written.
    old_text = now;
  }
}

INSTANTIATE_TEST_SUITE_P(IniWays, IniSaveWayTest,
                         ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named), WayName);

// Replacing by rename gives the path a new file, while the other name still refers to the old one.
// Writing in place would have changed both.
TEST(IniSave, SplitsAFileFromItsOtherHardLinks) {
  TempFolder folder;
  WriteFile(folder / "case.ini", "old");
  ASSERT_EQ(::link((folder / "case.ini").c_str(), (folder / "other.ini").c_str()), 0);
  ASSERT_TRUE(IniFile("new").Save(folder / "case.ini"));
  EXPECT_EQ(ReadFile(folder / "case.ini"), "new");
  EXPECT_EQ(ReadFile(folder / "other.ini"), "old");
}

// ---------------------------------------------------------------------------
// Attributes kept by a save

// An extended attribute's value, or nothing (with errno set).
std::optional<std::string> Attribute(const std::string& path, const char* name) {
  // The buffer has the largest size Linux allows for an attribute value, so one call is enough.
  // The l in lgetxattr means that a link is not followed.
  std::string value(65536, '\0');
  const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
  // A negative count is a failure, while 0 is an attribute with an empty value. The two stay apart
  // as nothing and an empty string.
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// A POSIX ACL in the form the kernel takes as an extended attribute.
struct AclEntry {
  // The order and widths of the fields are those of the kernel's format: two, two and four bytes.
  // Changing a type here changes the bytes that are produced.
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};
// Carried by the entries that name no particular user or group, where the id has no meaning.
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

// Entries must be given in the kernel's order: owner, named users, group, mask, others. The result
// has 4 bytes for the version and 8 for each entry, so five entries give 44.
std::string AclBytes(std::initializer_list<AclEntry> entries) {
  std::string bytes;
  // Appends as many bytes as the argument's type has. That is why the version is passed as an
  // explicit 32-bit value; a wider or narrower type would shift what follows.
  const auto put = [&bytes](auto value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);  // little-endian, as the kernel wants
  };
  put(std::uint32_t{2});
  for (const AclEntry& e : entries) {
    put(e.tag);
    put(e.perm);
    put(e.id);
  }
  return bytes;
}

// rw- for the owner, r-- for user 65534, r-- for the group, --- for others.
const std::string kFileAcl =
    AclBytes({{kUserObj, 6, kNoId}, {kUser, 4, 65534}, {kGroupObj, 4, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}});

class IniSaveAttributesTest : public ::testing::TestWithParam<TemporaryFile> {};

TEST_P(IniSaveAttributesTest, KeepsExtendedAttributes) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  const std::string binary = "\0\x01\xff bytes"s;
  // The first call also finds out whether the filesystem takes user attributes. Lack of support
  // skips the test, and another error fails it.
  if (::lsetxattr(path.c_str(), "user.rootwise.note", "kept", 4, 0) != 0) {
    if (Unsupported(errno)) GTEST_SKIP() << "no user attributes on this filesystem";
    FAIL() << std::strerror(errno);
  }
  // An empty value and one with a NUL byte are the cases that a copy relying on string length or
  // on a nonzero count would lose.
  ASSERT_EQ(::lsetxattr(path.c_str(), "user.rootwise.empty", "", 0, 0), 0);
  ASSERT_EQ(::lsetxattr(path.c_str(), "user.rootwise.binary", binary.data(), binary.size(), 0), 0);
  ASSERT_TRUE(IniFile("new").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Attribute(path, "user.rootwise.note"), "kept");
  EXPECT_EQ(Attribute(path, "user.rootwise.empty"), "");
  EXPECT_EQ(Attribute(path, "user.rootwise.binary"), binary);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"case.ini"});
}

TEST_P(IniSaveAttributesTest, KeepsTheAcl) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  if (::lsetxattr(path.c_str(), "system.posix_acl_access", kFileAcl.data(), kFileAcl.size(), 0) != 0) {
    if (Unsupported(errno)) GTEST_SKIP() << "no ACLs on this filesystem";
    FAIL() << std::strerror(errno);
  }
  // Read after the ACL is set, because that changes the mode: the group bits then show the mask.
  // With rw- for the owner, r-- as the mask and --- for others, the mode is 0640.
  const mode_t mode = ModeOf(path) & 07777;
  ASSERT_TRUE(IniFile("new").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), kFileAcl);
  EXPECT_EQ(ModeOf(path) & 07777, mode);
}

// A folder's default ACL would hand its entries to the new file; the old
// file had none, so the new one has none either.
TEST_P(IniSaveAttributesTest, TakesNoAclFromTheFolder) {
  TempFolder folder;
  const std::string path = folder / "case.ini";
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  const std::string handed_down =
      AclBytes({{kUserObj, 7, kNoId}, {kUser, 6, 65534}, {kGroupObj, 5, kNoId}, {kMask, 7, kNoId}, {kOther, 0, kNoId}});
  // The default ACL is set after the file was written, since it acts on files created later. The
  // old file therefore has no ACL, which is asserted below, while a new file made by the save
  // would inherit one.
  if (::lsetxattr(folder.path().c_str(), "system.posix_acl_default", handed_down.data(), handed_down.size(), 0) != 0) {
    if (Unsupported(errno)) GTEST_SKIP() << "no ACLs on this filesystem";
    FAIL() << std::strerror(errno);
  }
  ASSERT_FALSE(Attribute(path, "system.posix_acl_access").has_value());
  ASSERT_TRUE(IniFile("new").Save(path, GetParam()));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_FALSE(Attribute(path, "system.posix_acl_access").has_value());
  EXPECT_EQ(ModeOf(path) & 07777, 0640u);
}

// As root, in a child that becomes another user: a file of root's that the
// group lets that user write keeps its group (the owner cannot be given away
// by an ordinary user); and as root the owner and the group are kept.
TEST_P(IniSaveAttributesTest, KeepsTheOwnerAndGroupWhereAllowed) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to make another user's file";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kShared = 23456;  // a group the saver belongs to, besides its own
  // The folder is created for its owner alone. It is opened to everyone next, because the child
  // works as another user and has to create and rename files in it.
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0777);
  const std::string theirs = folder / "theirs.ini";
  WriteFile(theirs, "old");
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(IniFile("new").Save(theirs, GetParam()));
  struct stat info;
  ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);

  // The file belongs to root, with a group that may write it. The saver can write it through that
  // group but cannot give the replacement to root, so after the save the owner is the saver and
  // the group is unchanged.
  const std::string shared = folder / "shared.ini";
  WriteFile(shared, "old");
  ASSERT_EQ(::chown(shared.c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  const IniFile ini("new");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t groups[] = {kShared};
    // The order matters: once the user id is given up, the process may no longer set its groups.
    // The exit code is 2 if the change of user failed and 1 if the save did, and the parent prints
    // the status.
    const bool became = ::setgroups(1, groups) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(!became ? 2 : ini.Save(shared, GetParam()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(shared), "new");
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kShared);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// Both ways of making the new file run through the same checks, since attributes have to be
// carried over whichever way was used.
INSTANTIATE_TEST_SUITE_P(IniWays, IniSaveAttributesTest,
                         ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named), WayName);

// ---------------------------------------------------------------------------
// Hostile documents

// A case at the start and end of about 50 MB of other sections: one
// megabyte of them, repeated.
std::string BigDocument(std::size_t bytes) {
  std::string chunk;
  const std::string filler(60, 'f');
  // Each section has ten lines of 67 bytes and its own name line, about 684 bytes, so a megabyte
  // holds some 1500 sections. Filler1000, which the test asks for, is among them.
  for (int i = 0; chunk.size() < (1u << 20); ++i) {
    chunk += "[Filler" + std::to_string(i) + "]\r\n";
    for (int j = 0; j < 10; ++j) chunk += "Key" + std::to_string(j) + "=" + filler + "\r\n";
  }
  std::string text = "[General]\r\nNbrVars=4\r\nMaxIter=10\r\n";
  // Room for the whole text is taken at once, because growing a string of this size step by step
  // would copy it repeatedly.
  text.reserve(bytes + chunk.size() + 4096);
  while (text.size() < bytes) text += chunk;
  for (int i = 1; i <= 4; ++i) {
    text += "[Eq" + std::to_string(i) + "]\r\n";
    for (int j = 1; j <= 8; ++j) text += "VarNbr" + std::to_string(j) + "=" + std::to_string(i * j) + "\r\n";
    text += "Constant=-" + std::to_string(i) + "\r\n";
  }
  return text;
}

TEST(IniHostile, FiftyMegabytes) {
  TempFolder folder;
  const std::string path = folder / "big.ini";
  {
    // The inner block frees the 50 MB text before the document is loaded, so the two are not in
    // memory together.
    const std::string text = BigDocument(50u << 20);
    WriteFile(path, text);
  }
  IniFile ini;
  ASSERT_EQ(ini.Load(path), IniFile::LoadResult::Loaded);
  EXPECT_GE(ini.Text().size(), 50u << 20);
  EXPECT_EQ(ini.ReadInteger("General", "NbrVars", 3), 4);
  EXPECT_EQ(ini.ReadString("Eq4", "VarNbr8", ""), "32");
  EXPECT_EQ(ini.ReadString("Filler1000", "Key9", "").size(), 60u);
  // A new key near the start moves nearly the whole text, and the next write must then find its
  // key near the end at the moved place.
  ini.WriteString("General", "MaxTol", "1E-4");
  ini.WriteString("Eq4", "Constant", "7");
  ASSERT_TRUE(ini.Save(path));
  IniFile again;
  ASSERT_EQ(again.Load(path), IniFile::LoadResult::Loaded);
  EXPECT_EQ(again.ReadString("General", "MaxTol", ""), "1E-4");
  EXPECT_EQ(again.ReadString("Eq4", "Constant", ""), "7");
  EXPECT_EQ(again.Text().size(), ini.Text().size());
}

TEST(IniHostile, AHundredThousandSections) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  IniFile ini(text);
  // Asks for the last section with the other case in both names, so that the lookup has to fold
  // case among 100000 names.
  EXPECT_EQ(ini.ReadString("s99999", "K", ""), "99999");
  EXPECT_EQ(ini.ReadString("S0", "k", ""), "0");
  EXPECT_FALSE(ini.HasSection("S100000"));
  // The three writes insert a line in the middle, replace a value in the last section and append a
  // new section. The reads that follow ask for places behind the insertion, at the end and at the
  // insertion itself.
  ini.WriteString("S50000", "j", "x");
  ini.WriteString("S99999", "k", "last");
  ini.WriteString("S100000", "k", "new");
  EXPECT_EQ(ini.ReadString("S50001", "k", ""), "50001");
  EXPECT_EQ(ini.ReadString("S99999", "k", ""), "last");
  EXPECT_EQ(ini.ReadString("S100000", "k", ""), "new");
  EXPECT_EQ(ini.ReadString("S50000", "j", ""), "x");
  // The edited line keeps its LF, while the two lines of the appended section end in CR LF.
  const std::string tail = "[S99999]\nk=last\n[S100000]\r\nk=new\r\n";
  EXPECT_EQ(ini.Text().substr(ini.Text().size() - tail.size()), tail);
}

TEST(IniHostile, ManyRepeatsOfOneName) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "[G]\nk=" + std::to_string(i) + "\nk=x\n";
  IniFile ini(text);
  EXPECT_EQ(ini.ReadString("G", "k", ""), "0");
  ini.WriteString("G", "j", "1");
  // The new key stands behind the two keys of the first section, ahead of the 19999 repeats: three
  // lines of four bytes and the first four bytes of the new one make 16.
  EXPECT_EQ(ini.Text().substr(0, 16), "[G]\nk=0\nk=x\nj=1\r");
}

TEST(IniHostile, LongRunsOfBlanksAndBrackets) {
  // The first line is still a section line named G, with a megabyte of blanks before it and as
  // many brackets behind. The second line is all equals signs: the first splits it, so the key is
  // empty and the rest is the value, which reading cuts to 2047 characters.
  const std::string text = std::string(1 << 20, ' ') + "[G]" + std::string(1 << 20, '[') + "\n" +
                           std::string(1 << 20, '=') + "\nk=1\n";
  IniFile ini(text);
  EXPECT_EQ(ini.ReadString("G", "k", ""), "1");
  EXPECT_EQ(ini.ReadString("G", "", "").size(), IniFile::kMaxValueLength);
}

// What a write may change: the one line of a key that was there; otherwise
// one new line in the section (after a line end given to a last line without
// one), or a new section line and key line at the end.
::testing::AssertionResult KeptTheRest(const std::string& before, const std::string& after,
                                       bool had_section, bool had_key) {
  // Finds the changed stretch by stripping the common start and the common end. From "[A]\na=1\n"
  // to "[A]\na=1\nb=2\r\n" the common start is all 8 old bytes, so the old part is empty and the
  // new part is "b=2\r\n".
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The end may not reach back into the start already counted. Without these bounds repeated text
  // would be counted twice, and the lengths below would wrap around.
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::string_view old_part = std::string_view(before).substr(prefix, before.size() - prefix - suffix);
  const std::string_view new_part = std::string_view(after).substr(prefix, after.size() - prefix - suffix);
  const auto count = [](std::string_view s, char c) { return std::count(s.begin(), s.end(), c); };
  // For a key that existed, neither part may contain a line end, so the change lies within one
  // line.
  if (had_key) {
    if (old_part.find_first_of("\r\n") != std::string_view::npos ||
        new_part.find_first_of("\r\n") != std::string_view::npos) {
      return ::testing::AssertionFailure() << "more than one line changed";
    }
    return ::testing::AssertionSuccess();
  }
  // Without the key the write can only insert, so no old byte may be missing or altered.
  if (!old_part.empty()) return ::testing::AssertionFailure() << "old bytes changed";
  if (!had_section && after.compare(0, before.size(), before) != 0) {
    return ::testing::AssertionFailure() << "a new section not at the end";
  }
  const long lines = count(new_part, '\n');
  const long wanted = had_section ? 1 : 2;
  // A last line without line end first receives one. "[A]" becoming "[A]\r\nb=2\r\n" therefore
  // adds two line ends where one is expected, and the check below allows exactly one extra.
  const bool unterminated = !before.empty() && before.back() != '\r' && before.back() != '\n';
  // The new lines end in CR LF, so both characters must occur equally often. Counting them works
  // even if equal neighbouring bytes shift the stretch that was found, because a shifted insertion
  // holds the same characters.
  if (count(new_part, '\r') != lines || (lines != wanted && !(unterminated && lines == wanted + 1))) {
    return ::testing::AssertionFailure() << "added " << lines << " lines";
  }
  return ::testing::AssertionSuccess();
}

// Random bytes, some of them drawn from the characters that shape the lines.
std::string RandomDocument(std::mt19937& random, std::size_t size) {
  // The s suffix keeps the NUL byte and what follows it in the string, which has 14 characters.
  const std::string shaping = "[]=;#\r\n \t\0aAbB"s;
  std::string text(size, '\0');
  std::uniform_int_distribution<int> byte(0, 255);
  for (char& c : text) {
    const int b = byte(random);
    // Half of the byte values pick a shaping character: 16 gives 16 % 14 = 2, the equals sign. The
    // upper half is used as it is, so the text has no ASCII characters beyond the shaping ones,
    // and in particular no digits.
    c = b < 128 ? shaping[static_cast<std::size_t>(b) % shaping.size()] : static_cast<char>(b);
  }
  return text;
}

TEST(IniHostile, RandomBytes) {
  std::mt19937 random(20240611);
  // The names include an empty one, a pair that differs in case, one with an inner blank, one byte
  // outside ASCII and one with a NUL.
  const std::vector<std::string> names = {"", "a", "A", "b", "ab", "a b", "\xff", "B\0"s};
  for (int round = 0; round < 200; ++round) {
    IniFile ini(RandomDocument(random, round < 100 ? 200 : 20000));
    for (const std::string& s : names) {
      for (const std::string& k : names) EXPECT_LE(ini.ReadString(s, k, "").size(), IniFile::kMaxValueLength);
    }
    // Section and key step at different speeds, so that 64 rounds go through all pairs of the
    // eight names. Round 19 takes section 19 % 8 = 3 and key 19 / 8 = 2.
    const std::string& section = names[static_cast<std::size_t>(round) % names.size()];
    const std::string& key = names[static_cast<std::size_t>(round / 8) % names.size()];
    // The text and both answers are taken before the write, as KeptTheRest judges the change by
    // what was there.
    const std::string before = ini.Text();
    const bool had_section = ini.HasSection(section);
    const bool had_key = ini.HasKey(section, key);
    // Random text has no digits, so reading this value back proves that the write took effect and
    // that no older value was found.
    const std::string value = std::to_string(round) + "v";
    ini.WriteString(section, key, value);
    EXPECT_TRUE(KeptTheRest(before, ini.Text(), had_section, had_key)) << round;
    EXPECT_EQ(ini.ReadString(section, key, ""), value);
    // Parses the edited text anew and compares every pair of names, not just the written one,
    // because a write can disturb the lookup of keys behind it.
    const IniFile fresh(ini.Text());
    for (const std::string& s : names) {
      for (const std::string& k : names) {
        EXPECT_EQ(ini.ReadString(s, k, kAbsent), fresh.ReadString(s, k, kAbsent)) << round;
      }
    }
  }
}

}  // namespace
}  // namespace rtl
