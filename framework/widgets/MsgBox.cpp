#include "framework/widgets/MsgBox.h"
#include "framework/widgets/TestHooks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

QMessageBox::Icon ToQIcon(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Note: return QMessageBox::Information;
    case DialogIcon::Caution: return QMessageBox::Warning;
    case DialogIcon::Stop: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

std::function<void(const testing::RealBox&)>& Inspector() {
  static auto* inspect = new std::function<void(const testing::RealBox&)>;
  return *inspect;
}

// The window manager writes the title in the box's frame beside its icon and
// buttons; a box narrower than that shows it cut ("Ke... to").
constexpr int kFrameButtonsRoom = 140;

int TitleRoom(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kFrameButtonsRoom;
}

// The real dialog; runs a nested event loop (on a thread's stack when shown from one).
int ShowBox(const std::string& message, const std::string& explanation,
            const std::vector<std::string>& buttons, QMessageBox::Icon icon, int defaultButton = 0) {
  if (!QApplication::instance()) return buttons.empty() ? -1 : 0;
  // The program is ending: no box waits for an answer, it counts as dismissed.
  if (Runtime::Ending()) return buttons.empty() ? 0 : -1;
  internal::ActivationReturn back;
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(icon);
  box.setText(internal::ToQ(message));
  if (!explanation.empty()) box.setInformativeText(internal::ToQ(explanation));
  std::vector<QAbstractButton*> made;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Roles only order the buttons; the default is the one asked for.
    QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                   : (i == buttons.size() - 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole);
    QPushButton* b = box.addButton(internal::ToQ(buttons[i]), role);
    made.push_back(b);
    if (static_cast<int>(i) == defaultButton) box.setDefaultButton(b);
  }
  if (made.empty()) box.addButton(QMessageBox::Ok);
  // Untitled, the box takes the program's name as its title: it is made wide
  // enough to show all of it.
  const QString title = box.windowTitle().isEmpty() ? QCoreApplication::applicationName() : box.windowTitle();
  box.setWindowTitle(title);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleRoom(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
  if (auto inspect = std::exchange(Inspector(), nullptr)) {
    box.show();
    QCoreApplication::processEvents();
    inspect({internal::FromQ(title), internal::FromQ(box.text()), box.width(), TitleRoom(title)});
    box.close();
    return made.empty() ? 0 : -1;
  }
  internal::AddQuitShortcut(&box);
  {
    internal::QuitEndsLoop ends([&box] { box.done(0); });
    box.exec();
  }
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] == clicked) return static_cast<int>(i);
  return made.empty() ? 0 : -1;
}

}  // namespace

void MsgBox(const std::string& text) {
  // A message box has a single button: it takes no answer from the queue.
  if (internal::ScriptedNotice({"msgbox", text, {"OK"}, ""})) return;
  ShowBox(text, "", {}, QMessageBox::NoIcon);
}

int MessageDialog(const std::string& message, const std::string& explanation,
                  const std::vector<std::string>& buttons, DialogIcon icon, int defaultButton) {
  if (defaultButton < 0 || defaultButton >= static_cast<int>(buttons.size())) defaultButton = 0;
  testing::ShownDialog d{"dialog", message, buttons, explanation};
  int answer = defaultButton;
  if (internal::ScriptedButton(d, defaultButton, answer)) return answer;
  return ShowBox(message, explanation, buttons, ToQIcon(icon), defaultButton);
}

bool AskYesNo(const std::string& message, const std::string& explanation) {
  return MessageDialog(message, explanation, {"Yes", "No"}, DialogIcon::Caution) == 0;
}

namespace testing {
void InspectNextRealBox(std::function<void(const RealBox&)> inspect) { Inspector() = std::move(inspect); }
}  // namespace testing

}  // namespace fw
