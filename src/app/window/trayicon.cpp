/*
 * Paints the tray light at four sizes from a colour name, so the tray and the window can each take
 * the closest size instead of scaling one image.
 */
#include "app/window/trayicon.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace quellar::app {

namespace {

QColor LightColour(const QString &name) {
  static const QHash<QString, QColor> colours = {
      {QStringLiteral("BLUE"), QColor(0x1f, 0x5f, 0xd0)},
      {QStringLiteral("BROWN"), QColor(0x8b, 0x5a, 0x2b)},
      {QStringLiteral("TRANSPARENT"), Qt::transparent},
      {QStringLiteral("RED"), QColor(0xd0, 0x20, 0x20)},
      {QStringLiteral("GREEN"), QColor(0x20, 0xa0, 0x30)},
  };
  // Names match exactly, case included, and any other name falls back to blue.
  return colours.value(name, colours.value(QStringLiteral("BLUE")));
}

QPixmap DrawLight(const QColor &colour, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A dark rim keeps the "TRANSPARENT" light visible as a ring.
  painter.setPen(QPen(QColor(40, 40, 40), size / 16.0 + 0.5));
  painter.setBrush(colour);
  // A tenth of the size is left on each side, so a 32 px light is 25.6 px across.
  const qreal inset = size / 10.0;
  painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
  return pixmap;
}

}  // namespace

QIcon TrayImage(const QString &name) {
  const QColor colour = LightColour(name);
  QIcon icon;
  for (int size : {16, 22, 32, 48}) icon.addPixmap(DrawLight(colour, size));
  return icon;
}

}  // namespace quellar::app
