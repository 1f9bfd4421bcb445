#include "records/graphdata.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "common/boundedfile.h"
#include "common/datetime.h"
#include "common/eventlog.h"

namespace quellar {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr qsizetype kChunk = 4 << 20;
const QDate kEpoch(1899, 12, 30);

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void Put2(char *p, int v) {
  p[0] = char('0' + v / 10);
  p[1] = char('0' + v % 10);
}

// Local days-since-1899 times as "yyyy-MM-dd hh:mm:ss.zzz"; the date part is made once a day.
class TimeFormatter {
 public:
  std::string_view operator()(DateTime t) {
    const int64_t ms = ToMs(t);
    const int64_t day = FloorDiv(ms, kMsPerDay);
    int64_t rest = ms - day * kMsPerDay;
    if (day != day_) {
      day_ = day;
      const QByteArray date = kEpoch.addDays(day).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
      std::memcpy(buf_, date.constData(), 10);
      buf_[10] = ' ';
    }
    const int msPart = int(rest % 1000);
    rest /= 1000;
    Put2(buf_ + 11, int(rest / 3600));
    buf_[13] = ':';
    Put2(buf_ + 14, int(rest / 60 % 60));
    buf_[16] = ':';
    Put2(buf_ + 17, int(rest % 60));
    buf_[19] = '.';
    buf_[20] = char('0' + msPart / 100);
    Put2(buf_ + 21, msPart % 100);
    return std::string_view(buf_, 23);
  }

 private:
  int64_t day_ = INT64_MIN;
  char buf_[24] = {};
};

// The reverse of TimeFormatter; the date is converted once a day.
class TimeParser {
 public:
  bool operator()(std::string_view text, DateTime &out) {
    if (text.size() != 23 || text[10] != ' ' || text[13] != ':' || text[16] != ':' || text[19] != '.') return false;
    const std::string_view date = text.substr(0, 10);
    if (date != std::string_view(lastDate_, 10)) {
      const QDate d = QDate::fromString(QLatin1String(date.data(), 10), QStringLiteral("yyyy-MM-dd"));
      if (!d.isValid()) return false;
      std::memcpy(lastDate_, date.data(), 10);
      day_ = kEpoch.daysTo(d);
    }
    int v[4] = {};
    const int at[4][2] = {{11, 2}, {14, 2}, {17, 2}, {20, 3}};
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < at[k][1]; ++i) {
        const char c = text[size_t(at[k][0] + i)];
        if (c < '0' || c > '9') return false;
        v[k] = v[k] * 10 + (c - '0');
      }
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
    out = FromMs(day_ * kMsPerDay + ((int64_t(v[0]) * 60 + v[1]) * 60 + v[2]) * 1000 + v[3]);
    return true;
  }
  bool operator()(QStringView text, DateTime &out) {
    if (text.size() != 23) return false;
    char latin[23];
    for (int i = 0; i < 23; ++i) {
      if (text[i].unicode() > 0x7f) return false;
      latin[i] = char(text[i].unicode());
    }
    return (*this)(std::string_view(latin, 23), out);
  }

 private:
  char lastDate_[10] = {};
  int64_t day_ = 0;
};

// A number as the writer formats it: an optional minus, digits and a point.
bool ParseFixed(std::string_view text, float &out) {
  if (text.empty() || text.find_first_not_of("-0123456789.") != std::string_view::npos) return false;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(float(v))) return false;
  out = float(v);
  return true;
}

// Reads a file laid out exactly as WriteGraphXML lays it out, line for line, in chunks. Such a
// file is well-formed XML by construction, so nothing is lost by not tokenising it, and it
// reads many times faster than through an XML reader. False as soon as any line differs
// (another layout, an edit, damage): the caller then reads the file as general XML.
class OwnLayoutReader {
 public:
  OwnLayoutReader(std::string_view name, ChartPoints &points) : name_(name), points_(points) {}

