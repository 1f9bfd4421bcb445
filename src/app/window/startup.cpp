/*
 * Turns the command-line words and the start-up options into a start-up plan. It also gives the
 * window bounds, where a stored width or height that is too small falls back to the start-up size.
 */
#include "app/window/startup.h"

namespace quellar::app {

StartupPlan PlanStartup(const QStringList &words, const StartupOptions &options) {
  StartupPlan plan;
  if (words.isEmpty()) {
    if (options.StartminimisedBox)
      plan.State = StartState::Minimised;
    else if (options.StartMaximisedBox)
      plan.State = StartState::Maximised;
    plan.StartRecording = options.AutostartBox;
    return plan;
  }
  // Only the first state word counts. "maximised minimised" starts maximised, and "startrecording"
  // still counts wherever it stands.
  bool stateChosen = false;
  for (const QString &word : words) {
    const QString w = word.toLower();
    if (!stateChosen && (w == u"minimised" || w == u"minimized")) {
      plan.State = StartState::Minimised;
      stateChosen = true;
    } else if (!stateChosen && (w == u"maximised" || w == u"maximized")) {
      plan.State = StartState::Maximised;
      stateChosen = true;
    } else if (w == u"startrecording") {
      plan.StartRecording = true;
    }
  }
  return plan;
}

// The position is used as given. A stored width of 80 becomes 862, while one of 101 is kept.
QRect RestoreBounds(int left, int top, int width, int height) {
  return QRect(left, top, width > 100 ? width : kStartupBounds.width(),
               height > 100 ? height : kStartupBounds.height());
}

}  // namespace quellar::app
