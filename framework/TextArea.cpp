/*
 * Keeps a multi-line field's text in text_ beside the Qt editor, so it can be set and read even
 * without a widget. Typing reaches text_ through textChanged; SetText and AppendText go the other
 * way, changing text_ first and then the editor with its signals blocked.
 */
#include "framework/TextArea.h"

#include <QEvent>
#include <QPlainTextEdit>

#include "framework/GuiBridge.h"
#include "framework/QtBridge.h"

namespace fw {

namespace {

// ReadOnly is a plain field: the widget picks it up whenever it is about to be used.
class TextEdit : public QPlainTextEdit {
 public:
  TextEdit(TextArea& owner, QWidget* parent) : QPlainTextEdit(parent), owner_(owner) {}

 protected:
  // Runs before the base class handles the event, so a key pressed just after ReadOnly changed
  // already meets the new state.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::FocusIn:
      case QEvent::KeyPress:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::Show:
        if (isReadOnly() != owner_.ReadOnly) setReadOnly(owner_.ReadOnly);
        break;
      default: break;
    }
    return QPlainTextEdit::event(e);
  }

 private:
  TextArea& owner_;
};

}  // namespace

TextArea::TextArea(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* edit = internal::MakeControlWidget<TextEdit>(parent, *this)) {
    // With edit as the context object the connection ends with the widget. Each change reads the
    // whole document again.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [this, edit] { text_ = internal::FromQ(edit->toPlainText()); });
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetImpl(std::make_unique<Impl>(edit));
  }
}

void TextArea::SetText(const std::string& t) {
  text_ = t;
  if (impl() && impl()->widget) {
    auto* edit = static_cast<QPlainTextEdit*>(impl()->widget.data());
    edit->setReadOnly(ReadOnly);
    // Without this, textChanged would overwrite text_ with the editor's version, in which line
    // ends such as "\r\n" come back as "\n".
    QSignalBlocker block(edit);
    edit->setPlainText(internal::ToQ(t));
    edit->moveCursor(QTextCursor::End);
  }
}

void TextArea::AppendText(const std::string& t) {
  if (t.empty()) return;
  text_ += t;
  if (impl() && impl()->widget) {
    auto* edit = static_cast<QPlainTextEdit*>(impl()->widget.data());
    edit->setReadOnly(ReadOnly);
    QSignalBlocker block(edit);
    // Inserted at the end, not appendPlainText: that would start a new paragraph.
    QTextCursor c(edit->document());
    // A separate cursor leaves the user's selection out of the insertion; the visible cursor would
    // replace the selected text.
    c.movePosition(QTextCursor::End);
    c.insertText(internal::ToQ(t));
    edit->moveCursor(QTextCursor::End);
    edit->ensureCursorVisible();
  }
}

void TextArea::SetTextFont(const std::string& family) {
  // Without a widget the family is not remembered for later.
  if (impl() && impl()->widget) internal::SetFontFamily(*impl()->widget.data(), internal::ToQ(family));
}

void TextArea::SetTextSize(int pixels) {
  if (!impl() || !impl()->widget || pixels <= 0) return;
  QWidget* edit = impl()->widget.data();
  // Starting from the present font keeps the family that SetTextFont chose.
  QFont f = edit->font();
  f.setPixelSize(pixels);
  edit->setFont(f);
}

}  // namespace fw