  bool Read(QFile &in, qint64 size) {
    std::string carry;
    // A small file takes a small block: a fresh block of megabytes costs more than its reading.
    std::vector<char> block(static_cast<size_t>(std::clamp<qint64>(size + 1, 4096, kChunk)));
    for (;;) {
      const qint64 got = in.read(block.data(), qint64(block.size()));
      if (got < 0) return false;
      if (got == 0) break;
      std::string_view data(block.data(), size_t(got));
      if (!carry.empty()) {
        const size_t nl = data.find('\n');
        if (nl == std::string_view::npos) {
          carry.append(data);
          if (carry.size() > 4096) return false;  // no line of ours is this long
          continue;
        }
        carry.append(data.substr(0, nl));
        if (!Line(carry)) return false;
        carry.clear();
        data.remove_prefix(nl + 1);
      }
      for (size_t nl; (nl = data.find('\n')) != std::string_view::npos; data.remove_prefix(nl + 1))
        if (!Line(data.substr(0, nl))) return false;
      if (data.size() > 4096) return false;  // the start of a line longer than any of ours
      carry.assign(data);
    }
    if (!carry.empty() && !Line(carry)) return false;  // a last line without its line feed
    return step_ == kDone;
  }

 private:
  static bool Strip(std::string_view &line, std::string_view head, std::string_view tail) {
    if (line.size() < head.size() + tail.size() || line.substr(0, head.size()) != head ||
        line.substr(line.size() - tail.size()) != tail)
      return false;
    line = line.substr(head.size(), line.size() - head.size() - tail.size());
    return true;
  }
  bool Root(std::string_view line, std::string_view open) const {
    return line.size() == name_.size() + open.size() + 1 && line.substr(0, open.size()) == open &&
           line.substr(open.size(), name_.size()) == name_ && line.back() == '>';
  }

  bool Line(std::string_view line) {
    switch (step_) {
      case kDeclaration:
        step_ = kRoot;
        return line == "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
      case kRoot:
        step_ = kSample;
        return Root(line, "<");
      case kSample: {
        if (Root(line, "</")) {
          step_ = kDone;
          return true;
        }
        uint64_t n = 0;
        if (!Strip(line, "  <Sample Number=\"", "\">")) return false;
        const auto r = std::from_chars(line.data(), line.data() + line.size(), n);
        step_ = kTime;
        p_ = TChartPoint();
        return r.ec == std::errc() && r.ptr == line.data() + line.size() && n == points_.size() &&
               n < kMaxGraphDataPoints;
      }
      case kTime:
        step_ = kDown;
        return Strip(line, "    <Time>", "</Time>") && parseTime_(line, p_.Time);
      case kDown:
        step_ = kUp;
        return Strip(line, "    <Downstream>", "</Downstream>") && ParseFixed(line, p_.Down);
      case kUp:
        step_ = kBlank;
        return Strip(line, "    <Upstream>", "</Upstream>") && ParseFixed(line, p_.Up);
      case kBlank:
        step_ = kEnd;
        if (!Strip(line, "    <DrawBlank>", "</DrawBlank>") || (line != "True" && line != "False")) return false;
        p_.DrawBlank = line == "True";
        return true;
      case kEnd:
        step_ = kSample;
        if (line != "  </Sample>") return false;
        points_.push_back(p_);
        return true;
      case kDone:
        return false;  // anything after the root element
    }
    return false;
  }

  enum Step { kDeclaration, kRoot, kSample, kTime, kDown, kUp, kBlank, kEnd, kDone };
  std::string_view name_;
  ChartPoints &points_;
  Step step_ = kDeclaration;
  TChartPoint p_;
  TimeParser parseTime_;
};

// ---- Files in other forms -------------------------------------------------------------
// Graph data files of another installation or an earlier version hold the time as the
// system locale wrote it (its short date and long time, with or without milliseconds, the
// time left out at midnight) or in C/English forms, and numbers with "." or ",".

enum class DateOrder { DayFirst, MonthFirst };

DateOrder Other(DateOrder o) { return o == DateOrder::DayFirst ? DateOrder::MonthFirst : DateOrder::DayFirst; }

// Month before day in the locale's short date ("M/d/yy") reads numeric dates month first.
DateOrder LocaleDateOrder(const QLocale &locale) {
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  const qsizetype m = format.indexOf(u'M'), d = format.indexOf(u'd');
  return m >= 0 && d >= 0 && m < d ? DateOrder::MonthFirst : DateOrder::DayFirst;
}

