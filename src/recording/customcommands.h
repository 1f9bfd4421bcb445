#pragma once
// The custom commands of the "Custom Commands" page on their way through a sample: the page's
// commands and occasion boxes are copied into the telnet session, the occasions of a sample
// are raised (the start of a new recording, the "Every" period, a "Send now" request), and
// what the commands printed is shown afterwards, on the page or in the event log.
//
// Main thread only. The session itself sends the commands (see modem/telnetsession.h).

#include <QString>

#include "common/datetime.h"
#include "modem/telnetsession.h"

namespace quellar {

class DisplayValues;
class EventLog;

// The options, named after the controls that edit them.
struct CustomCommandOptions {
  CustomCommandPage Page;       // CommandEdit1..4 and their occasion boxes (CommandInclude1..4)
  bool EventLogButton = false;  // outputs go to the event log ("In Event Log"), else "Display here"
  int CommandHours = 0;         // the "Every" period
  int CommandMinutes = 0;
};

// One command's occasion boxes as [custom] "Include<j>" keeps them: six characters, "1" for a
// set box, in the order of CustomOccasion. Missing or other characters are clear boxes.
OccasionBoxes OccasionBoxesFromText(const QString &text);

class CustomCommands {
 public:
  CustomCommands(TelnetState &session, DisplayValues &display, EventLog &log);

  CustomCommandOptions Options;

  // A new recording starts at `now`: the periodic run counts from now and the commands marked
  // "At start of recording session" go out with the first sample.
  void NewRecording(DateTime now);
  // Before a timed sample: raises "Every" when its period has passed since the last periodic
  // run, and "Send now" when a command has that box set.
  void BeforeTickSample(DateTime now);
  // Before each session: the page's commands and boxes into the session.
  void Load();
  // The commands marked "Before closing down" go out in one last session at program exit.
  bool WantsClosingRun() const { return AnyBox(ocBeforeClosing); }
  void PrepareClosingRun();
  // After each session: shows what the commands printed (when they printed anything) and
  // lowers every occasion and the "Send now" request.
  void AfterSession(bool outputPresent, DateTime sampleTime);

  // The "Send now" button: the commands with that box go out with the next sample.
  void SendNow();
  bool SendNowPending() const { return sendNowPending_; }
  // "Clear text" of the output view.
  void ClearOutput();

 private:
  bool AnyBox(CustomOccasion occasion) const;
  void ShowOutput(DateTime sampleTime);

  TelnetState &session_;
  DisplayValues &display_;
  EventLog &log_;
  DateTime lastPeriodicRun_ = 0;
  bool sendNowPending_ = false;
  QString output_;  // the text of the page's output view
};

}  // namespace quellar
