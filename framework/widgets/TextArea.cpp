#include "framework/widgets/TextArea.h"
#include "framework/widgets/TestHooks.h"

#include <QEvent>
#include <QPen>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

#include "framework/paint/Fonts.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

// Text the program puts in is no step the user can undo (undoing would take
// out the ReadMe or the log); what the user types stays undoable after it.
class NotUndoable {
 public:
  explicit NotUndoable(QTextDocument* doc) : doc_(doc), was_(doc->isUndoRedoEnabled()) { doc_->setUndoRedoEnabled(false); }
  ~NotUndoable() { doc_->setUndoRedoEnabled(was_); }
  NotUndoable(const NotUndoable&) = delete;
  NotUndoable& operator=(const NotUndoable&) = delete;

 private:
  QTextDocument* doc_;
  bool was_;
};

// ReadOnly is a plain field: the widget picks it up whenever it is about to be used.
class TextEdit : public QTextEdit {
 public:
  TextEdit(TextArea& owner, QWidget* parent) : QTextEdit(parent), owner_(owner) {}

 protected:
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
    return QTextEdit::event(e);
  }

 private:
  TextArea& owner_;
};

// What a run keeps of its style beside Qt's own format, so that it reads back
// as it was set: the font as named (not the stand-in shown), the colour (an
// outlined run is drawn hollow), the flags Qt has no drawing for.
enum : int {
  kFontName = QTextFormat::UserProperty + 1,
  kColor,
  kOutline,
  kShadow,
  kSpacing,  // 1 extend, -1 condense
  kSize,
};
const int kAlignCode = QTextFormat::UserProperty + 1;  // on the paragraph

Qt::Alignment QtAlignment(int code) {
  switch (code) {
    case 1: return Qt::AlignLeft | Qt::AlignAbsolute;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignRight | Qt::AlignAbsolute;
    default: return Qt::AlignLeft;
  }
}

QString ShownFamily(const std::string& name) {
  std::string f = FontFamilyFor(name);
  if (f == "System") f = SystemFontFamily();
  return internal::ToQ(f);
}

// Sizes are drawn as the program's other text is, a point to a pixel, so a
// document looks as it did on the system it was written on.
QTextCharFormat MakeFormat(const TextArea::Style& s, double pointsPerPixel) {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{ShownFamily(s.font)});
  f.setFontPointSize(s.size * pointsPerPixel);
  f.setProperty(kSize, s.size);
  f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.italic);
  f.setFontUnderline(s.underline);
  const QColor colour(Red(s.color), Green(s.color), Blue(s.color));
  if (s.outline) {
    f.setTextOutline(QPen(colour, 0.8));
    f.setForeground(QBrush(Qt::transparent));
  } else {
    f.setForeground(QBrush(colour));
  }
  if (s.extend || s.condense) {
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(s.extend ? 1.0 : -1.0);
  }
  f.setProperty(kFontName, internal::ToQ(s.font));
  f.setProperty(kColor, static_cast<uint>(s.color));
  f.setProperty(kOutline, s.outline);
  f.setProperty(kShadow, s.shadow);
  f.setProperty(kSpacing, s.extend ? 1 : s.condense ? -1 : 0);
  return f;
}

// The style a run's format was made from; text typed or set plainly has none
// of our properties and reads as the field's default style.
TextArea::Style StyleOf(const QTextCharFormat& f, const QTextBlockFormat& b) {
  TextArea::Style s;
  if (f.hasProperty(kFontName)) s.font = internal::FromQ(f.stringProperty(kFontName));
  if (f.hasProperty(kSize)) s.size = f.doubleProperty(kSize);
  if (f.hasProperty(kColor)) s.color = static_cast<Color>(f.property(kColor).toUInt());
  s.bold = f.fontWeight() >= QFont::Bold;
  s.italic = f.fontItalic();
  s.underline = f.fontUnderline();
  s.outline = f.boolProperty(kOutline);
  s.shadow = f.boolProperty(kShadow);
  const int spacing = f.intProperty(kSpacing);
  s.extend = spacing > 0;
  s.condense = spacing < 0;
  s.alignment = b.hasProperty(kAlignCode) ? b.intProperty(kAlignCode) : 0;
  return s;
}