// "Mar" or "March" (any case) -> 3; 0 for anything else.
int EnglishMonth(QStringView name) {
  static const char *const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
  const QString lower = name.toString().toLower();
  for (int m = 0; m < 12; ++m) {
    const QLatin1String full(kMonths[m]);
    if (lower == full || lower == full.left(3)) return m + 1;
  }
  return 0;
}

int Year(int value, qsizetype digits) {
  // Two-digit years are this century's: no line was monitored in the last one's 1900s.
  return digits <= 2 ? 2000 + value : value;
}

// A date-time in one of the forms a user's file may hold; nullopt when it is none of them.
std::optional<DateTime> ParseUserTime(QStringView text, DateOrder order) {
  static const QRegularExpression kNumeric(QStringLiteral(
      R"(^(\d{1,4})([./-])(\d{1,2})\2(\d{1,4})\.?)"));
  static const QRegularExpression kNamed(QStringLiteral(
      R"(^(?:(\d{1,2})[ .-]+([A-Za-z]{3,9})\.?[ .-]+(\d{2,4})|([A-Za-z]{3,9})\.? +(\d{1,2}),? +(\d{2,4})))"));
  static const QRegularExpression kTime(QStringLiteral(
      R"(^(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)?(?: *([AaPp])\.?[Mm]\.?)?(?: +[A-Za-z][A-Za-z0-9+:-]*)?$)"));
  const QString t = text.trimmed().toString();
  int year = 0, month = 0, day = 0;
  qsizetype end = 0;
  if (const QRegularExpressionMatch m = kNumeric.match(t); m.hasMatch()) {
    const int a = m.capturedView(1).toInt(), b = m.capturedView(3).toInt(), c = m.capturedView(4).toInt();
    if (m.capturedLength(1) == 4) {
      year = a, month = b, day = c;  // ISO order whatever the locale
    } else if (m.capturedLength(4) == 2 || m.capturedLength(4) == 4) {
      year = Year(c, m.capturedLength(4));
      month = order == DateOrder::MonthFirst ? a : b;
      day = order == DateOrder::MonthFirst ? b : a;
    } else {
      return std::nullopt;
    }
    end = m.capturedEnd(0);
  } else if (const QRegularExpressionMatch n = kNamed.match(t); n.hasMatch()) {
    const bool dayFirst = n.capturedLength(1) > 0;
    day = (dayFirst ? n.capturedView(1) : n.capturedView(5)).toInt();
    month = EnglishMonth(dayFirst ? n.capturedView(2) : n.capturedView(4));
    const QStringView y = dayFirst ? n.capturedView(3) : n.capturedView(6);
    if (y.size() == 3) return std::nullopt;
    year = Year(y.toInt(), y.size());
    end = n.capturedEnd(0);
  } else {
    return std::nullopt;
  }
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  const QRegularExpressionMatch tm = kTime.match(t.mid(end));
  if (!tm.hasMatch()) return std::nullopt;
  int hour = tm.capturedView(1).toInt(), minute = tm.capturedView(2).toInt(), second = tm.capturedView(3).toInt();
  int ms = 0;
  if (tm.capturedLength(4) > 0) ms = tm.capturedView(4).toInt() * (tm.capturedLength(4) == 1 ? 100 : tm.capturedLength(4) == 2 ? 10 : 1);
  if (tm.capturedLength(5) > 0) {
    if (tm.capturedLength(1) == 0 || hour < 1 || hour > 12) return std::nullopt;
    const bool pm = tm.capturedView(5).compare(u"p", Qt::CaseInsensitive) == 0;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  const QTime time(hour, minute, second, ms);
  if (!time.isValid()) return std::nullopt;
  return ToDateTime(QDateTime(date, time));
}

// The locale's own forms, for the locales whose dates the patterns above do not cover.
std::optional<DateTime> ParseLocaleTime(const QString &text, const QLocale &locale) {
  QString longTime = locale.timeFormat(QLocale::LongFormat);
  longTime.remove(u't');
  const QString date = locale.dateFormat(QLocale::ShortFormat);
  for (const QString &format : {date + u' ' + longTime.trimmed(), date + u' ' + locale.timeFormat(QLocale::ShortFormat), date}) {
    QDateTime t = locale.toDateTime(text.trimmed(), format);
    if (!t.isValid()) continue;
    if (!format.contains(QLatin1String("yyyy")) && t.date().year() < 2000) t = t.addYears(100);
    return ToDateTime(t);
  }
  return std::nullopt;
}

// A number written with "." or "," as its decimal separator and no other separator.
bool ParseDecimal(QStringView text, float &out) {
  const QStringView t = text.trimmed();
  QByteArray latin;
  latin.reserve(t.size());
  bool digit = false, separator = false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c.isDigit() && c.unicode() < 0x80) {
      digit = true;
      latin += char(c.unicode());
    } else if ((c == u'.' || c == u',') && !separator) {
      separator = true;
      latin += '.';
    } else if ((c == u'-' || c == u'+') && i == 0) {
      latin += char(c.unicode());
    } else {
      return false;
    }
  }
  if (!digit) return false;
  bool ok = false;
  const double v = latin.toDouble(&ok);
  if (!ok || !std::isfinite(float(v))) return false;
  out = float(v);
  return true;
}

