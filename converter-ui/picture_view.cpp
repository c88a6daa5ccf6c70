#include "converter-ui/picture_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ui {
namespace {
constexpr QSize kSmallest(176, 144);
constexpr int kInnerMargin = 2;  // between the frame and the picture
}  // namespace

PictureView::PictureView(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::SetImage(const QImage& image) {
  image_ = image;
  setCursor(image_.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  Scale();
}

QSize PictureView::sizeHint() const {
  return kSmallest;
}

QSize PictureView::minimumSizeHint() const {
  return kSmallest;
}

void PictureView::Scale() {
  if (image_.isNull()) {
    clear();
    return;
  }
  const qreal ratio = devicePixelRatioF();
  const QSize room =
      (contentsRect().size() - QSize(2 * kInnerMargin, 2 * kInnerMargin)).expandedTo(QSize(1, 1)) *
      ratio;
  QPixmap pixmap =
      QPixmap::fromImage(image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  setPixmap(pixmap);
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Scale();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      !image_.isNull()) {
    emit activated();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!image_.isNull()) {
        emit activated();
        return;
      }
      break;
    default:
      break;
  }
  QLabel::keyPressEvent(event);
}

void PictureView::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = contentsRect().adjusted(1, 1, -1, -1);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace ui
