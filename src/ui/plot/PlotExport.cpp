#include "ui/plot/PlotExport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <string>
#include <string_view>

#include "rtl/SafeSave.h"
#include "ui/plot/PlotPainter.h"

namespace plot {

namespace {

// Whatever the caller's texts hold, the picture draws only printable ones.
void Paint(QPainter& painter, const Picture& picture, QSizeF size) {
  QStringList caption;
  for (const QString& line : picture.caption) caption << PrintableText(line);
  PaintPicture(painter, QRectF(QPointF(0, 0), size), *picture.scene, picture.rect, caption, picture.palette,
               picture.font);
}

// QSvgGenerator writes its title and description as it gets them, unlike
// the texts it draws, which it escapes.
QString XmlEscaped(const QString& text) { return PrintableText(text).toHtmlEscaped(); }

QByteArray SvgBytes(const Picture& picture, QSize size) {
  QBuffer buffer;
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  // The resolution of the PNG and the PDF: text takes the same room in all
  // three, so the picture is laid out alike.
  svg.setResolution(96);
  svg.setTitle(XmlEscaped(picture.title));
  svg.setDescription(XmlEscaped(picture.caption.join(QLatin1Char('\n'))));
  QPainter painter;
  if (!painter.begin(&svg)) return {};
  Paint(painter, picture, QSizeF(size));
  painter.end();
  return buffer.data();
}

// A page of exactly the picture, its longer side across when wider; Export's
// A4 landscape by default.
void SetPage(QPdfWriter& pdf, std::optional<QSize> size) {
  pdf.setResolution(kPdfDotsPerInch);
  if (!size) {
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    return;
  }
  const bool wide = size->width() > size->height();
  const QSizeF points = QSizeF(wide ? size->transposed() : *size) * 72.0 / kPdfDotsPerInch;
  pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
}

QByteArray PdfBytes(const Picture& picture, std::optional<QSize> size) {
  QBuffer buffer;
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  {
    QPdfWriter pdf(&buffer);
    pdf.setTitle(PrintableText(picture.title));
    pdf.setCreator(QStringLiteral("Rootwise"));
    SetPage(pdf, size);
    QPainter painter;
    if (!painter.begin(&pdf)) return {};
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    Paint(painter, picture, QSizeF(page.size()));
    painter.end();
  }
  return buffer.data();
}

QByteArray PngBytes(const Picture& picture, QSize size) {
  const QImage image = PictureImage(picture, size);
  QBuffer buffer;
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return buffer.data();
}

bool NamesNoFile(const std::string& path) { return rtl::SaveTargetOf(path) == rtl::SaveTarget::NotAFile; }

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QStringLiteral("png")) return PictureFormat::Png;
  if (suffix == QStringLiteral("svg")) return PictureFormat::Svg;
  if (suffix == QStringLiteral("pdf")) return PictureFormat::Pdf;
  return std::nullopt;
}

QString PrintableText(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      kept += text[i];
      kept += text[++i];
      continue;
    }
    const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    if (!control && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF) kept += text[i];
  }
  return kept;
}

QImage PictureImage(const Picture& picture, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(picture.palette.color(QPalette::Window));
  QPainter painter(&image);
  Paint(painter, picture, QSizeF(size));
  return image;
}

QByteArray PictureFileBytes(const Picture& picture, PictureFormat format, QSize pngSize,
                            std::optional<QSize> vectorSize) {
  switch (format) {
    case PictureFormat::Png:
      return PngBytes(picture, pngSize);
    case PictureFormat::Svg:
      return SvgBytes(picture, vectorSize.value_or(kDefaultPictureSize));
    case PictureFormat::Pdf:
      return PdfBytes(picture, vectorSize);
  }
  return {};
}

bool NamesNoFile(const QString& path) { return NamesNoFile(QFile::encodeName(path).toStdString()); }

ExportResult ExportPicture(const QString& path, const Picture& picture, QSize pngSize,
                           std::optional<QSize> vectorSize) {
  const std::optional<PictureFormat> format = PictureFormatOf(path);
  const std::string target = QFile::encodeName(path).toStdString();
  if (NamesNoFile(target)) return ExportResult::NotAFile;
  if (!format) return ExportResult::Failed;
  const QByteArray bytes = PictureFileBytes(picture, *format, pngSize, vectorSize);
  if (bytes.isEmpty()) return ExportResult::Failed;
  if (rtl::SaveWhole(target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
    return ExportResult::Written;
  // It may have turned into something else while the picture was drawn.
  return NamesNoFile(target) ? ExportResult::NotAFile : ExportResult::Failed;
}

QSize PictureSize(PictureFormat format, QSize pngSize, std::optional<QSize> vectorSize) {
  switch (format) {
    case PictureFormat::Png:
      return pngSize;
    case PictureFormat::Svg:
      return vectorSize.value_or(kDefaultPictureSize);
    case PictureFormat::Pdf: {
      QBuffer buffer;
      QPdfWriter pdf(&buffer);
      SetPage(pdf, vectorSize);
      return pdf.pageLayout().paintRectPixels(pdf.resolution()).size();
    }
  }
  return {};
}

QString NotAFileText(const QString& path) {
  return QStringLiteral("Unable to write to %1: it is a folder, a pipe or a device, not a file").arg(path);
}

QString ExportFailureText(ExportResult result, const QString& path) {
  switch (result) {
    case ExportResult::Written:
      break;
    case ExportResult::NotAFile:
      return NotAFileText(path);
    case ExportResult::Failed:
      return QStringLiteral("Unable to write to %1").arg(path);
  }
  return {};
}

}  // namespace plot
