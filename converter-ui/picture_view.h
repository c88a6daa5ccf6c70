// PictureView: the picture of the input's first frame beside its summary.
// The picture fills the view as far as its aspect ratio lets it, so it grows
// with the window. The view takes the focus by Tab or a click; a click,
// Enter or Space asks for the picture at its full size (activated). The view
// keeps its own copy of the picture.
//
// ShowFirstFrameOf decodes a file's first frame on a worker thread, so
// typing and opening never wait for it; ShowAtFullSize opens the picture at
// one pixel per screen pixel in a window of its own.
#pragma once

#include <QImage>
#include <QLabel>
#include <string>

namespace ui {

class PictureView : public QLabel {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Shows `image`; a null image empties the view.
  void SetImage(const QImage& image);
  const QImage& image() const { return image_; }
  // Decodes the first frame of `name` on a worker thread and shows it when
  // it is ready; an empty name clears the picture. A later call wins over
  // an earlier one whose picture is not ready yet.
  void ShowFirstFrameOf(const std::string& name);
  // The picture at one pixel per screen pixel, in a window of its own that
  // Esc and Ctrl+W close; titled with the name of the file it is of.
  void ShowAtFullSize();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void activated();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Scales the picture to the room the view has now.
  void Scale();

  QImage image_;
  QString name_;          // the file the picture is of, without its folder
  unsigned request_ = 0;  // the latest decode asked for; older results are dropped
};

}  // namespace ui
