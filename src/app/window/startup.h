#pragma once
// What the window does in its first seconds: the window state it starts in, whether
// recording starts by itself, and the bounds "Restore startup size" goes back to.

#include <QRect>
#include <QStringList>

namespace quellar::app {

enum class StartState { Normal, Minimised, Maximised };

struct StartupPlan {
  StartState State = StartState::Normal;
  bool StartRecording = false;  // about 3 s after start-up
};

// The start-up options, named after the controls that edit them.
struct StartupOptions {
  bool StartminimisedBox = false;
  bool StartMaximisedBox = false;
  bool AutostartBox = false;
};

// Command-line words are compared without regard to case. Without words the options
// decide; with any word they are not consulted: the first "minimised"/"minimized" or
// "maximised"/"maximized" sets the state and "startrecording" starts recording.
StartupPlan PlanStartup(const QStringList &words, const StartupOptions &options);

// The window's bounds at start and after "Restore startup size": 862 x 628 at (373, 203)
// unless the settings give a position; a stored width or height counts only above 100.
inline constexpr QRect kStartupBounds{373, 203, 862, 628};
QRect RestoreBounds(int left, int top, int width, int height);

}  // namespace quellar::app
