// Speed of the case-file layer on large files: what the Load command costs
// (reading the file, then its ~40 lookups), what the Save command's writes
// cost, and a lookup among 100,000 sections.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "rtl/IniFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFile = 50u << 20;

// Where the generated files live; removed when the program ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "ini_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

ScratchFolder& Scratch() {
  static ScratchFolder folder;
  return folder;
}

void AppendCaseSection(std::string& text, int i) {
  text += "[Eq" + std::to_string(i) + "]\r\n";
  for (int j = 1; j <= 8; ++j) text += "VarNbr" + std::to_string(j) + "=" + std::to_string(i * j) + ".5\r\n";
  text += "Constant=-" + std::to_string(i) + "\r\n";
}

// A four-variable case padded to 50 MB by key lines of 80 bytes: in sections
// of their own between "General" and the equations, or inside "General".
std::string BigCase(bool padding_in_general) {
  std::string text;
  text.reserve(kBigFile + 4096);
  text += "[General]\r\nNbrVars=4\r\nMaxIter=10\r\nMaxTol=0.0001\r\nDescription=Padded case\r\n";
  const std::string filler(64, 'f');
  for (int i = 0; text.size() < kBigFile; ++i) {
    if (!padding_in_general && i % 10 == 0) text += "[Padding" + std::to_string(i / 10) + "]\r\n";
    text += "Key" + std::to_string(i) + "=" + filler + "\r\n";
  }
  for (int i = 1; i <= 4; ++i) AppendCaseSection(text, i);
  return text;
}

const std::string& BigCaseFile(bool padding_in_general) {
  static const std::string files[2] = {
      [] {
        const std::string path = Scratch().File("sections.ini");
        std::ofstream(path, std::ios::binary) << BigCase(false);
        return path;
      }(),
      [] {
        const std::string path = Scratch().File("general.ini");
        std::ofstream(path, std::ios::binary) << BigCase(true);
        return path;
      }(),
  };
  return files[padding_in_general ? 1 : 0];
}

// The reads of the Load command for a four-variable case.
std::size_t ReadCase(const rtl::IniFile& ini) {
  std::size_t bytes = 0;
  const std::int32_t n = ini.ReadInteger("General", "NbrVars", 3);
  bytes += ini.ReadString("General", "MaxIter", "20").size();
  bytes += ini.ReadString("General", "MaxTol", "1E-4").size();
  bytes += ini.ReadString("General", "Description", "").size();
  for (int i = 1; i <= 4; ++i) {
    const std::string section = "Eq" + std::to_string(i);
    for (int j = 1; j <= 8; ++j) bytes += ini.ReadString(section, "VarNbr" + std::to_string(j), "0.0").size();
    bytes += ini.ReadString(section, "Constant", "0.0").size();
  }
  return bytes + static_cast<std::size_t>(n);
}

// Load plus the Load command's reads; range 1 puts the padding inside the
// section that is read first.
void BM_IniLoadCase50MB(benchmark::State& state) {
  const std::string& path = BigCaseFile(state.range(0) != 0);
  for (auto _ : state) {
    rtl::IniFile ini;
    if (ini.Load(path) != rtl::IniFile::LoadResult::Loaded) {
      state.SkipWithError("the generated file did not load");
      break;
    }
    benchmark::DoNotOptimize(ReadCase(ini));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_IniLoadCase50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The Save command's writes of a two-variable case into the loaded 50 MB
// file (the copy of the loaded document is not timed).
void BM_IniWriteCase50MB(benchmark::State& state) {
  rtl::IniFile loaded;
  if (loaded.Load(BigCaseFile(state.range(0) != 0)) != rtl::IniFile::LoadResult::Loaded) {
    state.SkipWithError("the generated file did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rtl::IniFile ini = loaded;
    state.ResumeTiming();
    ini.WriteInteger("General", "NbrVars", 2);
    ini.WriteString("General", "MaxIter", "10");
    ini.WriteString("General", "MaxTol", "0.0001");
    ini.WriteString("General", "Description", "Circle intersects parabola opening upward");
    for (int i = 1; i <= 2; ++i) {
      const std::string section = "Eq" + std::to_string(i);
      for (int j = 1; j <= 4; ++j) ini.WriteString(section, "VarNbr" + std::to_string(j), "1.0");
      ini.WriteString(section, "Constant", "-4.0");
    }
    ini.WriteString("General", "Added", "grows the first section");
    benchmark::DoNotOptimize(ini.Text().data());
  }
}
BENCHMARK(BM_IniWriteCase50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A document of 100,000 sections taken in, then its last section read.
void BM_IniLastOf100kSections(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  for (auto _ : state) {
    const rtl::IniFile ini(text);
    benchmark::DoNotOptimize(ini.ReadString("S99999", "k", ""));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IniLastOf100kSections)->Unit(benchmark::kMillisecond);

}  // namespace
