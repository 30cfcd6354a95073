#pragma once
// The picture as it leaves the window: drawn into an image, an SVG or a PDF,
// and written to a file as case files are saved (rtl/SafeSave.h), so that a
// failed or killed export leaves the old picture as it was. The window only
// gathers what the picture shows and asks the user.

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotScene.h"

namespace plot {

// What an exported picture shows.
struct Picture {
  const PlotScene* scene = nullptr;
  ViewRect rect;        // the plane's view
  QStringList caption;  // the lines under the picture
  QString title;        // the SVG's and the PDF's title
  QPalette palette;
  QFont font;
};

enum class PictureFormat { Png, Svg, Pdf };

// By the file name's extension, in any case of letters.
std::optional<PictureFormat> PictureFormatOf(const QString& path);

// The size of an SVG or PDF picture, and the size proposed for a PNG.
inline constexpr QSize kDefaultPictureSize{1600, 1000};

// `text` without the characters XML forbids: the C0 controls other than
// tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF.
// None can stand in an SVG, and in a PDF's title they show as garbage.
QString PrintableText(const QString& text);

QImage PictureImage(const Picture& picture, QSize size);

// A PDF's page is measured at this resolution.
inline constexpr int kPdfDotsPerInch = 96;

// The bytes of a file of `format` holding the picture (a PNG of `pngSize`,
// an SVG or a PDF page of `vectorSize` at kPdfDotsPerInch, by default
// kDefaultPictureSize and A4 landscape); empty when it cannot be drawn.
QByteArray PictureFileBytes(const Picture& picture, PictureFormat format, QSize pngSize,
                            std::optional<QSize> vectorSize = std::nullopt);

// Whether `path` names something an export never replaces: a folder, a
// FIFO, a device or a socket, links followed. Told without opening
// anything, so a FIFO never blocks.
bool NamesNoFile(const QString& path);

enum class ExportResult {
  Written,
  NotAFile,  // NamesNoFile: left alone
  Failed,    // nothing written; an old file is as it was
};
// The size in pixels that PictureFileBytes draws the picture at.
QSize PictureSize(PictureFormat format, QSize pngSize, std::optional<QSize> vectorSize = std::nullopt);

ExportResult ExportPicture(const QString& path, const Picture& picture, QSize pngSize,
                           std::optional<QSize> vectorSize = std::nullopt);

// What the user is told of a result other than Written.
QString NotAFileText(const QString& path);
QString ExportFailureText(ExportResult result, const QString& path);

}  // namespace plot