// No value of ours needs more than a few dozen characters, and no item of an XML file of ours
// (a tag, a comment, white space) more than a few hundred bytes. The reader is given the file
// a slice at a time and holds at most one unfinished item, so a file with a huge text node
// or tag is refused after the bound, not after reading it into memory.
constexpr qsizetype kMaxValueChars = 64;
constexpr qint64 kMaxItemBytes = 64 * 1024;
constexpr qint64 kSliceBytes = 16 * 1024;

struct GeneralRead {
  QString error;  // empty: read whole
  bool unreadableTime = false;
};

GeneralRead ReadAnyLayout(QFile &in, const GraphDataKind &kind, DateOrder order, ChartPoints &points) {
  QXmlStreamReader xml;
  qint64 pending = 0;  // bytes given to the reader since it last finished an item
  QString bound;       // set when the reader was stopped at a bound
  // The next item, feeding the reader as it needs; Invalid at the end of the file or on error.
  const auto next = [&]() {
    for (;;) {
      const QXmlStreamReader::TokenType t = xml.readNext();
      if (t != QXmlStreamReader::Invalid) {
        pending = 0;
        return t;
      }
      if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || in.atEnd()) return t;
      if (pending > kMaxItemBytes) {
        bound = QStringLiteral("an item longer than ") + DescribeBound(kMaxItemBytes);
        return t;
      }
      const QByteArray slice = in.read(kSliceBytes);
      if (slice.isEmpty()) return t;
      pending += slice.size();
      xml.addData(slice);
    }
  };
  GeneralRead out;
  const QString name = QLatin1String(kind.name);
  const auto damaged = [&](const QString &why, bool time = false) {
    out.error = QStringLiteral("The file is damaged (line ") + QString::number(xml.lineNumber()) +
                QStringLiteral(": ") + why + u')';
    out.unreadableTime = time;
    return out;
  };
  // Up to the root element: a document type (with entities of its own) is never one of ours.
  QXmlStreamReader::TokenType token = QXmlStreamReader::NoToken;
  do token = next();
  while (token != QXmlStreamReader::Invalid && token != QXmlStreamReader::StartElement &&
         token != QXmlStreamReader::DTD && token != QXmlStreamReader::EndDocument);
  if (!bound.isEmpty()) return damaged(bound);
  if (token != QXmlStreamReader::StartElement) {
    out.error = QStringLiteral("The file is not a graph data file");
    return out;
  }
  if (xml.name() != name) {
    out.error = QStringLiteral("The file holds ") + xml.name().left(kMaxValueChars).toString() +
                QStringLiteral(" data, not ") + name;
    return out;
  }
  TimeParser ownTime;
  const QLocale locale;
  // One pass over the items: a Sample's fields are read from the text between their tags.
  TChartPoint p;
  int depth = 1;  // inside the root element
  int field = -1; // the field whose text comes next
  int have = 0;   // bits of the fields seen in this sample
  QString fieldText;
  while (depth > 0) {
    token = next();
    if (token == QXmlStreamReader::Invalid) break;
    switch (token) {
      case QXmlStreamReader::StartElement: {
        const QStringView n = xml.name();
        const QString shown = n.left(kMaxValueChars).toString();
        if (depth == 1) {
          if (n != u"Sample") return damaged(QStringLiteral("unexpected element ") + shown);
          if (points.size() >= kMaxGraphDataPoints)
            return damaged(QStringLiteral("more than %1 points").arg(kMaxGraphDataPoints));
          p = TChartPoint();
          have = 0;
        } else if (depth == 2) {
          field = n == u"Time" ? 0 : n == u"Downstream" ? 1 : n == u"Upstream" ? 2 : n == u"DrawBlank" ? 3 : -1;
          if (field < 0) return damaged(QStringLiteral("unexpected element ") + shown);
          fieldText.clear();
        } else {
          return damaged(QStringLiteral("unexpected element ") + shown);
        }
        ++depth;
        break;
      }
      case QXmlStreamReader::Characters:
        if (depth == 3) {
          if (fieldText.size() + xml.text().size() > kMaxValueChars)
            return damaged(QStringLiteral("a value longer than %1 characters").arg(kMaxValueChars));
          fieldText += xml.text();
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        if (depth == 2) {
          bool ok = true;
          switch (field) {
            case 0: {
              const QString t = fieldText.trimmed();
              std::optional<DateTime> time;
              if (DateTime own = 0; ownTime(QStringView(t), own)) time = own;
              if (!time) time = ParseUserTime(t, order);
              if (!time) time = ParseLocaleTime(t, locale);
              ok = time.has_value();
              if (ok) p.Time = *time;
              if (!ok) return damaged(QStringLiteral("unreadable value \"") + fieldText + u'"', true);
              break;
            }
            case 1: ok = ParseDecimal(fieldText, p.Down); break;
            case 2: ok = ParseDecimal(fieldText, p.Up); break;
            default: p.DrawBlank = fieldText == u"True";
          }
          if (!ok) return damaged(QStringLiteral("unreadable value \"") + fieldText + u'"');
          have |= 1 << field;
        } else if (depth == 1) {
          if ((have & 7) != 7) return damaged(QStringLiteral("incomplete sample"));
          points.push_back(p);
        }
        break;
      default:
        break;
    }
  }
  if (!bound.isEmpty()) return damaged(bound);
  if (depth > 0) return damaged(xml.hasError() ? xml.errorString() : QStringLiteral("the file ends early"));
  // Nothing may follow the root element but white space and comments.
  for (token = next(); token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument; token = next())
    if (token == QXmlStreamReader::StartElement) return damaged(QStringLiteral("a second root element"));
  if (!bound.isEmpty()) return damaged(bound);
  if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) return damaged(xml.errorString());
  return out;
}

