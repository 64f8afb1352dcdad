/*
 * Draws the ring on a custom element whose events create routes to onPackEvent, which stores the
 * surface and size from SurfaceEvent and paints. setValue stores a value and paints again. The
 * handle stays 0 until the first SurfaceEvent, so create may return 0. DestroyEvent clears
 * surface, size, handle and routine, after which paint only requests a redraw.
 */
#include "app/widgets/progress_ring.h"

#include <string>

#include "app/widgets/ring_images.h"

namespace korvale::app {

namespace ui = platform::ui;

namespace {

constexpr std::uint32_t kClearColour = 0x00000000;
constexpr std::uint32_t kTextColour = 0xFF0088FF;
constexpr float kPieStart = 90.0f;  // the bottom centre

}  // namespace

std::int32_t ProgressRing::create(ui::Control& parent, int x, int y, int width, int height, std::int32_t initialValue,
                                  EventRoutine eventRoutine) {
  if (handle_ > 0) return handle_;
  value_ = initialValue;
  eventRoutine_ = std::move(eventRoutine);
  element_ = std::make_unique<ui::CustomElement>(
      parent, x, y, width, height,
      [this](int element, int code, std::intptr_t first, std::intptr_t second) {
        return onPackEvent(element, code, first, second);
      });
  return handle_;
}

std::int32_t ProgressRing::onPackEvent(std::int32_t element, std::int32_t code, std::intptr_t first,
                                       std::intptr_t second) {
  if (code == ui::SurfaceEvent) {
    graphics_ = reinterpret_cast<ui::Surface*>(first);
    // second packs the size, with the width in its low 16 bits and the height in the bits above.
    width_ = static_cast<std::int32_t>(second & 0xFFFF);
    height_ = static_cast<std::int32_t>(second >> 16);
    if (handle_ == 0) handle_ = element;
    paint();
    return 0;
  }
  if (code == ui::DestroyEvent) {
    width_ = height_ = handle_ = 0;
    graphics_ = nullptr;
    eventRoutine_ = nullptr;
    return 0;
  }
  // Other codes below 14 go to the caller's routine when one was given; the rest return 0.
  if (code < 14 && eventRoutine_) return eventRoutine_(element, code, first, second);
  return 0;
}

void ProgressRing::paint() {
  if (graphics_) {
    graphics_->clear(kClearColour);
    graphics_->drawPng(ringBackImage(), 0, 0, width_, height_);
    // A value of 25 gives a 90-degree sweep, a quarter pie starting at the bottom centre.
    float sweep = static_cast<float>(value_ / 100.0 * 360.0);
    graphics_->clipToPie(0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_), kPieStart, sweep);
    graphics_->drawPng(ringFillImage(), 0, 0, width_, height_);
    graphics_->resetClip();
    graphics_->drawCentredText(std::to_string(value_) + "%", kTextColour, 0.0f, 0.0f, static_cast<float>(width_),
                               static_cast<float>(height_));
  }
  ui::requestRedraw(handle_);
}

std::int32_t ProgressRing::setValue(std::int32_t value) {
  value_ = value;
  paint();
  return value_;
}

}  // namespace korvale::app
