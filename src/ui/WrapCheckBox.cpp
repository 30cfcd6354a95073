/*
 * Paints a check box in two passes, the style's indicator without its text and then the
 * word-wrapped caption beside it, and takes clicks over the whole widget to match.
 */
#include "ui/WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TWrapCheckBox::TWrapCheckBox(QWidget* parent) : QCheckBox(parent) {}

void TWrapCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);

  // The indicator alone, then the caption wrapped into the rest of the box.
  option.text.clear();
  // The focus flag goes too, or the style could mark focus on its own empty label; the frame is
  // drawn below.
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_CheckBox, option);

  const QRect textArea(contents.left(), 0, width() - contents.left(), height());
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
  QRect used;
  painter.drawText(textArea, flags, caption, &used);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // `used` is the rectangle that drawText filled, so the frame follows the wrapped lines and not
    // the whole text area.
    focus.rect = used.adjusted(-1, 0, 1, 0);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

bool TWrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }
