#pragma once

#include <QImage>
#include <QPainter>

// The Qt side of a PaintSurface, for the platform layer's own files.
namespace korvale::platform {

class PaintSurface {
 public:
  explicit PaintSurface(QImage* image) : painter(image) { painter.setRenderHint(QPainter::Antialiasing); }
  QPainter painter;
};

}  // namespace korvale::platform
