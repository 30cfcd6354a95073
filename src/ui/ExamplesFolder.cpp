#include "ui/ExamplesFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>

#include "model/CaseFile.h"
#include "rtl/IniFile.h"
#include "ui/PathBytes.h"

#ifndef ROOTWISE_EXAMPLES_RELATIVE
#error "ROOTWISE_EXAMPLES_RELATIVE must name the installed examples relative to the program's folder"
#endif

namespace {

// A folder of many thousands of entries is no examples folder: the menu
// looks at no more than these.
constexpr int kMaxScannedEntries = 10000;
// A case file is a few hundred bytes; the title of a larger file comes from
// its name, so that opening the menu never reads much.
constexpr std::uintmax_t kMaxTitleFileSize = 64 * 1024;
// Longer first sentences are no title for a menu entry.
constexpr int kMaxTitleLength = 60;

// The folder as the file system has it, symbolic links resolved where they
// exist.
QString Resolved(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

bool Inside(const QString& path, const QString& folder) {
  const QString p = Resolved(path), f = Resolved(folder);
  return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

// The number of an "NN-" name, or -1 for a name without one.
long long NumberPrefix(const QString& name) {
  int digits = 0;
  while (digits < name.size() && name[digits] >= QLatin1Char('0') && name[digits] <= QLatin1Char('9')) ++digits;
  if (digits == 0 || digits > 9 || digits >= name.size() || name[digits] != QLatin1Char('-')) return -1;
  return name.left(digits).toLongLong();
}

QString DescriptionOf(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kMaxTitleFileSize) return {};
  rtl::IniFile ini;
  if (ini.Load(file.native()) != rtl::IniFile::LoadResult::Loaded) return {};
  return QString::fromStdString(ini.ReadString(kGeneralSection, kDescriptionKey, ""));
}

}  // namespace

ExamplesLayout BuiltExamplesLayout() {
  ExamplesLayout layout;
  layout.installedRelative = QStringLiteral(ROOTWISE_EXAMPLES_RELATIVE);
#if defined(ROOTWISE_BUILD_DIR) && defined(ROOTWISE_SOURCE_EXAMPLES)
  layout.buildDir = QStringLiteral(ROOTWISE_BUILD_DIR);
  layout.sourceExamples = QStringLiteral(ROOTWISE_SOURCE_EXAMPLES);
#endif
  return layout;
}

ExamplesFolder FindExamplesFolder(const QString& programDir, const ExamplesLayout& layout) {
  const QString installed = QDir::cleanPath(QDir(programDir).absoluteFilePath(layout.installedRelative));
  if (QFileInfo(installed).isDir()) return {installed, {}};
  if (!layout.buildDir.isEmpty() && Inside(programDir, layout.buildDir) && QFileInfo(layout.sourceExamples).isDir())
    return {QDir::cleanPath(layout.sourceExamples), {}};
  return {{}, QStringLiteral("No examples: the folder %1 is missing").arg(ShownPath(installed))};
}

ExamplesFolder FindExamplesFolder() {
  return FindExamplesFolder(QCoreApplication::applicationDirPath(), BuiltExamplesLayout());
}

ExampleList ListExamples(const QString& folder) {
  struct Found {
    long long number;
    QString name;
    std::filesystem::path file;
  };
  std::vector<Found> found;
  std::error_code error;
  std::filesystem::directory_iterator entries(PathBytes(folder), error);
  for (int scanned = 0; !error && entries != std::filesystem::directory_iterator() && scanned < kMaxScannedEntries;
       entries.increment(error), ++scanned) {
    const std::filesystem::path& file = entries->path();
    const QString name = PathFromBytes(file.filename().native());
    std::error_code statError;
    if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive) ||
        !std::filesystem::is_regular_file(file, statError))
      continue;
    found.push_back({NumberPrefix(name), name, file});
  }
  // Numbered first, by number; then the others, by name.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tuple(a.number < 0, a.number, a.name) < std::tuple(b.number < 0, b.number, b.name);
  });

  ExampleList list;
  const auto listed = std::min<std::size_t>(found.size(), kMaxListedExamples);
  list.leftOut = static_cast<int>(found.size() - listed);
  for (std::size_t k = 0; k < listed; ++k) {
    ExampleCase example;
    example.path = PathFromBytes(found[k].file.native());
    example.description = DescriptionOf(found[k].file);
    example.title = ExampleTitle(example.description, found[k].name);
    list.cases.push_back(example);
  }
  return list;
}

QString ExampleTitle(const QString& description, const QString& fileName) {
  // A full stop ends the sentence only before a blank or at the end: "1.5"
  // is a number.
  qsizetype stop = 0;
  while ((stop = description.indexOf(QLatin1Char('.'), stop)) >= 0 && stop + 1 < description.size() &&
         !description[stop + 1].isSpace())
    ++stop;
  const QString sentence = (stop < 0 ? description : description.left(stop)).simplified();
  if (!sentence.isEmpty() && sentence.size() <= kMaxTitleLength) return sentence;

  QString words = fileName;
  if (words.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) words.chop(4);
  if (NumberPrefix(words) >= 0) words = words.mid(words.indexOf(QLatin1Char('-')) + 1);
  words.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
  words = words.simplified();
  if (words.isEmpty()) return fileName;
  words[0] = words[0].toUpper();
  return words;
}