std::string PlainOf(QString s) {
  s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  s.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return internal::FromQ(s);
}

}  // namespace

// The native side: the widget and the insertion point, a cursor of the
// document kept apart from the widget's so that inserting does not scroll or
// lay out the view after every run.
struct TextArea::Native {
  QPointer<QTextEdit> edit;
  QTextCursor cursor;
  // The formats of the styles inserted lately: a document has few, and
  // making one is dear.
  std::vector<std::pair<Style, QTextCharFormat>> formats;
  int formatsDpi = 0;
  // The document being built between BeginInsertions and EndInsertions, the
  // screen's resolution then (asking for it is dear), and the alignment of
  // the paragraph the cursor is in, -1 when not known.
  QPointer<QTextDocument> building;
  int buildingDpi = 0;
  int buildingAlignment = -1;
  QTextDocument* Document() const { return building ? building.data() : edit->document(); }
  const QTextCharFormat& Format(const Style& s) {
    const int dpi = building ? buildingDpi : edit->logicalDpiY();
    if (dpi != formatsDpi) {
      formats.clear();
      formatsDpi = dpi;
    }
    // The styles used last are looked at first.
    for (size_t i = 0; i < formats.size(); ++i)
      if (formats[i].first == s) {
        if (i > 0) std::swap(formats[i], formats[i - 1]);
        return formats[i > 0 ? i - 1 : 0].second;
      }
    if (formats.size() >= 64) formats.pop_back();
    formats.emplace(formats.begin(), s, MakeFormat(s, dpi > 0 ? 72.0 / dpi : 1.0));
    return formats.front().second;
  }
};

TextArea::TextArea(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* edit = internal::MakeControlWidget<TextEdit>(parent, *this)) {
    native_ = std::make_unique<Native>();
    native_->edit = edit;
    native_->cursor = QTextCursor(edit->document());
    QObject::connect(edit, &QTextEdit::textChanged, edit, [this] { textStale_ = true; });
    edit->setAcceptRichText(false);
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetImpl(std::make_unique<Impl>(edit));
  }
}

TextArea::~TextArea() = default;

bool TextArea::Alive() const { return native_ && native_->edit; }

std::string TextArea::Text() const {
  if (textStale_ && Alive()) {
    text_ = PlainOf(native_->Document()->toRawText());
    textStale_ = false;
  }
  return text_;
}

void TextArea::SetText(const std::string& t) {
  DropInsertions();
  text_ = t;
  textStale_ = false;
  if (Alive()) {
    QTextEdit* edit = native_->edit;
    edit->setReadOnly(ReadOnly);
    {
      QSignalBlocker block(edit);
      NotUndoable byProgram(edit->document());
      edit->setPlainText(internal::ToQ(t));
      // The document keeps the last run's format for new text otherwise.
      QTextCursor all(edit->document());
      all.select(QTextCursor::Document);
      all.setCharFormat(QTextCharFormat());
      all.setBlockFormat(QTextBlockFormat());
    }
    native_->cursor = QTextCursor(edit->document());
    native_->cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(native_->cursor);
    // What the document holds now: line ends as paragraphs.
    textStale_ = true;
  }
}

void TextArea::AppendText(const std::string& t) {
  if (t.empty()) return;
  EndInsertions();
  if (!Alive()) {
    text_ += t;
    return;
  }
  QTextEdit* edit = native_->edit;
  edit->setReadOnly(ReadOnly);
  {
    QSignalBlocker block(edit);
    NotUndoable byProgram(edit->document());
    // Inserted at the end, not append(): that would start a new paragraph.
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    c.insertText(internal::ToQ(t));
  }
  textStale_ = true;
  edit->moveCursor(QTextCursor::End);
  native_->cursor.setPosition(edit->textCursor().position());
  edit->ensureCursorVisible();
}

