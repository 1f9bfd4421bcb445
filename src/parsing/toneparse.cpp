/*
 * Turns modem command outputs into plain readings for the tone data step: per-tone SNR, QLN and
 * HLog tables, bit tables, and the vendor, signal attenuation, firmware, vectoring and uptime
 * texts. The table parsers split the output into lines and look for a header line holding "Tone".
 * They then read a tone and a value from each line, counting tones above kMaxToneNumber in Skipped
 * instead of keeping them. ParseToneValues also builds the data store text with at most one
 * decimal and records in StoreEnd where each value's text ends, so a caller can cut the text after
 * any value. The identity parsers take lines already split and leave any field they do not find at
 * its default.
 */
#include "parsing/toneparse.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/numbers.h"
#include "parsing/numberpair.h"
#include "parsing/statsparser.h"

namespace quellar {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Reads the run of digits at i as a tone number (saturating); leaves i after it.
int ReadTone(QStringView line, qsizetype &i) {
  int64_t tone = 0;
  // Saturates at INT32_MAX so a long digit run cannot overflow. Example: "99999999999" reads as
  // 2147483647, which the table parsers then skip as above kMaxToneNumber.
  for (; i < line.size() && IsDigit(line[i]); ++i) tone = std::min<int64_t>(tone * 10 + (line[i].unicode() - u'0'), INT32_MAX);
  return int(tone);
}

// A value text ("-123.45", "12,5") as a float; nullopt when it is not a number.
std::optional<float> ToFloat(QStringView text) {
  // from_chars takes chars, so the text is copied into a buffer with commas turned into points;
  // "12,5" parses as 12.5. A text of 64 characters or more is rejected rather than cut.
  char buf[64];
  if (text.isEmpty() || text.size() >= qsizetype(sizeof buf)) return std::nullopt;
  qsizetype n = 0;
  for (QChar c : text) buf[n++] = c == u',' ? '.' : char(c.unicode());
  float value = 0;
  const auto [end, ec] = std::from_chars(buf, buf + n, value);
  // Trailing characters, infinity and NaN all count as not a number.
  if (ec != std::errc() || end != buf + n || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<QStringView> Lines(QStringView output) { return SplitOutputViews(output); }

int Highest(const std::vector<ToneValue> &values) {
  // Gives -1 for an empty table, so adding 1 yields a count of zero.
  int highest = -1;
  for (const ToneValue &v : values) highest = std::max(highest, v.Tone);
  return highest;
}

}  // namespace

int ToneTable::HighestTone() const { return Highest(Values); }
int BitTable::HighestTone() const { return Highest(Values); }

// Copies the text with commas as points and stops one character after the first point. Example:
// "-123,456" gives "-123.4"; a text without a point is copied whole.
QString ToneStoreText(QStringView valueText) {
  QString text;
  text.reserve(valueText.size());
  qsizetype point = -1;
  for (qsizetype i = 0; i < valueText.size(); ++i) {
    const QChar c = valueText[i];
    text += c == u',' ? u'.' : c;
    if (text.back() == u'.' && point < 0) point = i;
    if (point >= 0 && i == point + 1) break;
  }
  return text;
}

ToneTable ParseToneValues(QStringView output, ToneKind) {
  ToneTable table;
  const std::vector<QStringView> lines = Lines(output);
  const int count = int(lines.size());
  table.LineCount = count;
  int header = -1;
  for (int i = 1; i < count - 2; ++i)
    if (lines[size_t(i)].contains(u"Tone")) {
      header = i;
      break;
    }
  if (header < 0) return table;
  table.HeaderFound = true;
  table.Values.reserve(size_t(count - header));
  table.StoreEnd.reserve(size_t(count - header));
  table.StoreText.reserve(8 * (count - header));

  for (int n = header + 1; n < count; ++n) {
    const QStringView line = lines[size_t(n)];
    qsizetype i = 0;
    while (i < line.size() && !IsDigit(line[i])) ++i;
    if (i >= line.size()) continue;  // no tone number: the prompt, or a stray line
    const int tone = ReadTone(line, i);
    // The character right after the tone number is passed over unread.
    ++i;  // the separator after the tone number
    while (i < line.size() && !(IsDigit(line[i]) || line[i] == u'-')) ++i;
    if (i >= line.size()) continue;  // no value: "N/A"
    const qsizetype start = i;
    for (++i; i < line.size() && (IsDigit(line[i]) || line[i] == u'.' || line[i] == u','); ++i) {
    }
    // A tone above kMaxToneNumber adds nothing to Values, StoreText or StoreEnd.
    if (tone > kMaxToneNumber) {
      ++table.Skipped;
      continue;
    }
    const QStringView text = line.mid(start, i - start);
    const std::optional<float> value = ToFloat(text);
    // An unparsable value is kept as 0 with Readable false, which callers count or stop at.
    table.Values.push_back({tone, value.value_or(0.0f), value.has_value()});
    if (value) {
      // One decimal at most, "." as the point.
      qsizetype point = -1;
      // Example: "-98,75" is stored as "-98.7".
      for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (point >= 0 && k > point + 1) break;
        const bool sep = c == u'.' || c == u',';
        table.StoreText += sep ? QChar(u'.') : c;
        if (sep && point < 0) point = k;
      }
    } else {
      // An unreadable value keeps its place in the store text as "0.0".
      table.StoreText += QLatin1String("0.0");
    }
    table.StoreText += u',';
    // StoreEnd[i] is the text length after value i's comma, so StoreText.left(StoreEnd[i]) keeps
    // values 0 to i.
    table.StoreEnd.push_back(int(table.StoreText.size()));
  }
  return table;
}

BitTable ParseBitLoading(QStringView output, bool thomson, bool annexM) {
  BitTable table;
  const std::vector<QStringView> lines = Lines(output);
  const int count = int(lines.size());
  table.LineCount = count;
  auto add = [&](int tone, int bits) {
    if (tone > kMaxToneNumber) {
      ++table.Skipped;
      return;
    }
    // Under Annex M, tones 57 to 59 are zeroed in both formats.
    if (annexM && tone >= 57 && tone <= 59) bits = 0;
    table.Values.push_back({tone, float(bits), true});
  };

  if (thomson) {
    table.HeaderFound = true;
    int tone = 0;
    for (int n = 2; n <= count - 3; ++n) {
      const QStringView line = lines[size_t(n)];
      const qsizetype colon = line.indexOf(u':');
      if (colon < 0) {
        // A line without a colon ends the table and sets MissingColon, which ReadBitLoading logs
        // as an event.
        table.MissingColon = true;
        break;
      }
      for (qsizetype i = colon + 1; i < line.size(); ++i) {
        if (!IsDigit(line[i])) continue;
        int bits = line[i].unicode() - u'0';
        if (i + 1 < line.size() && IsDigit(line[i + 1])) bits = bits * 10 + (line[++i].unicode() - u'0');
        add(tone++, bits);
      }
    }
    return table;
  }

  int header = -1;
  for (int i = 1; i < std::min(count, 20); ++i)
    if (lines[size_t(i)].contains(u"Tone")) {
      header = i;
      break;
    }
  if (header < 0) return table;
  table.HeaderFound = true;
  table.Values.reserve(size_t(count - header));
  for (int n = header + 1; n < count; ++n) {
    const QStringView line = lines[size_t(n)];
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    // Unlike ParseToneValues, the first line that is not "tone, blanks, bits" ends the table
    // instead of being skipped. Example: "  45   9" gives tone 45 with 9 bits.
    if (i >= line.size() || !IsDigit(line[i])) break;  // the prompt ends the table
    const int tone = ReadTone(line, i);
    if (i >= line.size() || !IsBlank(line[i])) break;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || !IsDigit(line[i])) break;  // no bits on the line
    add(tone, ReadTone(line, i));
  }
  return table;
}

