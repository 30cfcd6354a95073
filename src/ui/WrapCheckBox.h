#pragma once
// A check box whose caption wraps onto further lines within its width, as a
// caption longer than the box is wide must.

#include <QCheckBox>

class TWrapCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit TWrapCheckBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole box takes the click, the wrapped caption included.
  bool hitButton(const QPoint& pos) const override;
};
