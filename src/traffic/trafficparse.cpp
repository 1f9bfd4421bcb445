/*
 * Reads one interface's byte counters from a saved traffic output and prints them as a single JSON
 * line. The file's text is split into lines, its layout is guessed from that text, and
 * ReadTrafficCounters does the reading. Any usage, file or lookup failure goes through the same
 * path: a message in Errors and exit code 2.
 */
#include "traffic/trafficparse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "common/boundedfile.h"
#include "traffic/trafficcounters.h"

namespace quellar {

namespace {

// A JSON string literal (quotes and escapes included).
QByteArray JsonString(const QString &text) {
  // Wrapping the text in a one-element array lets QJson do the quoting and escaping, and stripping
  // the first and last byte drops the brackets: for ab, ["ab"] (6 bytes) becomes "ab".
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

}  // namespace

ParseCommandResult RunTrafficParse(const QStringList &args) {
  ParseCommandResult result;
  auto fail = [&result](const QString &message) {
    result.Errors += QStringLiteral("quellar parse: ") + message + u'\n';
    result.ExitCode = 2;
    return result;
  };
  if (args.size() != 3 || args[0] != QLatin1String("--traffic") || args[1].isEmpty())
    return fail(QStringLiteral("usage: quellar parse --traffic IFACE FILE"));
  const QString &iface = args[1], &path = args[2];
  // As for the statistics outputs: a FIFO, a device or a huge file is refused unread.
  const BoundedRead read = ReadRegularFile(path, kMaxModemOutputBytes);
  if (!read.Ok())
    return fail(path + u' ' + read.problem + QStringLiteral("; only regular files up to ") +
                DescribeBound(kMaxModemOutputBytes) + QStringLiteral(" are read"));
  // Latin-1 maps every byte to one character, so no input fails to convert; removing carriage
  // returns makes CRLF outputs split into the same lines as LF ones.
  QString text = QString::fromLatin1(read.data);
  text.remove(u'\r');
  const QStringList lines = text.split(u'\n');
  TrafficSource source;
  // A saved file carries no command, so the layout can only come from the text.
  source.Layout = GuessTrafficLayout(lines);
  source.Interface = iface;
  const auto counters = ReadTrafficCounters(lines, source);
  if (!counters)
    return fail(path + QStringLiteral(": no byte counters for the interface \"") + iface + QStringLiteral("\" in it"));
  result.Output = "{\"kind\": \"traffic\", \"interface\": " + JsonString(iface) +
                  ", \"rxBytes\": " + QByteArray::number(qlonglong(counters->Received)) +
                  ", \"txBytes\": " + QByteArray::number(qlonglong(counters->Sent)) + "}\n";
  return result;
}

}  // namespace quellar
