#include "app/widgets/progress_ring.h"

#include <string>

#include "app/widgets/ring_images.h"
#include "platform/custom_element.h"
#include "platform/paint_surface.h"

namespace korvale::app {

namespace {

constexpr std::uint32_t kClearColour = 0x00000000;
constexpr std::uint32_t kTextColour = 0xFF0088FF;
constexpr float kPieStart = 90.0f;  // the bottom centre

}  // namespace

std::int32_t ProgressRing::create(void* parentWindow, int x, int y, int width, int height, std::int32_t initialValue,
                                  EventRoutine eventRoutine) {
  if (handle_ > 0) return handle_;
  value_ = initialValue;
  eventRoutine_ = std::move(eventRoutine);
  platform::createCustomElement(parentWindow, x, y, width, height,
                                [this](std::int32_t element, std::int32_t code, std::intptr_t first,
                                       std::intptr_t second) { return onPackEvent(element, code, first, second); });
  return handle_;
}

std::int32_t ProgressRing::onPackEvent(std::int32_t element, std::int32_t code, std::intptr_t first,
                                       std::intptr_t second) {
  if (code == platform::ElementSurfaceEvent) {
    graphics_ = reinterpret_cast<platform::PaintSurface*>(first);
    width_ = static_cast<std::int32_t>(second & 0xFFFF);
    height_ = static_cast<std::int32_t>(second >> 16);
    if (handle_ == 0) {
      handle_ = element;
      element_ = element;
    }
    paint();
    return 0;
  }
  if (code == platform::ElementDestroyEvent) {
    width_ = height_ = handle_ = 0;
    graphics_ = nullptr;
    eventRoutine_ = nullptr;
    return 0;
  }
  if (code < 14 && eventRoutine_) return eventRoutine_(element, code, first, second);
  return 0;
}

void ProgressRing::paint() {
  platform::clearSurface(graphics_, kClearColour);
  platform::drawPicture(graphics_, ringBackImage(), 0, 0, width_, height_);
  float sweep = static_cast<float>(value_ / 100.0 * 360.0);
  platform::setPieClip(graphics_, 0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_), kPieStart,
                       sweep);
  platform::drawPicture(graphics_, ringFillImage(), 0, 0, width_, height_);
  platform::resetClip(graphics_);
  platform::drawCentredText(graphics_, std::to_string(value_) + "%", kTextColour, 0.0f, 0.0f,
                            static_cast<float>(width_), static_cast<float>(height_));
  platform::redrawElement(handle_);
}

std::int32_t ProgressRing::setValue(std::int32_t value) {
  value_ = value;
  paint();
  return value_;
}

}  // namespace korvale::app
