#include "traffic/trafficcounters.h"

namespace quellar {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number starting at the first digit at or after `from`: its digits up to the first
// character that is not one. nullopt when no digit follows. `end` gets the position after it.
std::optional<int64_t> NumberFrom(QStringView line, qsizetype from, qsizetype *end = nullptr) {
  qsizetype i = from;
  while (i < line.size() && !IsDigit(line[i])) ++i;
  if (i >= line.size()) return std::nullopt;
  int64_t v = 0;
  int digits = 0;
  for (; i < line.size() && IsDigit(line[i]); ++i)
    if (++digits <= 18) v = v * 10 + (line[i].unicode() - u'0');  // beyond any real counter
  if (end) *end = i;
  return v;
}

// Where the interface's line is: the first line from line 1 on in which the name starts at
// one of the first five characters.
qsizetype FindInterfaceLine(const QStringList &lines, const QString &name) {
  for (qsizetype n = 1; n < lines.size(); ++n)
    for (qsizetype p = 0; p < 5 && p < lines[n].size(); ++p)
      if (QStringView(lines[n]).mid(p).startsWith(name)) return n;
  return -1;
}

std::optional<TrafficCounters> ReadIfconfig(const QStringList &lines, qsizetype from, bool reverse) {
  for (qsizetype n = from; n < lines.size(); ++n) {
    const QStringView line(lines[n]);
    const qsizetype rx = line.indexOf(u"RX bytes");
    if (rx < 0) continue;
    const qsizetype tx = line.indexOf(u"TX bytes", rx);
    const qsizetype rxColon = line.indexOf(u':', rx);
    const qsizetype txColon = tx < 0 ? -1 : line.indexOf(u':', tx);
    if (rxColon < 0 || txColon < 0) return std::nullopt;
    const auto received = NumberFrom(line.left(tx), rxColon);
    const auto sent = NumberFrom(line, txColon);
    if (!received || !sent) return std::nullopt;
    if (reverse) return TrafficCounters{*sent, *received};
    return TrafficCounters{*received, *sent};
  }
  return std::nullopt;
}

std::optional<TrafficCounters> ReadNetDev(QStringView line) {
  const qsizetype colon = line.indexOf(u':');
  if (colon < 0) return std::nullopt;
  qsizetype at = colon + 1;
  std::optional<int64_t> numbers[9];
  for (auto &number : numbers) {
    number = NumberFrom(line, at, &at);
    if (!number) return std::nullopt;
  }
  return TrafficCounters{*numbers[0], *numbers[8]};
}

// A figure of the interface list: digits with "," or "." as thousands separators, then a
// blank and a unit ("KB", "MB", "GB"; anything else is bytes).
std::optional<int64_t> ThomsonFigure(QStringView line, qsizetype &at) {
  while (at < line.size() && !IsDigit(line[at])) ++at;
  if (at >= line.size()) return std::nullopt;
  int64_t v = 0;
  int digits = 0;
  for (; at < line.size() && (IsDigit(line[at]) || line[at] == u',' || line[at] == u'.'); ++at)
    if (IsDigit(line[at]) && ++digits <= 15) v = v * 10 + (line[at].unicode() - u'0');
  const QStringView unit = line.mid(at + 1, 2);
  if (unit == u"KB") v *= 1000;
  else if (unit == u"MB") v *= 1000000;
  else if (unit == u"GB") v *= 1000000000;
  return v;
}

std::optional<TrafficCounters> ReadThomsonList(const QStringList &lines, const QString &name) {
  bool rxFirst = true;  // the modem's own layout, when no header line precedes
  for (qsizetype n = 1; n < lines.size(); ++n) {
    const QStringView line(lines[n]);
    if (line.contains(u"Interface")) {
      const qsizetype rx = line.indexOf(u"RX"), tx = line.indexOf(u"TX");
      if (rx >= 0 && tx >= 0) rxFirst = rx < tx;
      continue;
    }
    qsizetype match = -1;
    if (!name.isEmpty()) {
      match = line.indexOf(name);
    } else {
      match = line.indexOf(u"Internet");
      if (match < 0) match = line.indexOf(u"wan");
    }
    if (match < 0) continue;
    // The figures begin after the interface's name; its index in front of it is skipped
    // by starting at the fifth character at least. The first figure there is the MTU.
    qsizetype at = std::max<qsizetype>(4, match);
    while (at < line.size() && !IsDigit(line[at])) ++at;
    while (at < line.size() && (IsDigit(line[at]) || line[at] == u',' || line[at] == u'.')) ++at;
    const auto first = ThomsonFigure(line, at);
    const auto second = first ? ThomsonFigure(line, at) : std::nullopt;
    if (!second) return std::nullopt;
    return rxFirst ? TrafficCounters{*first, *second} : TrafficCounters{*second, *first};
  }
  return std::nullopt;
}

}  // namespace

std::optional<TrafficCounters> ReadTrafficCounters(const QStringList &lines, const TrafficSource &source) {
  if (source.Layout == TrafficLayout::ThomsonList) {
    if (lines.size() < 4) return std::nullopt;
    QString name = source.Interface;
    name.remove(u'*');
    return ReadThomsonList(lines, name);
  }
  if (lines.size() <= 6) return std::nullopt;
  QString name = source.Interface;
  name.remove(u'*');
  if (name.isEmpty()) return std::nullopt;
  const qsizetype at = FindInterfaceLine(lines, name);
  if (at < 0) return std::nullopt;
  if (source.Layout == TrafficLayout::Ifconfig) return ReadIfconfig(lines, at, source.Reverse);
  return ReadNetDev(lines[at]);
}

TrafficLayout LayoutOfCommand(const QString &command, bool thomson) {
  if (thomson) return TrafficLayout::ThomsonList;
  if (command == u"ifconfig" || command == u"/sbin/ifconfig") return TrafficLayout::Ifconfig;
  return TrafficLayout::NetDev;
}

TrafficLayout GuessTrafficLayout(const QStringList &lines) {
  for (const QString &l : lines)
    if (l.contains(u"RX bytes")) return TrafficLayout::Ifconfig;
  for (const QString &l : lines)
    if (l.contains(u"Interface") && l.contains(u"RX") && l.contains(u"TX")) return TrafficLayout::ThomsonList;
  return TrafficLayout::NetDev;
}

}  // namespace quellar