// clang-format off
const std::vector<GraphDataKind> kKinds = {
  {"SNRM", "Marginchart", "SNRSaveButton", "SNRSaveBox", "SNRSaveEBox", "Save1", "SNRM-temp.xml", 10, 1},
  {"ConSpeed", "Speedchart1", "SpeedSaveButton", "SpeedSaveBox", "SpeedSaveEBox", "Save2", "ConSpeed-temp.xml", 10000, 0},
  {"CRC", "CRCchart", "CRCSaveButton", "CRCSaveBox", "CRCSaveEBox", "Save3", "CRC-temp.xml", 10, 1},
  {"FEC", "FECchart", "FECSaveButton", "FECSaveBox", "FECSaveEBox", "Save4", "FEC-temp.xml", 10, 1},
  {"Bitswaps", "Swapsperminchart", "BitswapSaveButton", "BitswapSaveBox", "BitswapSaveEBox", "Save5", "Bitswaps-temp.xml", 10, 1},
};
// clang-format on

}  // namespace

const std::vector<GraphDataKind> &GraphDataKinds() { return kKinds; }

const GraphDataKind *GraphDataKindOfButton(const QString &button) {
  for (const GraphDataKind &k : kKinds)
    if (button == QLatin1String(k.saveButton)) return &k;
  return nullptr;
}

const GraphDataKind *GraphDataKindOfPath(const QString &path) {
  for (const GraphDataKind &k : kKinds)
    if (path.contains(QLatin1String(k.name))) return &k;
  return nullptr;
}

