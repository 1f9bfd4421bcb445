#pragma once
// The band parameters of a VDSL2 line (the output of "<prefix> info --pbParams"): the band
// plan, the first and last tone of every upstream and downstream band, and one row per
// quantity with a value per band (line and signal attenuation, SNR margin, TX power).
//
// The readers are functions of text; BandParameters is the step of a sample that runs them
// in order, first of all parsing steps: it tidies the block for the "pbParams" view, reads
// the plan once per recording (handing the edges to the per-tone charts), and at every sample
// reads the per-band margins into the band margin charts and the extremes, and the per-band
// values into the data store record and the attenuation logs. Main thread only.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "common/datastorerecord.h"
#include "common/datetime.h"

namespace quellar {

struct ToneCharts;
class TSNRMperband;
class EventLog;

// Bands 0..4 of each direction listed in the band status row.
struct BandPresence {
  std::array<bool, 5> Up{}, Down{};
  bool Any() const;
};

// The band plan: index 2b = first tone, 2b+1 = last tone of band b (0 where absent).
struct BandPlan {
  std::array<int32_t, 8> UpEdges{}, DownEdges{};
  int UpCount = 0, DownCount = 0;  // edges each row held
  int EdgeCount = 0;               // edges of the row read last
  int HighestTone = 511;
  bool FirstMarginNotAvailable = false;
};

// What reading the plan decided.
struct BandPlanReading {
  BandPlan Plan;
  int ModeClass = 2;          // 1 (ADSL2+) when the output holds no plan
  bool ExtendedEnabled = true;
  bool Bad = false;           // no margin line: "Bad pbParams data received from modem"
  bool PlanFound = false;     // a "Discovery" row pair was read
};

// Tidies the block in place (the port line, the band status row and the four value rows with
// their fixed 23-character captions) and says which bands the status row lists. Outputs of
// 11 lines or fewer are left alone.
BandPresence FormatBandStatus(QStringList &lines);

// The digit runs of one band-edge row into plan (UpEdges or DownEdges). On the upstream row
// with FirstMarginNotAvailable the first band is skipped and the edges start at index 2.
void ParseBandEdges(QStringView row, bool upstream, BandPlan &plan);

// The plan of a (tidied) output, with overlapping neighbours moved apart into adjacency.
BandPlanReading ParseBandPlan(const QStringList &lines);

// The value tokens of a row from position 17 on (at most 8): a token starts at a digit, "N"
// or "-" and takes the characters ",", "A", "N", ".", "/" and digits that follow.
QStringList BandValueTokens(QStringView row);

// The token of each band (0..4 up, 5..9 down) of a value row: the tokens go to the present
// bands in order, except that a first token meeting an absent U0 is dropped. Empty: none.
std::array<QString, 10> WalkBands(const QStringList &tokens, const BandPresence &present);

// The per-band margins of a row of tokens, walking U0..U4, D0..D4 over the present bands: a
// first token meeting an absent U0 is dropped. "N/A" is -255, a token that is no number 0.
// Bands that get no token keep the value they had in `margins`.
void AssignBandMargins(const QStringList &tokens, const BandPresence &present, std::array<float, 5> &up,
                       std::array<float, 5> &down);

// The columns of an attenuation row from position 17 on: a "N/A" cell is a column with no
// text; at most 8 columns.
QStringList AttenuationColumns(QStringView row);

// The band plan's name for a band edge pair: up pair b is "U<b>", down pair b "D<b+1>".
QString UpBandName(int pair);
QString DownBandName(int pair);

struct BandParamsOptions {
  bool ThomBox = false;       // a Thomson modem: no band parameters
  bool Phx = false;           // the adslphxcmd tool: none either
  bool LoggingButton = true;  // attenuation logging on
};

class BandParameters {
 public:
  BandParameters(ToneCharts &toneCharts, TSNRMperband &upChart, TSNRMperband &downChart, DataStoreRecord &record,
                 EventLog &log);

  BandParamsOptions Options;

  // Hooks to the rest of the program (all optional).
  std::function<void(int band, bool up, float value, DateTime time)> UpdateBandExtremes;
  std::function<void(const std::array<float, 5> &up, const std::array<float, 5> &down)> ShowBandExtremes;
  std::function<void(const BandPresence &present)> StartBandLogs;
  std::function<void(const QString &text, DateTime time)> AddLineAttenuationBands;
  std::function<void(const QString &text, DateTime time)> AddSignalAttenuationBands;
  // The "pbParams" page and the three "SNRM per band" options are shown / enabled, or not.
  std::function<void(bool inUse)> ShowBandPage;

  // The state kept between samples.
  BandPresence Present;
  bool BandValuesInUse = false;
  bool PlanRead = false;  // once per recording
  BandPlan Plan;
  int ModeClass = -1;     // what the plan says of the line (-1: nothing yet)
  bool ExtendedEnabled = true;
  std::array<float, 5> BandMarginsUp{-255, -255, -255, -255, -255};
  std::array<float, 5> BandMarginsDown{-255, -255, -255, -255, -255};
  DateTime BandSampleTime = 0;
  // U0..U4 and D0..D4: a band choice is enabled while its band has a margin.
  std::array<bool, 5> UpChoiceEnabled{}, DownChoiceEnabled{};
  // The tidied block of the latest sample ("ParamsList").
  QString ParamsList;

  // One sample's output: FormatBandStatus, ApplyBandPlanSettings, ParseBandValues.
  void Sample(const QString &output, DateTime sampleTime, bool dataSaving);
  // The line mode the statistics read: ADSL and ADSL2+ drop the plan (the per-tone step then
  // colours by the mode), VDSL2 reads the latest plan again.
  void SetToneRangesForMode(int modeClass);
  // A new recording reads the plan again.
  void NewRecording() { PlanRead = false; }
  // The highest tone of the plan in force, or -1 when no plan is in force.
  int HighestTone() const { return planInForce_ ? Plan.HighestTone : -1; }
  // U0Change: shows or hides a band on its chart.
  void U0Change(bool up, int band, bool checked);

 private:
  void ApplyBandPlanSettings();
  void ApplyPlan();
  void ParseBandValues(DateTime sampleTime, bool dataSaving);

  ToneCharts &toneCharts_;
  TSNRMperband &upChart_;
  TSNRMperband &downChart_;
  DataStoreRecord &record_;
  EventLog &log_;
  QStringList lines_;  // the latest output, tidied
  bool planInForce_ = false;
};

}  // namespace quellar
