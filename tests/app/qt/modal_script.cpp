#include "modal_script.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

constexpr int kTickMs = 2;
constexpr int kMaxTicks = 5000;  // per step: about ten seconds

}  // namespace

struct CModalScript::State {
  std::vector<std::pair<QString, Step>> steps;
  std::size_t next = 0;
  int idleTicks = 0;
  bool finished = false;  // DoModal() has returned, or the script gave up
};

CModalScript& CModalScript::When(const QString& caption, Step step) {
  m_steps.emplace_back(caption, std::move(step));
  return *this;
}

namespace {

// One look at the active modal window. Each tick is a new single-shot timer,
// scheduled before the step runs, so ticks go on inside any event loop the
// step enters.
template <typename State>
void Tick(std::weak_ptr<State> weak) {
  const std::shared_ptr<State> state = weak.lock();
  if (!state || state->finished || state->next == state->steps.size()) return;
  QTimer::singleShot(kTickMs, [weak] { Tick(weak); });

  auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  const QString caption = state->steps[state->next].first;
  if (window && window->windowTitle() == caption && window->isActiveWindow() &&
      window->windowHandle() && window->windowHandle()->isExposed()) {
    const auto step = state->steps[state->next].second;
    ++state->next;
    state->idleTicks = 0;
    step(*window);
  } else if (++state->idleTicks > kMaxTicks) {
    ADD_FAILURE() << "no modal window captioned \"" << caption.toStdString() << "\" came up";
    state->finished = true;
    while (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) stuck->done(-1);
  }
}

}  // namespace

int CModalScript::Run(CDialogBase& dlg) {
  auto state = std::make_shared<State>();
  state->steps = m_steps;
  QTimer::singleShot(0, [weak = std::weak_ptr<State>(state)] { Tick(weak); });

  const int code = dlg.DoModal();
  EXPECT_EQ(state->next, state->steps.size()) << "steps left when the dialog ended";
  state->finished = true;
  return code;
}

int RunModal(CDialogBase& dlg, const QString& caption, CModalScript::Step step) {
  return CModalScript().When(caption, std::move(step)).Run(dlg);
}
