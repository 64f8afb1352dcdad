/*
 * Provides custom-drawn elements whose pictures come from a routine the element is given. On each
 * paint, the widget makes a fresh transparent ImageSurface of its own size and passes it to that
 * routine as a surface event. It then keeps the surface as the shown one and copies it to the
 * screen. A registry of weak state by handle lets requestRedraw, called from any thread, find an
 * element and post an update to the GUI thread.
 */
#include "platform/ui/custom_element.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/control_state.h"
#include "platform/ui/gui_thread.h"

namespace korvale::platform::ui {
namespace {

class ImageSurface : public Surface {
 public:
  ImageSurface(int width, int height) : image_(width, height, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
    // The painter starts in the constructor so the routine can draw at once; finish ends it.
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  }

  // A surface already shown takes further drawing quietly; it shows no more.
  void clear(std::uint32_t argb) override {
    // After finish the painter is inactive, so every drawing call returns without effect.
    if (!painter_.isActive()) return;
    painter_.save();
    // Source mode replaces pixels, alpha included, so a translucent clear colour is not blended
    // over earlier drawing.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.setClipping(false);
    painter_.fillRect(image_.rect(), QColor::fromRgba(argb));
    painter_.restore();
  }

  bool drawPng(std::string_view png, int x, int y, int width, int height) override {
    if (!painter_.isActive()) return false;
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
      return false;
    painter_.drawImage(QRect(x, y, width, height), picture);
    return true;
  }

  void clipToPie(float x, float y, float width, float height, float startDegrees, float sweepDegrees) override {
    if (!painter_.isActive()) return;
    QPainterPath pie;
    QRectF box(x, y, width, height);
    pie.moveTo(box.center());
    // Qt's angles run counter-clockwise; these run clockwise.
    pie.arcTo(box, -startDegrees, -sweepDegrees);
    pie.closeSubpath();
    pie.setFillRule(Qt::OddEvenFill);
    painter_.setClipPath(pie, Qt::ReplaceClip);
  }

  void resetClip() override {
    if (painter_.isActive()) painter_.setClipping(false);
  }

  void drawCentredText(const std::string& text, std::uint32_t argb, float x, float y, float width,
                       float height) override {
    if (!painter_.isActive()) return;
    painter_.save();
    painter_.setPen(QColor::fromRgba(argb));
    painter_.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter_.drawText(QRectF(x, y, width, height), Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine,
                      detail::toQt(text));
    painter_.restore();
  }

  // Ends drawing; the picture is then ready to be shown.
  const QImage& finish() {
    if (painter_.isActive()) painter_.end();
    return image_;
  }

 private:
  QImage image_;
  QPainter painter_;
};

struct ElementState;

std::mutex elementsMutex;
// Weak entries keep the registry from holding states alive; each state erases its own entry when
// destroyed.
std::map<int, std::weak_ptr<ElementState>> elements;  // under elementsMutex
std::atomic<int> lastHandle{0};

struct ElementState : detail::ControlState {
  void showCaption(QWidget*, const QString&) override {}
  ~ElementState() override {
    std::lock_guard lock(elementsMutex);
    elements.erase(handle);
  }
  int handle = 0;
  ElementRoutine routine;                  // GUI thread only
  std::unique_ptr<ImageSurface> shown;     // GUI thread only: the surface on screen
  // Set while the routine paints, so a redraw request made from inside the routine does not
  // schedule another paint.
  bool drawing = false;                    // GUI thread only
};

class ElementWidget : public QWidget {
 public:
  ElementWidget(QWidget* parent, std::weak_ptr<ElementState> state) : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  ~ElementWidget() override {
    // The destroy event is sent only while the state still exists and has a routine.
    if (auto held = state_.lock(); held && held->routine) held->routine(held->handle, DestroyEvent, 0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto held = state_.lock();
    if (!held) return;
    // The surface takes the widget's size at paint time, not the size the element was created
    // with.
    auto fresh = std::make_unique<ImageSurface>(width(), height());
    if (held->routine) {
      held->drawing = true;
      held->routine(held->handle, SurfaceEvent, reinterpret_cast<std::intptr_t>(static_cast<Surface*>(fresh.get())),
                    static_cast<std::intptr_t>(height()) * 65536 + width());
      held->drawing = false;
    }
    held->shown = std::move(fresh);  // the surface before it stayed valid until now
    QPainter painter(this);
    painter.drawImage(0, 0, held->shown->finish());
  }

 private:
  std::weak_ptr<ElementState> state_;
};

std::shared_ptr<ElementState> makeState(int x, int y, int width, int height, ElementRoutine routine) {
  auto state = detail::placed<ElementState>(x, y, width, height);
  state->routine = std::move(routine);
  // Pre-increment makes handles start at 1, so 0 never names an element; the atomic keeps handles
  // unique across threads.
  state->handle = ++lastHandle;
  return state;
}

}  // namespace

CustomElement::CustomElement(Control& parent, int x, int y, int width, int height, ElementRoutine routine)
    : Control(makeState(x, y, width, height, std::move(routine))) {
  auto state = std::static_pointer_cast<ElementState>(state_);
  {
    std::lock_guard lock(elementsMutex);
    elements[state->handle] = state;
  }
  detail::attach(state_, new ElementWidget(parent.widget(), state));
}

int CustomElement::handle() const { return std::static_pointer_cast<ElementState>(state_)->handle; }

void requestRedraw(int handle) {
  // Handles below 1 are never issued, so they are dropped without a lookup.
  if (handle <= 0) return;
  std::weak_ptr<ElementState> weak;
  {
    std::lock_guard lock(elementsMutex);
    auto found = elements.find(handle);
    if (found == elements.end()) return;
    weak = found->second;
  }
  // The registry lock is released before posting; the state may be gone by the time the task runs,
  // which the lock() in the task checks.
  runOnGuiThread([weak] {
    auto held = weak.lock();
    if (held && held->widget && !held->drawing) held->widget->update();
  });
}

}  // namespace korvale::platform::ui