DslamKind DslamFromVendor(const QString &vendorText) {
  // Only the first four characters count; any other text, the empty one included, maps to ECI.
  const QStringView code = QStringView(vendorText).left(4);
  if (code == u"IFTN") return DslamKind::None;
  if (code == u"BDCM") return DslamKind::Huawei;
  return DslamKind::ECI;
}

VendorReading ParseVendor(const QStringList &lines) {
  VendorReading reading;
  int at = -1;
  for (int n = 0; n < lines.size(); ++n)
    if (lines[n].contains(u"Vendor Id")) {
      at = n;
      break;
    }
  if (at < 0) return reading;
  const QString &line = lines[at];
  qsizetype i = line.indexOf(u':');
  if (i < 0) return reading;  // no name after a label
  while (i < line.size() && !(line[i] >= u'A' && line[i] <= u'Z')) ++i;
  if (i >= line.size()) return reading;
  reading.Found = true;
  reading.Text = line.mid(i).trimmed();

  // The chip code after the colon, "0xa48c" -> " (164.140)".
  const qsizetype p = reading.Text.indexOf(u':');
  // p + 3 skips the colon and the two characters after it ("0x" in the example); p + 6 < size
  // makes sure four more characters follow.
  if (p >= 0 && p + 6 < reading.Text.size()) {
    bool okA = false, okB = false;
    const int a = reading.Text.mid(p + 3, 2).toInt(&okA, 16);
    const int b = reading.Text.mid(p + 5, 2).toInt(&okB, 16);
    const auto hex = [](QStringView s) {
      return std::all_of(s.begin(), s.end(), [](QChar c) { return std::isxdigit(c.unicode()) != 0 && c.unicode() < 128; });
    };
    // All four characters must be ASCII hex digits, not only the two toInt conversions succeeding.
    if (okA && okB && hex(QStringView(reading.Text).mid(p + 3, 4)))
      reading.Text += QStringLiteral(" (%1.%2)").arg(a).arg(b);
  }

  // Only the line right after the vendor line is checked. Its text from the first digit after its
  // colon is appended, so "Version: 1.2" adds " / v1.2".
  if (at + 1 < lines.size() && lines[at + 1].contains(u"Version")) {
    const QString &next = lines[at + 1];
    qsizetype k = next.indexOf(u':');
    if (k >= 0) {
      while (k < next.size() && !IsDigit(next[k])) ++k;
      if (k < next.size()) reading.Text += QStringLiteral(" / v") + next.mid(k).trimmed();
    }
  }
  // Taken from the first four characters of the final text.
  reading.Dslam = DslamFromVendor(reading.Text);
  return reading;
}

