/*
 * Draws on a PaintSurface, a QPainter bound to a QImage; each free function returns at once on a
 * null surface. ImageSurface owns the image and makes its PaintSurface on the first request, so
 * the painter is opened only when drawing starts and then stays open as long as the image lives.
 */
#include "platform/paint_surface.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainterPath>

#include "platform/paint_surface_qt.h"

namespace korvale::platform {

void clearSurface(PaintSurface* surface, std::uint32_t argb) {
  if (!surface) return;
  QPainter& painter = surface->painter;
  // save and restore keep the caller's clip and composition mode; Source mode writes the colour
  // with its alpha instead of blending it, so a transparent fill really clears.
  painter.save();
  painter.setClipping(false);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), QColor::fromRgba(argb));
  painter.restore();
}

bool drawPicture(PaintSurface* surface, std::string_view png, int x, int y, int width, int height) {
  if (!surface) return false;
  QImage picture;
  if (!picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")) {
    return false;
  }
  // The smoothing hint is left set on the painter, so later drawing uses it too.
  surface->painter.setRenderHint(QPainter::SmoothPixmapTransform);
  surface->painter.drawImage(QRect(x, y, width, height), picture);
  return true;
}

void setPieClip(PaintSurface* surface, float x, float y, float width, float height, float startAngle,
                float sweepAngle) {
  if (!surface) return;
  QRectF box(x, y, width, height);
  QPainterPath pie;
  pie.setFillRule(Qt::OddEvenFill);
  pie.moveTo(box.center());
  // Qt counts angles counter-clockwise; ours run clockwise on the screen.
  pie.arcTo(box, -startAngle, -sweepAngle);
  // Closing back to the centre gives the wedge; with a zero sweep its area is empty, so
  // ReplaceClip then lets nothing through.
  pie.closeSubpath();
  surface->painter.setClipPath(pie, Qt::ReplaceClip);
}

void resetClip(PaintSurface* surface) {
  if (surface) surface->painter.setClipping(false);
}

void drawCentredText(PaintSurface* surface, const std::string& text, std::uint32_t argb, float x, float y,
                     float width, float height) {
  if (!surface) return;
  QPainter& painter = surface->painter;
  painter.setFont(QApplication::font());
  painter.setPen(QColor::fromRgba(argb));
  painter.drawText(QRectF(x, y, width, height), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
}

struct ImageSurface::Image {
  QImage pixels;
  std::unique_ptr<PaintSurface> surface;
};

ImageSurface::ImageSurface(int width, int height) : image_(std::make_unique<Image>()) {
  image_->pixels = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  image_->pixels.fill(Qt::transparent);
}

ImageSurface::~ImageSurface() = default;

PaintSurface* ImageSurface::surface() {
  // Made on the first call; later calls return the same surface, whose painter stays active on the
  // image until the ImageSurface is destroyed.
  if (!image_->surface) image_->surface = std::make_unique<PaintSurface>(&image_->pixels);
  return image_->surface.get();
}

// The raster painter draws straight into the image, so it can be read while
// the surface stays usable.
std::uint32_t ImageSurface::pixel(int x, int y) {
  return image_->pixels.pixelColor(x, y).rgba();
}

bool ImageSurface::savePng(const std::string& path) {
  return image_->pixels.save(QString::fromStdString(path), "PNG");
}

}  // namespace korvale::platform
