#include "framework/widgets/ProgressBar.h"

#include <QEvent>
#include <QProgressBar>
#include <algorithm>

#include "framework/widgets/GuiBridge_p.h"

namespace fw {

namespace {

// The range and value last given to a bar, handed to its widget now when it
// is on screen, else when it is next shown or painted: a bar that a loader
// steps while nobody can see it would otherwise format its text and work out
// its repaint at every step, and no pixel would change.
class PendingRange : public QObject {
 public:
  explicit PendingRange(QProgressBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

  void Set(int maximum, int value) {
    if (!pending_ && applied_ && maximum == maximum_ && value == value_) return;
    maximum_ = maximum;
    value_ = value;
    if (bar_->isVisible()) Apply();
    else pending_ = true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (pending_ && watched == bar_ && (event->type() == QEvent::Show || event->type() == QEvent::Paint)) Apply();
    return false;
  }

 private:
  void Apply() {
    pending_ = false;
    applied_ = true;
    // A range of 0..0 is Qt's busy indicator.
    bar_->setRange(0, std::max(maximum_, 0));
    if (maximum_ > 0) bar_->setValue(std::clamp(value_, 0, maximum_));
  }

  QProgressBar* bar_;
  int maximum_ = 0, value_ = 0;
  bool pending_ = false, applied_ = false;
};

PendingRange* PendingOf(QProgressBar* bar) {
  for (QObject* child : bar->children())
    if (auto* p = dynamic_cast<PendingRange*>(child)) return p;
  return new PendingRange(bar);
}

void Apply(Control& c, int maximum, int value) {
  if (!c.impl() || !c.impl()->widget) return;
  auto* bar = static_cast<QProgressBar*>(c.impl()->widget.data());
  PendingOf(bar)->Set(maximum, value);
}

}  // namespace

ProgressBar::ProgressBar(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* bar = internal::MakeControlWidget<QProgressBar>(parent)) {
    bar->setTextVisible(false);
    SetImpl(std::make_unique<Impl>(bar));
    Apply(*this, maximum_, value_);
  }
}

void ProgressBar::SetMaximum(int m) {
  maximum_ = m;
  Apply(*this, maximum_, value_);
}

void ProgressBar::SetValue(int v) {
  value_ = v;
  Apply(*this, maximum_, value_);
}

}  // namespace fw
