/*
 * Paints the program's icon with QPainter at any size: a dark rounded square, a stripe with a
 * horizontal colour gradient in its lower part and bold white lettering above; ProgramIconSet
 * bundles it at seven sizes.
 */
#include "converter-ui/program_icon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace ui {
namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

QPixmap ProgramIcon(int size, qreal devicePixelRatio) {
  // Once the ratio is set the painter works in logical units, so only the pixel count scales: size
  // 32 at ratio 2 gives 64x64 pixels.
  const int pixels = qRound(size * devicePixelRatio);
  QPixmap pixmap(pixels, pixels);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, size, 0);
  gradient.setColorAt(0.0, QColor(0, 0, 255));
  gradient.setColorAt(0.45, QColor(0, 255, 0));
  gradient.setColorAt(0.6, QColor(255, 255, 0));
  gradient.setColorAt(1.0, QColor(255, 0, 0));
  painter.setBrush(QColor(30, 30, 40));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 8.0, size / 8.0);
  painter.setBrush(gradient);
  painter.drawRect(QRectF(size * 0.12, size * 0.62, size * 0.76, size * 0.16));
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  // Integer division: size 16 gives a 6-pixel font.
  font.setPixelSize(size * 2 / 5);
  painter.setFont(font);
  painter.drawText(QRectF(0, size * 0.08, size, size * 0.5), Qt::AlignCenter, "KV");
  return pixmap;
}

QIcon ProgramIconSet() {
  QIcon icon;
  for (int size : kIconSizes) icon.addPixmap(ProgramIcon(size));
  return icon;
}

}  // namespace ui
