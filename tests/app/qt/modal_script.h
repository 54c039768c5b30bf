// Drives modal dialogs from inside their own event loops: each step runs
// once the active modal window has the step's caption, in order. The steps
// run from the event loop, so a step may open further modal windows.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"

class QDialog;

class CModalScript {
 public:
  using Step = std::function<void(QDialog& window)>;

  // The next step: runs when the active modal window is captioned `caption`,
  // has been exposed and has the keyboard focus.
  CModalScript& When(const QString& caption, Step step);

  // Runs dlg.DoModal() while the steps run and returns its result. A step
  // that does not come due within a few seconds, or steps left over when
  // DoModal() returns, fail the test; stuck windows are then ended with -1
  // so the test cannot hang.
  int Run(CDialogBase& dlg);

 private:
  struct State;  // the steps and how far they have come

  std::vector<std::pair<QString, Step>> m_steps;
};

// Runs `dlg` modally with one step on its window, captioned `caption`.
int RunModal(CDialogBase& dlg, const QString& caption, CModalScript::Step step);
