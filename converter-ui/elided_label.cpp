/*
 * A one-line label that asks for little room and fits any text at paint time. Both size hints give
 * the width of twelve average characters plus the contents margins. paintEvent elides the middle
 * of text() to the current contents width at every repaint, so a resize needs no other call.
 * SetFullText keeps the text and its tool tip equal.
 */
#include "converter-ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace ui {
namespace {
// The width a label asks for, whatever its text: room for a few characters.
constexpr int kRequestedCharacters = 12;
}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // The Ignored horizontal policy lets layouts shrink or widen the label past its hints, and Fixed
  // vertical keeps it one line tall.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::SetFullText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QSize ElidedLabel::sizeHint() const {
  return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return QSize(fontMetrics().averageCharWidth() * kRequestedCharacters, fontMetrics().height()) +
         QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect room = contentsRect();
  // Only the drawn copy is elided; text() keeps the whole string.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
  style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                        shown, foregroundRole());
}

}  // namespace ui
