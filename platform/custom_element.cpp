#include "platform/custom_element.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/paint_surface_qt.h"

namespace korvale::platform {

namespace {

// The element's window. Each drawing builds a fresh surface, hands it to the
// routine, then shows it; the surface stays usable until the next one is
// handed over, as the routine may draw on it again in between.
class ElementWidget : public QWidget {
 public:
  ElementWidget(QWidget* parent, std::int32_t number, ElementRoutine routine)
      : QWidget(parent), number_(number), routine_(std::move(routine)) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

  ~ElementWidget() override {
    if (routine_) routine_(number_, ElementDestroyEvent, 0, 0);
    current_.reset();
  }

  void requestRedraw() {
    if (drawing_ || pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { drawSurface(); });
  }

  void drawSurface() {
    pending_ = false;
    auto next = std::make_unique<Surface>(width(), height());
    drawing_ = true;
    if (routine_) {
      routine_(number_, ElementSurfaceEvent, reinterpret_cast<std::intptr_t>(next->surface.get()),
               (static_cast<std::intptr_t>(height()) << 16) | (width() & 0xFFFF));
    }
    drawing_ = false;
    // The raster painter has drawn straight into the image; the routine keeps
    // its surface, so the shown picture is a copy.
    shown_ = next->image.copy();
    current_ = std::move(next);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
  }

 private:
  struct Surface {
    Surface(int width, int height) : image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied) {
      image.fill(Qt::transparent);
      surface = std::make_unique<PaintSurface>(&image);
    }
    QImage image;
    std::unique_ptr<PaintSurface> surface;
  };

  std::int32_t number_;
  ElementRoutine routine_;
  std::unique_ptr<Surface> current_;
  QImage shown_;
  bool drawing_ = false;
  bool pending_ = false;
};

std::map<std::int32_t, QPointer<ElementWidget>>& elements() {
  static std::map<std::int32_t, QPointer<ElementWidget>> table;
  return table;
}

}  // namespace

std::int32_t createCustomElement(void* parentWindow, int x, int y, int width, int height, ElementRoutine routine) {
  static std::int32_t lastNumber = 0;
  std::int32_t number = ++lastNumber;
  auto* widget = new ElementWidget(static_cast<QWidget*>(parentWindow), number, std::move(routine));
  widget->setGeometry(x, y, width, height);
  elements()[number] = widget;
  widget->show();
  // The first drawing comes from the element itself, shown on screen or not.
  widget->requestRedraw();
  return number;
}

void redrawElement(std::int32_t element) {
  auto found = elements().find(element);
  if (found == elements().end()) return;
  if (!found->second) {
    elements().erase(found);
    return;
  }
  found->second->requestRedraw();
}

}  // namespace korvale::platform
