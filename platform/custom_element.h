#pragma once

#include <cstdint>
#include <functional>

// Custom-drawn elements: the element owns its surface and asks its routine to
// draw on it; the routine never touches a window itself.
namespace korvale::platform {

class PaintSurface;

// Events an element routine receives.
inline constexpr std::int32_t ElementSurfaceEvent = 113;  // first value: PaintSurface*, second: height << 16 | width
inline constexpr std::int32_t ElementDestroyEvent = 112;  // the element goes with its window

using ElementRoutine = std::function<std::int32_t(std::int32_t element, std::int32_t code, std::intptr_t first,
                                                  std::intptr_t second)>;

// Creates an element in `parentWindow` (a window of the UI layer) at (x, y) of
// the given size; returns its number (above 0). The first surface event
// follows when the element is first drawn. GUI thread only.
std::int32_t createCustomElement(void* parentWindow, int x, int y, int width, int height, ElementRoutine routine);

// Asks that the element be drawn again, with a fresh surface, soon. Ignored for
// element 0, an element that no longer exists, or while the element is drawing.
// GUI thread only.
void redrawElement(std::int32_t element);

}  // namespace korvale::platform