namespace {

// forEach(f) calls f(const TChartPoint &) for every point to write, in order.
template <typename ForEach>
bool WriteXml(ForEach forEach, const GraphDataKind &kind, const QString &file) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  // Every item is a constant name or a number, date or word of a fixed alphabet, so nothing
  // needs escaping: the lines are formatted straight into a buffer that goes to the file a
  // few megabytes at a time (an XML writer costs several times as much per point).
  const std::string_view name = kind.name;
  std::string buf;
  buf.reserve(kChunk + 4096);
  bool ok = true;
  const auto flush = [&] {
    ok = ok && out.write(buf.data(), qint64(buf.size())) == qint64(buf.size());
    buf.clear();
  };
  buf.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<").append(name).append(">\n");
  TimeFormatter format;
  char num[64];
  const auto number = [&](double v, int decimals) {
    const auto r = std::to_chars(num, num + sizeof num, v, std::chars_format::fixed, decimals);
    return std::string_view(num, size_t(r.ptr - num));
  };
  size_t i = 0;
  forEach([&](const TChartPoint &p) {
    if (!ok) return;
    const auto n = std::to_chars(num, num + sizeof num, i++);
    buf.append("  <Sample Number=\"").append(num, n.ptr).append("\">\n    <Time>");
    buf.append(format(p.Time)).append("</Time>\n    <Downstream>");
    buf.append(number(p.Down, kind.decimals)).append("</Downstream>\n    <Upstream>");
    buf.append(number(p.Up, kind.decimals)).append("</Upstream>\n    <DrawBlank>");
    buf.append(p.DrawBlank ? "True" : "False").append("</DrawBlank>\n  </Sample>\n");
    if (buf.size() >= size_t(kChunk)) flush();
  });
  buf.append("</").append(name).append(">\n");
  flush();
  return ok && out.commit();
}

}  // namespace

bool WriteGraphXML(const ChartPoints &points, uint32_t from, uint32_t to, const GraphDataKind &kind,
                   const QString &file) {
  return WriteXml([&](auto f) { points.ForEach(from, std::min(to, points.size()), f); }, kind, file);
}

bool WriteGraphXML(const ChartPoints &points, const GraphDataKind &kind, const QString &file) {
  return WriteGraphXML(points, 0, points.size(), kind, file);
}

bool WriteGraphXML(const std::vector<TChartPoint> &points, const GraphDataKind &kind, const QString &file) {
  return WriteXml(
      [&](auto f) {
        for (const TChartPoint &p : points) f(p);
      },
      kind, file);
}

