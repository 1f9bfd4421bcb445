#pragma once
// The readers of the per-tone and modem identity outputs: each is a function of the output
// text to what it reports, with no charts, settings or log behind it. The per-tone step of a
// sample (tonedata.h) hands their results to the charts, the summary and the data store;
// `quellar parse` prints them.
//
// A per-tone table is a header line holding "Tone" followed by one line per tone: the tone
// number, white space and the value. Lines without a tone number (the prompt), and tones
// whose value is not a number ("N/A"), report no tone.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace quellar {

enum class ToneKind { Bits, SNR, QLN, HLog };

// Tones 0..8191 are kept; a reading of a higher tone is passed over.
inline constexpr int kMaxToneNumber = 8191;

struct ToneValue {
  int Tone = 0;
  float Value = 0.0f;
  bool Readable = true;  // false: a value text that is no number; Value is then 0
};

struct ToneTable {
  bool HeaderFound = false;
  int LineCount = 0;              // lines of the whole output
  std::vector<ToneValue> Values;  // in the order of the output's lines
  // The values as the data store writes them, each followed by ",": "." as the decimal
  // point and one decimal at most ("-123.4,"); an unreadable value as "0.0". StoreEnd[i] is
  // the length of the text up to and including value i.
  QString StoreText;
  std::vector<int> StoreEnd;
  int Skipped = 0;  // tones beyond 8191

  // Highest tone reported (-1 for none).
  int HighestTone() const;
};

// The SNR, QLN or HLog table of an output. The header is the first line from line 1 on that
// holds "Tone" and lies before the last two lines; without one, HeaderFound is false.
ToneTable ParseToneValues(QStringView output, ToneKind kind);

// The bit loading. xdslcmd family: the header is the first of lines 1..19 holding "Tone";
// each following line gives its tone number and then the bits; the first line that does not
// (the prompt) ends the table. Thomson (`thomson`): lines 2 to the third-to-last, each value
// after the line's ":" one or two digits, tones counted from 0; a line without ":" ends the
// reading with MissingColon set. With annexM tones 57, 58 and 59 read 0.
struct BitTable {
  bool HeaderFound = false;
  bool MissingColon = false;
  int LineCount = 0;
  std::vector<ToneValue> Values;
  int Skipped = 0;
  int HighestTone() const;
};
BitTable ParseBitLoading(QStringView output, bool thomson, bool annexM);

// Store text of one value text: "," read as ".", cut one character after the first ".".
QString ToneStoreText(QStringView valueText);

// The DSLAM vendor from the "Vendor Id" line ("BDCM:0xa48c (164.140) / v4.15").
enum class DslamKind { None, Huawei, ECI };
struct VendorReading {
  bool Found = false;  // a "Vendor Id" line with a name
  QString Text;
  DslamKind Dslam = DslamKind::None;
};
VendorReading ParseVendor(const QStringList &lines);
// "IFTN" -> None, "BDCM" -> Huawei, anything else -> ECI.
DslamKind DslamFromVendor(const QString &vendorText);

// Signal attenuation from the line diagnostics: every line among lines 0..20 that starts
// with "SATN", both values with one decimal (locale separator). Complete is false when the
// text has fewer than 21 lines: the readings then stand for nothing ("N/A").
struct SignalAttenuation {
  QString Down, Up;
  double DownValue = 0, UpValue = 0;
};
struct SignalAttenuationReading {
  std::vector<SignalAttenuation> Lines;
  bool Complete = false;
};
// Throws StatsFormatError for a number text that is not a number.
SignalAttenuationReading ParseSignalAttenuation(const QStringList &lines);

// The firmware text: what follows "PHY: " on the first line (from line 1) holding it, else
// the whole output.
QString ParseFirmware(const QString &versionOutput);

// The vectoring state: the text of the last "Vectoring state" line whose number is 0..5
// ("3 (VECT_RUNNING)"), with the number as read (for the data store); empty when none.
// Throws StatsFormatError for a number text that is not a number.
struct VectoringReading {
  QString State;      // empty: no known state
  QString StateText;  // the number as read on the last "Vectoring state" line
  bool Seen = false;  // some "Vectoring state" line
};
VectoringReading ParseVectoring(const QStringList &lines);

// The modem uptime text (Part of "Modem uptime: ..."): the first number of the output in
// whole seconds, or "Not available" when it holds none.
QString ParseModemUptime(QStringView uptimeOutput, std::optional<uint32_t> *seconds = nullptr);

}  // namespace quellar
