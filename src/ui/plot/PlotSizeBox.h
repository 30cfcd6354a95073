#pragma once
// The size a PNG export is drawn at, asked for in a box of the plot window's
// own: unlike the main window's input box, Cancel (or Escape) answers
// nothing, so a cancelled export writes nothing.

#include <QSize>
#include <QString>
#include <optional>

class Services;

namespace plot {

// The sizes a PNG may have, in pixels.
inline constexpr QSize kSmallestPng{200, 150};
inline constexpr QSize kLargestPng{10000, 10000};

// "W x H" (or "WxH", "W*H", blanks around) within the bounds above; nothing
// for any other text.
std::optional<QSize> ReadPictureSize(const QString& text);

// Asks for the size with `proposed` in the box. Nothing on Cancel; nothing
// either for a text that is no size, once the user has been told why.
std::optional<QSize> AskPictureSize(Services& services, QSize proposed);

}  // namespace plot