SignalAttenuationReading ParseSignalAttenuation(const QStringList &lines) {
  SignalAttenuationReading reading;
  // Only the first 21 lines are read; Complete says whether the reply had at least 21.
  const int n = int(std::min<qsizetype>(lines.size(), 21));
  reading.Complete = lines.size() >= 21;
  for (int i = 0; i < n; ++i) {
    if (!lines[i].startsWith(u"SATN")) continue;
    const NumberPair p = ExtractTwoNumbers(lines[i], false);
    SignalAttenuation s;
    s.DownValue = p.First, s.UpValue = p.Second;
    s.Down = FormatFixed(p.First, 1);
    s.Up = FormatFixed(p.Second, 1);
    reading.Lines.push_back(s);
  }
  return reading;
}

QString ParseFirmware(const QString &versionOutput) {
  const QStringList lines = SplitOutputLines(versionOutput);
  for (int n = 1; n < lines.size(); ++n) {
    const qsizetype at = lines[n].indexOf(u"PHY: ");
    if (at >= 0) return lines[n].mid(at + 5).trimmed();
  }
  return versionOutput;
}

VectoringReading ParseVectoring(const QStringList &lines) {
  static const char *const kStates[] = {"0 (VECT_WAIT_FOR_CONFIG)", "1 (VECT_FULL)", "2 (VECT_WAIT_FOR_TRIGGER)",
                                        "3 (VECT_RUNNING)", "4 (VECT_DISABLED)", "5 (VECT_UNCONFIGURED)"};
  VectoringReading reading;
  // Every matching line overwrites the reading, so the last one sets it.
  for (const QString &line : lines) {
    if (!line.contains(u"Vectoring state")) continue;
    const NumberPair p = ExtractTwoNumbers(line, false);
    reading.Seen = true;
    reading.StateText = p.FirstText;
    // A magnitude of 1e9 or more maps to -1 before rounding. Only 0 to 5 name a state: 3.2 rounds
    // to 3 and gives "3 (VECT_RUNNING)". Any other number leaves State empty while Seen and
    // StateText are still set.
    const int64_t n = std::abs(p.First) < 1.0e9 ? RoundHalfEven(p.First) : -1;
    if (n >= 0 && n <= 5) reading.State = QLatin1String(kStates[n]);
  }
  return reading;
}

QString ParseModemUptime(QStringView uptimeOutput, std::optional<uint32_t> *seconds) {
  NumberPair p;
  try {
    p = ExtractTwoNumbers(uptimeOutput, false);
  } catch (const StatsFormatError &) {
    // A format error is treated like a negative number.
    p.First = -1;
  }
  if (p.First < 0) return QStringLiteral("Not available");
  // Capped at 4e9 before rounding and clamped to the uint32 range. Example: 3600.4 gives 3600
  // seconds.
  const auto s = uint32_t(std::clamp<int64_t>(RoundHalfEven(std::min(p.First, 4.0e9)), 0, UINT32_MAX));
  // Written only when a reading was had and a pointer was given.
  if (seconds) *seconds = s;
  return UptimeTextFromSeconds(s);
}

}  // namespace quellar
