#include "app/widgets/progress_ring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "platform/custom_element.h"
#include "platform/paint_surface.h"

namespace korvale::app {
namespace {

constexpr int kSize = 50;
constexpr double kPi = 3.14159265358979323846;

class ProgressRingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "progress_ring_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);  // lives until the process ends
    (void)application;
  }
};

struct Rgba {
  int r, g, b, a;
};

Rgba at(platform::ImageSurface& image, double x, double y) {
  std::uint32_t argb = image.pixel(static_cast<int>(x), static_cast<int>(y));
  return {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF),
          static_cast<int>(argb >> 24)};
}

// The pixel in the middle of the band, `fraction` of a turn clockwise from the bottom.
Rgba bandAt(platform::ImageSurface& image, double fraction) {
  double angle = (90.0 + 360.0 * fraction) * kPi / 180.0;
  double radius = 21.5;
  return at(image, kSize / 2.0 + radius * std::cos(angle), kSize / 2.0 + radius * std::sin(angle));
}

// The dark band of the fill picture, not the bright band of the disc beneath.
bool filled(const Rgba& pixel) { return pixel.a == 255 && pixel.r < 140 && pixel.b < 100; }

bool hasTextPixel(platform::ImageSurface& image) {
  for (int y = 17; y < 33; ++y) {
    for (int x = 12; x < 38; ++x) {
      Rgba pixel = at(image, x, y);
      if (pixel.b > 200 && pixel.r < 120 && pixel.g < 200) return true;
    }
  }
  return false;
}

void render(ProgressRing& ring, platform::ImageSurface& image) {
  ring.onPackEvent(7, platform::ElementSurfaceEvent, reinterpret_cast<std::intptr_t>(image.surface()),
                   kSize << 16 | kSize);
}

TEST_F(ProgressRingTest, BandGrowsClockwiseFromTheBottom) {
  for (int value : {0, 25, 50, 75, 100}) {
    SCOPED_TRACE(value);
    ProgressRing ring;
    ring.setValue(value);
    platform::ImageSurface image(kSize, kSize);
    render(ring, image);
    for (double fraction = 0.02; fraction < 1.0; fraction += 0.04) {
      if (std::abs(fraction - value / 100.0) < 0.03) continue;  // the pie's edge is anti-aliased
      EXPECT_EQ(filled(bandAt(image, fraction)), fraction < value / 100.0) << "at " << fraction;
    }
    // Corners stay clear; the disc's middle holds the value's text.
    EXPECT_EQ(at(image, 0, 0).a, 0);
    EXPECT_EQ(at(image, kSize - 1, kSize - 1).a, 0);
    Rgba middle = at(image, 25, 10);
    EXPECT_EQ(middle.a, 255);
    EXPECT_TRUE(hasTextPixel(image));
  }
}

TEST_F(ProgressRingTest, SurfaceEventsCarrySizeAndValuesAreNeverClamped) {
  ProgressRing ring;
  EXPECT_EQ(ring.setValue(130), 130);  // before any surface: only stored
  platform::ImageSurface image(80, 40);
  ring.onPackEvent(3, platform::ElementSurfaceEvent, reinterpret_cast<std::intptr_t>(image.surface()), 40 << 16 | 80);
  EXPECT_EQ(ring.value(), 130);
  EXPECT_EQ(at(image, 40, 2).a, 255);   // the disc is stretched to 80 x 40
  EXPECT_EQ(at(image, 77, 20).a, 255);
  EXPECT_EQ(ring.setValue(-5), -5);
  EXPECT_EQ(ring.onPackEvent(3, platform::ElementDestroyEvent, 0, 0), 0);
  EXPECT_EQ(ring.setValue(40), 40);  // after the destroy event: only stored
}

TEST_F(ProgressRingTest, OneElementThatRepaintsOnEveryValue) {
  ProgressRing ring;
  int otherEvents = 0;
  ring.create(nullptr, 0, 0, kSize, kSize, 12, [&](std::int32_t, std::int32_t, std::intptr_t, std::intptr_t) {
    ++otherEvents;
    return 0;
  });
  EXPECT_EQ(ring.value(), 12);
  QApplication::processEvents();
  std::int32_t handle = ring.create(nullptr, 0, 0, kSize, kSize, 99);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(ring.value(), 12);  // the second create changes nothing
  EXPECT_EQ(ring.onPackEvent(handle, 5, 0, 0), 0);
  EXPECT_EQ(otherEvents, 1);
  EXPECT_EQ(ring.onPackEvent(handle, 14, 0, 0), 0);
  EXPECT_EQ(otherEvents, 1);
  ring.setValue(12);
  ring.setValue(60);
  QApplication::processEvents();
  EXPECT_EQ(ring.value(), 60);
}

}  // namespace
}  // namespace korvale::app
