/*
 * Carries the custom commands through a sample: occasions are raised by setting flags in the
 * shared TelnetState, Load copies the page's commands and boxes into that session before it runs,
 * and AfterSession lowers every flag once the session is done. Output the commands printed is
 * gathered from the session's CustomOutput and goes either to the event log or to this page's
 * accumulating output view.
 */
#include "recording/customcommands.h"

#include <QStringList>

#include "common/displayvalues.h"
#include "common/eventlog.h"

namespace quellar {

namespace {
const QString kOutputView = QStringLiteral("CommandOutput");
}  // namespace

OccasionBoxes OccasionBoxesFromText(const QString &text) {
  OccasionBoxes boxes{};
  // Character k sets box k only when it is '1': "101" sets boxes 0 and 2; characters past
  // kOccasionCount are ignored.
  for (int k = 0; k < kOccasionCount && k < text.size(); ++k) boxes[size_t(k)] = text[k] == u'1';
  return boxes;
}

CustomCommands::CustomCommands(TelnetState &session, DisplayValues &display, EventLog &log)
    : session_(session), display_(display), log_(log) {
  // The output view starts empty.
  display_.Set(kOutputView, QString());
}

bool CustomCommands::AnyBox(CustomOccasion occasion) const {
  for (int j = 0; j < kCustomCommandCount; ++j)
    if (Options.Page.Include[size_t(j)][occasion]) return true;
  return false;
}

void CustomCommands::Load() { session_.LoadCustomCommands(Options.Page, sendNowPending_); }

void CustomCommands::PrepareClosingRun() {
  Load();
  session_.CustomTrigger[ocBeforeClosing] = true;
  session_.ClosingRun = true;
}

void CustomCommands::NewRecording(DateTime now) {
  lastPeriodicRun_ = now;
  Load();
  session_.CustomTrigger[ocStartOfRecording] = true;
}

void CustomCommands::BeforeTickSample(DateTime now) {
  // The period in minutes: 1 h 30 min gives 90.
  const int interval = Options.CommandHours * 60 + Options.CommandMinutes;
  if (AnyBox(ocEvery) && MinutesBetween(now, lastPeriodicRun_) >= interval) {
    Load();
    session_.CustomTrigger[ocEvery] = true;
    lastPeriodicRun_ = now;
  }
  // Raised at every timed sample while any command on the page has this box set.
  if (AnyBox(ocSendNow)) {
    Load();
    session_.CustomTrigger[ocSendNow] = true;
  }
}

void CustomCommands::AfterSession(bool outputPresent, DateTime sampleTime) {
  if (outputPresent) ShowOutput(sampleTime);
  session_.CustomTrigger = {};
  session_.CustomOutputPresent = false;
  session_.ClosingRun = false;
  sendNowPending_ = false;
  // Only the session's copy is cleared; the next Load copies the page's boxes again.
  for (OccasionBoxes &boxes : session_.CustomSchedule) boxes[ocSendNow] = false;
}

void CustomCommands::ShowOutput(DateTime sampleTime) {
  QStringList lines{FormatDateTime(sampleTime)};
  for (QString &out : session_.CustomOutput) {
    if (!out.isEmpty()) {
      // The modem's lines end in CR LF; the views take plain lines.
      out.remove(u'\r');
      while (out.endsWith(u'\n')) out.chop(1);
      // Each block starts with the sample time, then the commands' lines.
      lines << out.split(u'\n');
    }
    // Cleared even when empty, so no output is shown twice.
    out.clear();
  }
  if (Options.EventLogButton) {
    // A blank line separates this block from earlier log text.
    if (!log_.Lines().isEmpty()) log_.AppendRaw(QString());
    for (const QString &line : lines) log_.AppendRaw(line);
    return;
  }
  // output_ keeps growing, one block per sample with a blank line between, until ClearOutput.
  if (!output_.isEmpty()) output_ += QStringLiteral("\n\n");
  output_ += lines.join(u'\n');
  display_.Set(kOutputView, output_);
}

void CustomCommands::SendNow() {
  sendNowPending_ = true;
}

void CustomCommands::ClearOutput() {
  output_.clear();
  display_.Set(kOutputView, output_);
}

}  // namespace quellar
