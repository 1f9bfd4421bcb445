#pragma once
// One parse of one statistics output, shared by the rule sets of every format: the lines,
// the taken-once marks, and the handling of each quantity (margins, speeds, counters...) that
// fills LineStats, the graphs, the G.INP table and the data store slots the same way
// whichever layout the modem printed.

#include <QStringList>
#include <QStringView>
#include <bitset>
#include <initializer_list>
#include <vector>

#include "history/sampleseries.h"
#include "parsing/statsparser.h"

namespace quellar {

// Labels whose first line in a sample is the only one used.
enum class Mark {
  Status, Max, Speed, Link, Mode, Profile, TpsTc, Trellis, LineStatus, Snr, Attn, Pwr, Framing, Depth,
  RxQ, SfOhf, OHFErr, RS, RSCorr, RSUnCorr, RtxTx, LEFTRS, HEC, OCD, LCD, TotalCells, DataCells,
  DropCells, BitErrors, ES, SES, UAS, INP, Delay, PER, OR, Bitswap, LOS, AS, FEC, CRC, Uptime,
  Count
};

class StatsPass {
 public:
  StatsPass(StatsParser &parser, const std::vector<QStringView> &lines, StatsFormat format,
            const QStringList &ginpLines);

  StatsParser &parser;
  LineStats &stats;
  SampleSeries &series;
  const StatsFormat format;
  const QStringList &ginpLines;
  bool ginp = false;  // G.INP enabled in this sample

  int Count() const { return int(lines_.size()); }
  // Line i without its line end; a line beyond the last reads as empty.
  QStringView Line(int i) const;

  bool Taken(Mark m) const { return taken_[size_t(m)]; }
  void Take(Mark m) { taken_.set(size_t(m)); }
  // True (and marks it) when the label has not been taken yet and the line matches; the
  // test runs only for labels still open.
  template <typename Test>
  bool Once(Mark m, Test &&matches) {
    if (Taken(m) || !matches()) return false;
    Take(m);
    return true;
  }

  // Step 2: G.INP table, marks, resync flag and (xdslcmd, phx) the G.INP decision.
  void Reset();
  // Step 7: error percentages, missing profile, G.INP list, tray hint.
  void Complete();

  // Quantity handling; every pair is downstream first.
  void Margin(NumberPair p);
  void Attenuation(const NumberPair &p);
  void Speed(const NumberPair &p);
  void MaxRate(const NumberPair &p);
  void Power(const NumberPair &p);
  void Depth(const NumberPair &p);
  void Inp(const NumberPair &p);
  void Uptime(double seconds);
  // A counter reading: kept as read, its increase formed and written where it goes.
  CounterIncrease Counter(StatsCounter c, const NumberPair &p, int ginpRow = 0);
  // A pair kept as read, with its G.INP row and data store slots (0 = none).
  void Raw(StatsCounter c, const NumberPair &p, int ginpRow = 0, int downSlot = 0, int upSlot = 0);

  // Counters printed on the lines below line `from`, each found by the first line that
  // matches its test: the searches run in turn, each going on below the line where the
  // previous one stopped, none past the last line (a counter not found ends them all).
  // Returns the last line read.
  struct CounterSearch {
    Mark mark;
    StatsCounter counter;
    bool (*matches)(QStringView line);
  };
  int SearchCounters(int from, std::initializer_list<CounterSearch> searches);

  // Data store slots the parser fills (none with the phx format).
  void Slot(int slot, const QString &text);
  void Slots(int downSlot, int upSlot, const NumberPair &p);

 private:
  const std::vector<QStringView> &lines_;
  std::bitset<size_t(Mark::Count)> taken_;
};

// A label as a view whose length is known when compiled: a plain u"..." array is measured
// again (searched for its end) each time it is passed, and the rules pass hundreds a sample.
constexpr QStringView operator""_v(const char16_t *text, size_t size) { return QStringView(text, qsizetype(size)); }

// The label stands at the start of the line. Most lines fail on their first character, so
// that is tested before the whole label.
inline bool Starts(QStringView line, QStringView label) {
  return !line.isEmpty() && line.front() == label.front() && line.startsWith(label);
}

// Codewords per RS codeword in percent, 4 decimals; "N/A" without an RS count.
QString RsPercent(double part, double rsCount);

// A pair printed upstream first, turned downstream first.
NumberPair UpFirst(NumberPair p);

// The rule set of each format: reads the lines between the reset and the completion.
void ParseBroadcomStats(StatsPass &pass);
// Thomson/Technicolor: " info expand=enabled", then the G.INP output (pass.ginpLines).
void ParseThomsonStats(StatsPass &pass);
// The adslphxcmd tool's " info --stats".
void ParsePhxStats(StatsPass &pass);

}  // namespace quellar
