/*
 * Shows a picture scaled to fit the label, fills it from a file's first frame decoded on a worker
 * thread, and opens the unscaled picture in a window of its own. SetImage and resizeEvent both
 * call Scale, which always rebuilds the pixmap from the kept full-size image. A click, Return,
 * Enter or Space emits activated only while a picture is held.
 */
#include "converter-ui/picture_view.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QtConcurrent/QtConcurrentRun>

#include "convert/frame_picture.h"

namespace ui {
namespace {
constexpr QSize kSmallest(176, 144);
constexpr int kInnerMargin = 2;  // between the frame and the picture

// Wraps the packed RGB buffer (three bytes per pixel, no row padding) and copies it, so the
// returned image owns its pixels after the picture is gone; a null picture gives a null image.
QImage ToImage(const convert::Picture& picture) {
  if (picture.IsNull()) return QImage();
  return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                QImage::Format_RGB888)
      .copy();
}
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

void PictureView::ShowFirstFrameOf(const std::string& name) {
  // Every call bumps the counter, the empty-name one too, so a decode still running from an
  // earlier call finds its number stale and is dropped.
  const unsigned request = ++request_;
  if (name.empty()) {
    SetImage(QImage());
    name_.clear();
    return;
  }
  const QString fileName = QFileInfo(QString::fromStdString(name)).fileName();
  // Parented to the view, so the finished handler runs on the view's thread; the watcher deletes
  // itself once handled, stale or not.
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request, fileName] {
    if (request == request_) {
      SetImage(watcher->result());
      name_ = fileName;
    }
    watcher->deleteLater();
  });
  watcher->setFuture(
      QtConcurrent::run([name] { return ToImage(convert::FirstFramePicture(name)); }));
}

void PictureView::ShowAtFullSize() {
  if (image_.isNull()) return;
  // One pixel of the frame on one pixel of the screen, so that the lines of
  // the two fields (and a wrong field order's combing) can be seen.
  auto* window = new QScrollArea(this);
  window->setWindowFlag(Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(name_);
  window->setAlignment(Qt::AlignCenter);
  // Giving the pixmap the window's ratio makes one image pixel cover one device pixel; at ratio 2
  // a 320x480 picture takes 160x240 logical pixels.
  const qreal ratio = window->devicePixelRatioF();
  QPixmap pixmap = QPixmap::fromImage(image_);
  pixmap.setDevicePixelRatio(ratio);
  auto* view = new QLabel(window);
  view->setPixmap(pixmap);
  window->setWidget(view);
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* closing = new QShortcut(key, window);
    connect(closing, &QShortcut::activated, window, &QWidget::close);
  }
  const QSize frame(2 * window->frameWidth(), 2 * window->frameWidth());
  QSize size = pixmap.deviceIndependentSize().toSize() + frame;
  if (const QScreen* shown = window->screen())
    size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
  window->resize(size);
  window->show();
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
  // The room is in device pixels: the contents less the inner margin on each side, never below
  // 1x1. With 200x150 contents at ratio 1 that is 196x146, into which a 320x480 picture scales to
  // about 97x146.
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
  // The release must fall inside the view, so pressing here and letting go outside opens nothing.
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
  // Drawn over the label's painting, one pixel inside the contents, within the margin Scale leaves
  // around the picture.
  option.rect = contentsRect().adjusted(1, 1, -1, -1);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace ui
