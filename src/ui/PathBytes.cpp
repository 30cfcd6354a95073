#include "ui/PathBytes.h"

#include <QDir>
#include <filesystem>
#include <system_error>

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t SequenceLength(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

QString PathFromBytes(std::string_view bytes) {
  QString path;
  path.reserve(static_cast<qsizetype>(bytes.size()));
  while (!bytes.empty()) {
    const std::size_t length = SequenceLength(bytes);
    if (length == 0) {
      path += QChar(static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(bytes[0]) - 0x80));
      bytes.remove_prefix(1);
    } else {
      path += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(length));
      bytes.remove_prefix(length);
    }
  }
  return path;
}

std::string PathBytes(const QString& path) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(path.size()));
  qsizetype plain = 0;  // where the text not yet written begins
  const auto flush = [&](qsizetype end) {
    const QByteArray utf8 = QStringView(path).sliced(plain, end - plain).toUtf8();
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t c = path[i].unicode();
    // An escape is a lone low surrogate: one after a high surrogate is the
    // second half of a character.
    const bool paired = i > 0 && path[i - 1].isHighSurrogate();
    if (c < kFirstEscape || c > kLastEscape || paired) continue;
    flush(i);
    bytes.push_back(static_cast<char>(c - kFirstEscape + 0x80));
    plain = i + 1;
  }
  flush(path.size());
  return bytes;
}

QString ShownPath(const QString& path) { return QString::fromStdString(PathBytes(path)); }

QString AbsolutePath(const QString& path) {
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).native();
  return QDir::cleanPath(PathFromBytes(folder) + QLatin1Char('/') + path);
}
