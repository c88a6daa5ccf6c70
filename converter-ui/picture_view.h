// PictureView: the picture of the input's first frame beside its summary.
// The picture fills the view as far as its aspect ratio lets it, so it grows
// with the window. The view takes the focus by Tab or a click; a click,
// Enter or Space asks for the picture at its full size (activated). The view
// keeps its own copy of the picture.
#pragma once

#include <QImage>
#include <QLabel>

namespace ui {

class PictureView : public QLabel {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Shows `image`; a null image empties the view.
  void SetImage(const QImage& image);
  const QImage& image() const { return image_; }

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
};

}  // namespace ui
