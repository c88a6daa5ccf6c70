// ElidedLabel: a one-line label for texts of any length, such as a path the
// user typed. It never asks its window for more width than a few characters:
// a text wider than the label is drawn with its middle elided, and the whole
// text is its tool tip. text() is always the whole text.
#pragma once

#include <QLabel>

namespace ui {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // Sets the whole text (plain text) and its tool tip.
  void SetFullText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