void TextArea::SetTextFont(const std::string& family) {
  if (impl() && impl()->widget) internal::SetFontFamily(*impl()->widget.data(), internal::ToQ(family));
}

void TextArea::SetTextSize(int pixels) {
  if (!impl() || !impl()->widget || pixels <= 0) return;
  QWidget* edit = impl()->widget.data();
  QFont f = edit->font();
  f.setPixelSize(pixels);
  edit->setFont(f);
}

void TextArea::SetSelTextSize(double points) {
  if (points > 0 && std::isfinite(points)) style_.size = points;
}

void TextArea::SetSelExtend(bool b) {
  style_.extend = b;
  if (b) style_.condense = false;
}

void TextArea::SetSelCondense(bool b) {
  style_.condense = b;
  if (b) style_.extend = false;
}

void TextArea::SetSelAlignment(int code) { style_.alignment = code >= 0 && code <= 3 ? code : 0; }

void TextArea::InsertText(const std::string& t) {
  if (t.empty()) return;
  if (!Alive()) {
    text_ = Text() + t;
    return;
  }
  Native& n = *native_;
  NotUndoable byProgram(n.edit->document());
  const QTextCharFormat& format = n.Format(style_);
  // While building, text goes in one piece after another, and a paragraph
  // begun takes the one before's alignment: the cursor's is known.
  int alignment = n.building ? n.buildingAlignment : -1;
  if (alignment < 0) {
    const QTextBlockFormat block = n.cursor.blockFormat();
    if (block.hasProperty(kAlignCode)) alignment = block.intProperty(kAlignCode);
  }
  if (alignment != style_.alignment) {
    QTextBlockFormat b;
    b.setAlignment(QtAlignment(style_.alignment));
    b.setProperty(kAlignCode, style_.alignment);
    n.cursor.mergeBlockFormat(b);
  }
  n.buildingAlignment = style_.alignment;
  n.cursor.insertText(internal::ToQ(t), format);
  textStale_ = true;
}

void TextArea::BeginInsertions() {
  if (!Alive() || native_->building) return;
  Native& n = *native_;
  QTextDocument* shown = n.edit->document();
  // The copy keeps the field's text, formats and document settings; no view
  // lays it out, nothing is kept to undo, and as one edit the cursor does
  // not measure where it stands after each insertion.
  n.building = shown->clone(n.edit);
  n.building->setUndoRedoEnabled(false);
  // No page size yet: the view gives it its own when it takes it, and only
  // then does the layout begin (a size now would begin it twice).
  n.building->setPageSize(QSizeF(0, 0));
  n.buildingDpi = n.edit->logicalDpiY();
  n.buildingAlignment = -1;
  const int position = n.cursor.position();
  n.cursor = QTextCursor(n.building);
  n.cursor.setPosition(position);
  n.cursor.beginEditBlock();
}

void TextArea::EndInsertions() {
  if (!Alive() || !native_->building) return;
  Native& n = *native_;
  n.cursor.endEditBlock();
  QTextDocument* built = n.building;
  n.building = nullptr;
  built->setUndoRedoEnabled(true);
  // The view deletes a document of its own making; one built here before is ours.
  QTextDocument* shown = n.edit->document();
  const bool ours = shown && shown->parent() == n.edit.data();
  n.edit->setDocument(built);
  if (ours) delete shown;
  // The insertion point stays where the building left it, and the view's
  // own cursor at the top: placing either anew now would lay the whole text
  // out at once rather than as the view needs it.
  textStale_ = true;
}

void TextArea::DropInsertions() {
  if (!Alive() || !native_->building) return;
  Native& n = *native_;
  delete n.building.data();
  n.cursor = QTextCursor(n.edit->document());
}

