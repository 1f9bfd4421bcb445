#pragma once
// The event log: the one running, human-readable record of what happened. Every part of the
// engine reports notable outcomes through LogEvent or LogMessage on the main thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/clock.h"
#include "services/eventcode.h"

namespace quellar {

class EventLog : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 500;

  explicit EventLog(const Clock &clock = Clock::System(), QObject *parent = nullptr);

  // Appends "<dd mmm yyyy hh:mm:ss>\t<text of code>". Never fails towards the caller.
  void LogEvent(EventCode code);
  // Sets EventMessage to text, then logs code 54.
  void LogMessage(const QString &text);
  // Appends a line without a time stamp (diagnostic dumps); counts towards the bound.
  void AppendRaw(const QString &line);

  const QStringList &Lines() const { return lines_; }
  QString Text() const { return lines_.join(u'\n'); }

  // The fixed text of a code (with its slot where it has one).
  QString TextFor(EventCode code) const;

  // Text slots, set by the raising part immediately before it raises the event.
  QString EventMessage;
  QString SnapshotName;   // event 29
  QString PublicAddress;  // event 35
  QString FolderName;     // events 43, 44
  QString XmlFileName;    // events 37, 39

 signals:
  void LineAppended(const QString &line);
  void Cleared();

 protected:
  void Append(const QString &line);

  const Clock &clock_;
  QStringList lines_;
};

}  // namespace quellar
