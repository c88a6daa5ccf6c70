// Renders the PNG sizes of the program icon, the same drawing as
// clipmill.svg, into a folder. Not part of the build; run it after a change
// of the drawing and copy the results here:
//   g++ -std=c++17 -fPIC render_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o render_icons
//   ./render_icons OUTDIR

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
int main(int, char** argv) {
  const char* out = argv[1];
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x1e, 0x28));
    p.drawRoundedRect(QRectF(2, 2, 252, 252), 32, 32);
    QLinearGradient g(0, 0, 256, 0);
    g.setColorAt(0, QColor(0, 0, 255));
    g.setColorAt(0.45, QColor(0, 255, 0));
    g.setColorAt(0.6, QColor(255, 255, 0));
    g.setColorAt(1, QColor(255, 0, 0));
    p.setBrush(g);
    p.drawRect(QRectF(31, 159, 194, 41));
    QPen pen(Qt::white, 18, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(70, 44), QPointF(70, 128));
    p.drawLine(QPointF(120, 44), QPointF(79, 91));
    p.drawLine(QPointF(86, 82), QPointF(123, 128));
    QPainterPath v;
    v.moveTo(134, 44);
    v.lineTo(164, 126);
    v.lineTo(194, 44);
    p.drawPath(v);
    p.end();
    char name[256];
    std::snprintf(name, sizeof name, "%s/clipmill-%d.png", out, size);
    image.convertToFormat(QImage::Format_ARGB32).save(name, nullptr, 9);
  }
}
