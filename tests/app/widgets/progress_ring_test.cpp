#include "app/widgets/progress_ring.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <chrono>
#include <cmath>

#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"

namespace korvale::app {
namespace {

namespace ui = platform::ui;

constexpr int kSize = 50;
constexpr double kPi = 3.14159265358979323846;

// The ring as the user sees it: its element drawn into a picture.
QImage shown(ProgressRing& ring) {
  ui::dispatchPendingMessages();
  return ring.element()->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixel in the middle of the band, `fraction` of a turn clockwise from the bottom.
QColor bandAt(const QImage& image, double fraction) {
  double angle = (90.0 + 360.0 * fraction) * kPi / 180.0;
  double radius = 21.5;
  return image.pixelColor(static_cast<int>(kSize / 2.0 + radius * std::cos(angle)),
                          static_cast<int>(kSize / 2.0 + radius * std::sin(angle)));
}

// The dark band of the fill picture, not the bright band of the disc beneath.
bool filled(const QColor& pixel) { return pixel.alpha() == 255 && pixel.red() < 140 && pixel.blue() < 100; }

bool hasTextPixel(const QImage& image) {
  for (int y = 15; y < 35; ++y) {
    for (int x = 10; x < 40; ++x) {
      QColor pixel = image.pixelColor(x, y);
      if (pixel.blue() > 200 && pixel.red() < 120 && pixel.green() < 200) return true;
    }
  }
  return false;
}

class ProgressRingTest : public ::testing::Test {
 protected:
  ui::Window window{"ring", 0, 0, 200, 200};
};

TEST_F(ProgressRingTest, BandGrowsClockwiseFromTheBottom) {
  ProgressRing ring;
  ring.create(window, 10, 10, kSize, kSize, 0);
  window.show();
  for (int value : {0, 25, 50, 75, 100}) {
    SCOPED_TRACE(value);
    ring.setValue(value);
    QImage image = shown(ring);
    ASSERT_EQ(image.width(), kSize);
    for (double fraction = 0.02; fraction < 1.0; fraction += 0.04) {
      if (std::abs(fraction - value / 100.0) < 0.03) continue;  // the pie's edge is anti-aliased
      EXPECT_EQ(filled(bandAt(image, fraction)), fraction < value / 100.0) << "at " << fraction;
    }
    // The corners stay clear; the disc is whole; its middle holds the value's text.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(kSize - 1, kSize - 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(25, 10).alpha(), 255);
    EXPECT_TRUE(hasTextPixel(image));
  }
}

TEST_F(ProgressRingTest, OneElementWhoseValueIsStoredUnclamped) {
  ProgressRing ring;
  int otherEvents = 0;
  ring.create(window, 0, 0, kSize, kSize, 130, [&](std::int32_t, std::int32_t, std::intptr_t, std::intptr_t) {
    ++otherEvents;
    return 0;
  });
  window.show();
  EXPECT_EQ(ring.value(), 130);  // before the first surface: only stored
  QImage image = shown(ring);
  std::int32_t handle = ring.create(window, 0, 0, kSize, kSize, 99);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(ring.value(), 130);  // a second create changes nothing
  EXPECT_TRUE(filled(bandAt(image, 0.9)));  // past 100: the full band
  EXPECT_EQ(ring.onPackEvent(handle, 5, 0, 0), 0);
  EXPECT_EQ(ring.onPackEvent(handle, 14, 0, 0), 0);
  EXPECT_EQ(otherEvents, 1);  // codes below 14 only
  EXPECT_EQ(ring.setValue(-5), -5);
  EXPECT_FALSE(filled(bandAt(shown(ring), 0.5)));
  EXPECT_EQ(ring.onPackEvent(handle, ui::DestroyEvent, 0, 0), 0);
  EXPECT_EQ(ring.setValue(40), 40);  // after the destroy event: only stored
}

}  // namespace
}  // namespace korvale::app
