#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A drawing surface of a custom-drawn element and what can be drawn on it.
// Angles are in degrees, clockwise from the positive x axis (y grows downward).
namespace korvale::platform {

class PaintSurface;

void clearSurface(PaintSurface* surface, std::uint32_t argb);
// Decodes a PNG picture and draws it stretched into the rectangle; false when
// the picture cannot be decoded (nothing is drawn then).
bool drawPicture(PaintSurface* surface, std::string_view png, int x, int y, int width, int height);
// Limits later drawing to the pie of the ellipse in the rectangle; an empty sweep clips everything.
void setPieClip(PaintSurface* surface, float x, float y, float width, float height, float startAngle,
                float sweepAngle);
void resetClip(PaintSurface* surface);
// One line of text in the default GUI font, centred both ways in the rectangle.
void drawCentredText(PaintSurface* surface, const std::string& text, std::uint32_t argb, float x, float y,
                     float width, float height);

// A surface over an image of its own, 32-bit with premultiplied alpha, fully
// transparent at first: what an element is handed, made here for drawing
// into a picture (tests, screenshots).
class ImageSurface {
 public:
  ImageSurface(int width, int height);
  ~ImageSurface();
  ImageSurface(const ImageSurface&) = delete;
  ImageSurface& operator=(const ImageSurface&) = delete;

  PaintSurface* surface();
  // The colour at a pixel as non-premultiplied ARGB.
  std::uint32_t pixel(int x, int y);
  bool savePng(const std::string& path);

 private:
  struct Image;
  std::unique_ptr<Image> image_;
};

}  // namespace korvale::platform
