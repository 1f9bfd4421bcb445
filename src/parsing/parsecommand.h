#pragma once
// `quellar parse`: reads saved statistics outputs as the modem printed them and describes
// what the parser made of each as JSON. Several files are consecutive samples, so the
// counter increases between them show too.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quellar {

class Clock;

struct ParseCommandResult {
  int ExitCode = 0;   // 0, or 2 for a usage error or an unusable file
  QByteArray Output;  // one indented JSON object per usable file
  QString Errors;     // one line per problem
};

// The largest saved modem output the command reads.
inline constexpr qint64 kMaxModemOutputBytes = 1 << 20;

// args: the words after "parse": [--format broadcom|thomson|phx] FILE...
ParseCommandResult RunParseCommand(const QStringList &args, const Clock &clock);

}  // namespace quellar
