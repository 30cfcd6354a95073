#include "ui/plot/PlotSizeBox.h"

#include <QRegularExpression>

#include "ui/Services.h"

namespace plot {

std::optional<QSize> ReadPictureSize(const QString& text) {
  // At most five digits a side: the bounds are checked on numbers that fit.
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX*]\\s*(\\d{1,5})\\s*$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  if (size.width() < kSmallestPng.width() || size.height() < kSmallestPng.height() ||
      size.width() > kLargestPng.width() || size.height() > kLargestPng.height())
    return std::nullopt;
  return size;
}

std::optional<QSize> AskPictureSize(Services& services, QSize proposed) {
  const std::optional<QString> text =
      services.QueryBox(QStringLiteral("Picture size"), QStringLiteral("Width x height in pixels"),
                        QStringLiteral("%1 x %2").arg(proposed.width()).arg(proposed.height()));
  if (!text) return std::nullopt;
  const std::optional<QSize> size = ReadPictureSize(*text);
  if (!size)
    services.ShowMessage(QStringLiteral("The size must be two whole numbers, from %1 x %2 to %3 x %4, not %5")
                             .arg(kSmallestPng.width())
                             .arg(kSmallestPng.height())
                             .arg(kLargestPng.width())
                             .arg(kLargestPng.height())
                             .arg(*text));
  return size;
}

}  // namespace plot