GraphDataRead ReadGraphXML(const QString &file, const GraphDataKind &kind, bool allowEmpty) {
  GraphDataRead result;
  const auto fail = [&](const QString &why) {
    result.points.clear();
    result.error = why;
    return result;
  };
  // Only a regular file within the bound, opened without waiting on a FIFO.
  OpenedFile opened = OpenRegularFile(file, kMaxGraphDataBytes);
  if (opened.status == BoundedRead::Status::TooLarge)
    return fail(QStringLiteral("The file is too large to be graph data: ") + file);
  if (!opened.Ok()) return fail(QStringLiteral("The file cannot be read: ") + file + QStringLiteral(" (") + opened.problem + u')');
  const qint64 size = opened.size;
  QFile in;
  if (!in.open(opened.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return fail(QStringLiteral("The file cannot be read: ") + file);

  if (OwnLayoutReader(kind.name, result.points).Read(in, size)) {
    if (result.points.empty() && !allowEmpty) return fail(QStringLiteral("The file holds no points: ") + file);
    return result;
  }

  // Any other layout goes through the XML reader, in the date order of the user's locale
  // first and, when a time does not read that way, in the other.
  const DateOrder preferred = LocaleDateOrder(QLocale());
  for (const DateOrder order : {preferred, Other(preferred)}) {
    result.points.clear();
    if (!in.seek(0)) return fail(QStringLiteral("The file cannot be read: ") + file);
    const GeneralRead read = ReadAnyLayout(in, kind, order, result.points);
    if (read.error.isEmpty()) {
      if (result.points.empty() && !allowEmpty) return fail(QStringLiteral("The file holds no points: ") + file);
      return result;
    }
    if (!read.unreadableTime || order != preferred) return fail(read.error + QStringLiteral(": ") + file);
  }
  return fail(QStringLiteral("The file cannot be read: ") + file);
}

// ---- The program's graph data files -------------------------------------------------------

GraphDataFiles::GraphDataFiles(SnapshotOptions &paths, EventLog &log) : paths_(paths), log_(log) {}

QString GraphDataFiles::TempPath(const GraphDataKind &kind) const {
  return SnapshotFolder(paths_) + QLatin1String(kind.tempFile);
}

void GraphDataFiles::Save(const GraphDataKind &kind, const QDateTime &now, bool folderConfirmed) {
  auto it = charts_.find(QLatin1String(kind.chart));
  if (it == charts_.end()) return;
  if (!folderConfirmed && !CanWriteToDir(SnapshotFolder(paths_), log_)) {
    log_.LogMessage(QStringLiteral("Unable to write to snapshots directory"));
    return;
  }
  const SnapshotPath p = MakeSnapshotPath(paths_, now, paths_.CategoryBox ? QLatin1String(kind.name) : QString(),
                                          QStringLiteral(".xml"), log_);
  if (!WriteGraphXML(it->second->Points(), kind, p.prefix + QLatin1String(kind.name) + p.suffix))
    log_.LogEvent(ev::UnableToSaveXmlFile);
  if (ShowLabel)
    ShowLabel(QLatin1String(kind.savedLabel), QStringLiteral("Saved ") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void GraphDataFiles::SaveChecked(bool atExit, const QSet<QString> &checked, const QDateTime &now) {
  for (const GraphDataKind &k : kKinds) {
    if (!checked.contains(QLatin1String(atExit ? k.exitBox : k.stopBox))) continue;
    // A graph that recorded nothing (a run closed before its first sample) would leave a file
    // that no restore can use; an earlier file of that graph stays the one to restore.
    const auto it = charts_.find(QLatin1String(k.chart));
    if (it != charts_.end() && it->second->PointCount() == 0) continue;
    Save(k, now);
  }
}

std::optional<GraphDataFiles::OldestPoints> GraphDataFiles::TakeOldest(const GraphDataKind &kind, int count,
                                                                         const QDateTime &now) {
  auto it = charts_.find(QLatin1String(kind.chart));
  if (it == charts_.end()) return std::nullopt;
  if (!CanWriteToDir(SnapshotFolder(paths_), log_)) {
    log_.LogMessage(QStringLiteral("Unable to write to snapshots directory"));
    return std::nullopt;
  }
  const SnapshotPath p = MakeSnapshotPath(paths_, now, paths_.CategoryBox ? QLatin1String(kind.name) : QString(),
                                          QStringLiteral(".xml"), log_);
  OldestPoints oldest{&kind, p.prefix + QLatin1String(kind.name) + QStringLiteral("-history") + p.suffix, {}};
  const ChartPoints &points = it->second->Points();
  const uint32_t to = std::min(uint32_t(std::max(count, 0)), points.size());
  oldest.points.reserve(to);
  points.ForEach(0, to, [&](const TChartPoint &point) { oldest.points.push_back(point); });
  return oldest;
}

const GraphDataKind *GraphDataFiles::KindOf(const TLinechart &chart) const {
  for (const GraphDataKind &k : kKinds) {
    const auto c = charts_.find(QLatin1String(k.chart));
    if (c != charts_.end() && c->second == &chart) return &k;
  }
  return nullptr;
}

void GraphDataFiles::Fill(const GraphDataKind &kind, TLinechart &chart, const ChartPoints &points, bool autoscale) {
  chart.Clear();
  chart.SetMaxYValue(kind.maxYWhenCleared);
  if (autoscale) chart.SetAutoscale(true);
  points.ForEach([&chart](const TChartPoint &p) { chart.AddPoint(p.DrawBlank, p.Time, p.Up, p.Down); });
}

bool GraphDataFiles::Restore(const QString &file) {
  const auto show = [this](const char *label, const QString &text) {
    if (ShowLabel) ShowLabel(QLatin1String(label), text);
  };
  const auto refuse = [&](const QString &why) {
    if (!why.isEmpty()) log_.LogMessage(why);
    log_.XmlFileName = file;
    log_.LogEvent(ev::FailedToRestoreXmlFile);
    return false;
  };
  const GraphDataKind *kind = GraphDataKindOfPath(file);
  auto chart = kind ? charts_.find(QLatin1String(kind->chart)) : charts_.end();
  if (!kind || chart == charts_.end()) {
    if (Message) Message(QStringLiteral("Invalid XML file selected"));
    return refuse(QString());
  }
  // The file is read whole before the graph is touched: a file that cannot be used leaves
  // the graph as it was.
  GraphDataRead read = ReadGraphXML(file, *kind);
  if (!read.error.isEmpty()) {
    show("RestoredLabel", QStringLiteral("Restore failed"));
    log_.LogEvent(ev::UnableToRestoreXmlFile);
    if (Message) Message(QStringLiteral("Unable to restore data") + u'\n' + read.error);
    return refuse(read.error);
  }
  // The live points go to the temporary file first; a graph already showing a file has its
  // live points there already and keeps them.
  if (!IsRestored(*kind)) {
    if (!WriteGraphXML(chart->second->Points(), *kind, TempPath(*kind))) {
      log_.LogEvent(ev::UnableToSaveXmlFile);
      if (Message) Message(QStringLiteral("Unable to restore data"));
      return refuse(QStringLiteral("The live points could not be set aside in ") + TempPath(*kind));
    }
    restored_[kind->name].tempFile = TempPath(*kind);
  }
  Restored &r = restored_[kind->name];
  r.first = read.points.front().Time;
  r.last = read.points.back().Time;
  Fill(*kind, *chart->second, read.points, kind == &kKinds.front());
  show("RestoredLabel", QStringLiteral("Graph restored"));
  log_.XmlFileName = file;
  log_.LogEvent(ev::RestoredXmlFile);
  return true;
}

bool GraphDataFiles::ReturnToNormal() {
  bool ok = true;
  for (const GraphDataKind &k : kKinds) {
    auto it = restored_.find(k.name);
    if (it == restored_.end()) continue;
    GraphDataRead live = ReadGraphXML(it->second.tempFile, k, true);
    if (!live.error.isEmpty()) {
      // The temporary file stays where it is: its points are not lost, only not shown.
      log_.LogMessage(live.error);
      log_.LogEvent(ev::UnableToRestoreXmlFile);
      ok = false;
      continue;
    }
    Fill(k, *charts_.at(QLatin1String(k.chart)), live.points, true);
    QFile::remove(it->second.tempFile);
    restored_.erase(it);
  }
  if (ShowLabel) {
    ShowLabel(QStringLiteral("NormalLabel"),
              ok ? QStringLiteral("Normal operation restored") : QStringLiteral("Failed to restore normal operation"));
  }
  log_.LogEvent(ok ? ev::ReturnedToNormalOperation : ev::FailedToReturnToNormalOperation);
  return ok;
}

bool GraphDataFiles::AnyRestored() const { return !restored_.empty(); }

std::pair<DateTime, DateTime> GraphDataFiles::RestoredBounds(const GraphDataKind &kind) const {
  auto it = restored_.find(kind.name);
  return it == restored_.end() ? std::pair<DateTime, DateTime>{0, 0} : std::pair{it->second.first, it->second.last};
}

std::optional<std::pair<DateTime, DateTime>> GraphDataFiles::RestoredBoundsOf(const TLinechart &chart) const {
  const GraphDataKind *k = KindOf(chart);
  if (k && IsRestored(*k)) return RestoredBounds(*k);
  return std::nullopt;
}

void GraphDataFiles::KeepLeftovers(const QDateTime &now) {
  for (const GraphDataKind &k : kKinds) {
    const QString temp = TempPath(k);
    if (!QFileInfo::exists(temp)) continue;
    const QString kept = SnapshotFolder(paths_) + QLatin1String(k.name) + QStringLiteral("-live-") +
                         FormatFileStamp(now) + QStringLiteral(".xml");
    if (!QFileInfo::exists(kept) && QFile::rename(temp, kept))
      log_.LogMessage(QStringLiteral("The live points of a graph shown restored when the program ended are kept in ") + kept);
    else
      log_.LogMessage(QStringLiteral("The live points of a graph shown restored when the program ended are in ") + temp);
  }
}

}  // namespace quellar
