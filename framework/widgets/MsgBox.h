#pragma once
// Message boxes and questions. They go through a presenter that tests script
// (fw::testing::DialogScript), so no test ever blocks on a dialog.
#include <functional>
#include <string>
#include <vector>

namespace fw {

enum class DialogIcon { Note, Caution, Stop };

// A modal message box with an OK button.
void MsgBox(const std::string& text);

// A modal dialog with the given buttons, Return pressing defaultButton (the
// first unless told); returns the index of the button chosen, -1 when it was
// dismissed.
int MessageDialog(const std::string& message, const std::string& explanation,
                  const std::vector<std::string>& buttons, DialogIcon icon, int defaultButton = 0);

// Yes/No with a caution icon; true only for Yes.
bool AskYesNo(const std::string& message, const std::string& explanation = "");

}  // namespace fw
