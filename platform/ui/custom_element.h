#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/control.h"

namespace korvale::platform::ui {

// The drawing surface that a custom-drawn element receives in its surface
// event: a fresh transparent 32-bit picture of the element's size.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void clear(std::uint32_t argb) = 0;
  // Decodes a PNG and draws it stretched into the rectangle; false when it does not decode.
  virtual bool drawPng(std::string_view png, int x, int y, int width, int height) = 0;
  // Drawing is limited to the pie of the ellipse in the rectangle, from
  // `startDegrees` over `sweepDegrees`, both clockwise from the positive x axis.
  virtual void clipToPie(float x, float y, float width, float height, float startDegrees, float sweepDegrees) = 0;
  virtual void resetClip() = 0;
  // One line of text in the default GUI font, centred both ways in the rectangle, unclipped by it.
  virtual void drawCentredText(const std::string& text, std::uint32_t argb, float x, float y, float width,
                               float height) = 0;
};

enum ElementEvent : int {
  DestroyEvent = 112,  // the element goes with its window
  SurfaceEvent = 113,  // first value: the Surface*; second: height * 65536 + width
};

// (element handle, event code, first value, second value) → result.
using ElementRoutine = std::function<int(int handle, int code, std::intptr_t first, std::intptr_t second)>;

// A custom-drawn element: every time it is drawn (after it is created and after
// each redraw request) its routine gets a surface event on the GUI thread and
// paints on the surface, which is then shown; the surface stays valid until the
// next surface event. The destroy event comes when the element's window goes.
class CustomElement : public Control {
 public:
  CustomElement(Control& parent, int x, int y, int width, int height, ElementRoutine routine);
  // The element's handle, above 0.
  int handle() const;
};

// Asks that element `handle` be drawn again (any thread). Ignored for handle 0,
// for an element that no longer exists and while that element is being drawn.
void requestRedraw(int handle);

}  // namespace korvale::platform::ui