int TextArea::SelStart() const {
  if (!Alive()) return static_cast<int>(Text().size());
  return native_->cursor.position();
}

void TextArea::SetSelStart(int position) {
  if (!Alive()) return;
  Native& n = *native_;
  const int last = n.Document()->characterCount() - 1;
  n.cursor.setPosition(position < 0 ? 0 : position > last ? last : position);
  n.buildingAlignment = -1;
  if (!n.building) n.edit->setTextCursor(n.cursor);
  // A paragraph end belongs to the paragraph it ends: just after it, the
  // style is that of the end of that paragraph, not of the next one's text.
  QTextCursor before = n.cursor;
  if (before.position() > 0 && before.atBlockStart()) before.movePosition(QTextCursor::PreviousCharacter);
  style_ = StyleOf(before.charFormat(), before.blockFormat());
}

int TextArea::TextLength() const {
  if (!Alive()) return static_cast<int>(Text().size());
  return native_->Document()->characterCount() - 1;
}

int TextArea::ScrollPosition() const {
  if (!Alive()) return 0;
  return native_->edit->verticalScrollBar()->value();
}

void TextArea::SetScrollPosition(int pixels) {
  if (!Alive()) return;
  native_->edit->verticalScrollBar()->setValue(pixels);
}

std::string UpperCase(const std::string& utf8) { return internal::FromQ(internal::ToQ(utf8).toUpper()); }

namespace testing {

std::vector<StyledRun> StyledRuns(const TextArea& t) {
  std::vector<StyledRun> runs;
  if (!t.native_ || !t.native_->edit) return runs;
  auto add = [&runs](const QString& text, const TextArea::Style& style, const QString& family) {
    if (!runs.empty() && runs.back().style == style) {
      runs.back().text += PlainOf(text);
      return;
    }
    runs.push_back({PlainOf(text), style, internal::FromQ(family)});
  };
  const QTextDocument* doc = t.native_->edit->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      const QStringList fams = f.fontFamilies().toStringList();
      add(frag.text(), StyleOf(f, b.blockFormat()), fams.isEmpty() ? QString() : fams.front());
      any = true;
    }
    if (b.next().isValid()) {
      if (any) runs.back().text += "\n";
      else add(QStringLiteral("\n"), StyleOf(b.charFormat(), b.blockFormat()), QString());
    }
  }
  return runs;
}

int BuildDetachedDocument(const TextArea& like, const std::vector<StyledRun>& runs) {
  const int dpi = like.Alive() ? like.native_->edit->logicalDpiY() : 0;
  const double pointsPerPixel = dpi > 0 ? 72.0 / dpi : 1.0;
  QTextDocument doc;
  doc.setUndoRedoEnabled(false);
  QTextCursor cursor(&doc);
  // One edit: the cursor does not measure where it stands after each insertion.
  cursor.beginEditBlock();
  // A document has few styles: each format is made once.
  std::vector<std::pair<TextArea::Style, QTextCharFormat>> formats;
  int alignment = -1;
  for (const StyledRun& r : runs) {
    if (r.text.empty()) continue;
    auto f = formats.begin();
    while (f != formats.end() && !(f->first == r.style)) ++f;
    if (f == formats.end()) f = formats.insert(f, {r.style, MakeFormat(r.style, pointsPerPixel)});
    // A new paragraph takes the one before's format: only a change is set.
    if (r.style.alignment != alignment) {
      QTextBlockFormat b;
      b.setAlignment(QtAlignment(r.style.alignment));
      b.setProperty(kAlignCode, r.style.alignment);
      cursor.mergeBlockFormat(b);
      alignment = r.style.alignment;
    }
    cursor.insertText(internal::ToQ(r.text), f->second);
  }
  cursor.endEditBlock();
  return doc.characterCount() - 1;
}

}  // namespace testing

}  // namespace fw
