#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/custom_element.h"

namespace korvale::app {

// The circular progress indicator of the scan page: a green band grows
// clockwise from the bottom over a pale disc, the value in the middle.
// Everything runs on the GUI thread; other threads hand values over to it.
class ProgressRing {
 public:
  using EventRoutine = std::function<std::int32_t(std::int32_t element, std::int32_t code, std::intptr_t first,
                                                  std::intptr_t second)>;

  // Creates the ring's element once; a second call while it exists returns its handle and changes nothing.
  std::int32_t create(platform::ui::Control& parent, int x, int y, int width, int height, std::int32_t initialValue,
                      EventRoutine eventRoutine = {});
  std::int32_t onPackEvent(std::int32_t element, std::int32_t code, std::intptr_t first, std::intptr_t second);
  void paint();
  std::int32_t value() const { return value_; }
  // Stores the value unchanged (never clamped) and paints, also when it is the value shown.
  std::int32_t setValue(std::int32_t value);

  // The element's window, while it exists.
  platform::ui::CustomElement* element() const { return element_.get(); }

 private:
  std::unique_ptr<platform::ui::CustomElement> element_;
  platform::ui::Surface* graphics_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t handle_ = 0;
  EventRoutine eventRoutine_;
  std::int32_t value_ = 0;
};

}  // namespace korvale::app
