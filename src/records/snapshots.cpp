/*
 * Takes PNG pictures of the charts and writes text pages, runs them on a fixed-time or interval
 * schedule, and deletes old snapshot files once a day. Everything is driven by the kGraphs and
 * kTextPages tables. DoSnapshots either looks up the single row for a camera button or walks the
 * whole table for an all-graphs run. TakeAutoSnapshots walks kAutoOrder and then the text table,
 * setting folderConfirmed_ before each call to DoSnapshots or SaveTextPageOf. Tick is called
 * repeatedly and consults SnapshotSchedule or lastAuto_ for runs, and lastCleanUp_ for the
 * clean-up; NextDue answers from the same state without changing it.
 */
#include "records/snapshots.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <utility>

#include "common/datetime.h"
#include "common/eventlog.h"
#include "common/textlines.h"
#include "records/graphdata.h"

namespace quellar {

namespace {

// clang-format off
constexpr SnapshotGraph kGraphs[] = {
  // all-graphs runs, in their order
  {"MSnapButton", "Marginchart", "SNRM", "SNRMargin", "SNR margin", "SNRM-", "DoMargin", "SNRsnap", "snrm.png"},
  {"SpBSnapButtonUp", "SNRMpbChartup", "SNRMperband", "SNRMperbandUpstream", "SNRM per band upstream", "SNRMperbandUpstream-", "DoSNRMperband", "SNRMpbSnap", "snrmpbup.png"},
  {"SpBSnapButtonDown", "SNRMpbChartdown", "SNRMperband", "SNRMperbandDownstream", "SNRM per band downstream", "SNRMperbandDownstream-", "DoSNRMperband", "SNRMpbSnap", "snrmpbdown.png"},
  {"SSnapButton", "Speedchart1", "ConnSpeed", "Speed", "Connection speed", "Speed-", "DoSpeed", "Speedsnap", "connspeed.png"},
  {"CSnapButton", "CRCchart", "CRC", "CRC", "CRC", "CRC-", "DoCRC", "CRCsnap", "crc.png"},
  {"SESSnapButton", "SESchart", "SES", "SES", "SES", "SES-", "DoSES", "SESsnap", "ses.png"},
  {"FSnapButton", "FECchart", "FEC", "FEC", "FEC", "FEC-", "DoFEC", "FECsnap", "fec.png"},
  {"PMSnapButton", "Swapsperminchart", "SwapsPerMinute", "Swapspermin", "Bitswaps per min", "Swapspermin-", "DoSwapspermin", "Swappmsnap", "swapspermin.png"},
  {"BSnapButton", "Bitchart1", "Bitloading", "Bitloading", "Bitloading", "Bitloading-", "DoBitloading", "Bitsnap", "bitloading.png"},
  {"SWSnapButton", "Bitswapchart", "Bitswaps", "Bitswap", "Bitswaps", "Bitswap-", "DoBitswaps", "Swapptsnap", "bitswap.png"},
  {"QSnapButton", "QLNchart", "QLN", "QLN", "QLN", "QLN-", "DoQLN", "QLNsnap", "qln.png"},
  {"HSnapButton", "HLogchart", "HLog", "HLog", "HLog", "HLog-", "DoHlog", "HLogsnap", "hlog.png"},
  {"SNRSnapButton", "SNRchart", "SNRperTone", "SNRpertone", "SNR", "SNRpertone-", "DoSNRpertone", "SNRptsnap", "snrpertone.png"},
  {"ESnapButton", "ESChart", "ErroredSeconds", "ES", "ES per hour", "ES-", "DoES", "ESSnap", "es.png"},
  // the traffic graph: one row per view; all-active runs only, with traffic monitoring on
  {"USnapButton", "TrafficperminChart", "Traffic", "TrafficPerMin", "Traffic per minute", "TrafficPerMin-", "MonitorTrafficBox", "TrafficSnap", "traffic.png", 0},
  {"USnapButton", "TrafficChart", "Traffic", "DailyTraffic", "Daily traffic", "DailyTraffic-", "MonitorTrafficBox", "TrafficSnap", "traffic.png", 1},
  {"USnapButton", "TrafficChart", "Traffic", "MonthlyTraffic", "Monthly traffic", "MonthlyTraffic-", "MonitorTrafficBox", "TrafficSnap", "traffic.png", 2},
  // camera buttons only
  {"OSnapButton", "OHFErrChart", "OHFErr", "OHFErr", "OHFErr", "OHFErr-", "", "", ""},
  {"RSnapButton", "RSCorrchart", "RSCorr", "RSCorr", "RSCorr", "RSCorr-", "", "", ""},
  {"LEFTRSSnapButton", "LEFTRSChart", "LEFTRSpermin", "LEFTRSpermin", "LEFTRS", "LEFTRSpermin-", "", "", ""},
  {"rtxtxSnapButton", "rtxtxChart", "rtx_txPerMin", "rtx_txPerMin", "rtx_tx", "rtx_txPerMin-", "", "", ""},
  {"rtxcSnapButton", "rtxcChart", "rtx_cPerMin", "rtx_cPerMin", "rtx_c", "rtx_cPerMin-", "", "", ""},
  {"rtxucSnapButton", "rtxucChart", "rtx_ucPerMin", "rtx_ucPerMin", "rtx_uc", "rtx_ucPerMin-", "", "", ""},
};

// The camera buttons of an automatic run, in its order (the band graphs down then up).
constexpr const char *kAutoOrder[] = {
  "MSnapButton", "SpBSnapButtonDown", "SpBSnapButtonUp", "SSnapButton", "BSnapButton", "SWSnapButton",
  "PMSnapButton", "SNRSnapButton", "CSnapButton", "SESSnapButton", "FSnapButton", "QSnapButton",
  "HSnapButton", "USnapButton", "ESnapButton"};

// Several rows may share a button (SaveLogButton1 has two), and SaveTextPageOf writes every
// matching row. The last field gates a row, so the Custom page is written only while
// DisplayHereButton is on. Rows with an empty autosave field (Vectoring, GInp, GDotInp) never take
// part in automatic runs.
const AutoTextPage kTextPages[] = {
  {"SaveTextButton", "CommandOutput", {"Custom", "Custom", ""}, "CustomCommandsText", "DisplayHereButton"},
  {"SaveLogButton1", "LAttenuationLog", {"LAttenuationLog", "LAttenuationLog", ""}, "AttenuationLogText", ""},
  {"SaveLogButton1", "SAttenuationLog", {"SAttenuationLog", "SAttenuationLog", ""}, "AttenuationLogText", ""},
  {"SaveAveragesButton", "AveragesText", {"AverageErrors", "ErrorText", "AverageErrors-"}, "AverageErrorsText", "DoAverages"},
  {"SaveStatsButton", "StatsText", {"Stats", "Stats", "Stats-"}, "StatsText1", ""},
  {"SaveTDStats", "StatsList", {"ConnectionStats", "StatsText", "ConnectionStats-"}, "ConnectionStatsText", ""},
  {"SaveTDSNR", "SNRList", {"SNR", "SNRText", "SNR-"}, "SNRText", ""},
  {"SaveTDQLN", "QLNList", {"QLN", "QLNText", "QLN-"}, "QLNText", ""},
  {"SaveTDBits", "BitsList", {"Bits", "BitloadingText", "Bits-"}, "BitloadingText", ""},
  {"SaveTDParams", "ParamsList", {"pbParams", "pbParamsText", "pbParams-"}, "pbParamsText", ""},
  {"SaveTDHLog", "HLogList", {"HLog", "HLogText", "HLog-"}, "HLogText", ""},
  {"SaveTDTraffic", "TrafficList", {"Traffic", "TrafficText", "Traffic-"}, "TrafficText", ""},
  {"SaveTDVectoring", "VectoringList", {"Vectoring", "VectoringText", ""}, "", ""},
  {"SaveGInpButton", "GInpList", {"GInpData", "GInpData", ""}, "", ""},
  {"SaveGdotInpData", "GDotInpList", {"GDotInpData", "GDotInpData", ""}, "", ""},
};

// Text pages the clean-up may delete, by name (lower case).
constexpr const char *kOurTextFiles[] = {
  "statstext.txt", "snrtext.txt", "qlntext.txt", "bitloadingtext.txt", "pbparamstext.txt", "hlogtext.txt",
  "traffictext.txt", "custom.txt", "errortext.txt", "attenuationlog.txt"};

// Sub-folders whose old files the clean-up deletes (lower case).
constexpr const char *kCleanedFolders[] = {
  "erroredseconds", "snrm", "snrmperband", "connspeed", "traffic", "bitloading", "bitswaps",
  "swapsperminute", "crc", "fec", "qln", "hlog", "snrpertone", "eventlog", "statstext", "bitstext",
  "pbparamstext", "qlntext", "hlogtext", "snrtext", "traffictext", "attenuationlog"};
// clang-format on

bool Listed(const char *const *begin, const char *const *end, const QString &name) {
  // Exact, case-sensitive comparison; callers lower-case the name first, since the tables are
  // lower case.
  for (auto *p = begin; p != end; ++p)
    if (name == QLatin1String(*p)) return true;
  return false;
}

// The live points of a graph shown restored wait in these files, however long the restore
// is shown; they are never old snapshots.
bool IsLivePointsFile(const QString &name) {
  // Case-sensitive match against the temporary file name of each graph data kind.
  for (const GraphDataKind &k : GraphDataKinds())
    if (name == QLatin1String(k.tempFile)) return true;
  return false;
}

}  // namespace

// Both spans view the static tables, so they stay valid for the whole program.
std::span<const SnapshotGraph> SnapshotGraphs() { return kGraphs; }
std::span<const AutoTextPage> AutoTextPages() { return kTextPages; }

// ---- Schedule -------------------------------------------------------------------------

void SnapshotSchedule::Build(int hours, int minutes, int intervalHours, const QDateTime &now) {
  times_.clear();
  taken_.clear();
  date_ = now.date();
  built_ = {hours, minutes, intervalHours};
  // Worked example: 6:30 every 8 hours gives t=390 and step=480, so the times are 390, 870 and
  // 1350; 1830 is past 1440 and ends the loop. An interval of 0, a negative one or 24 or more
  // keeps only the first time. k<24 caps the list, and a start at or after 24:00 leaves it empty.
  int t = hours * 60 + minutes;
  const int step = intervalHours * 60;
  for (int k = 0; k < 24 && t < 24 * 60; ++k, t += step) {
    times_.push_back(t);
    if (step >= 24 * 60 || step <= 0) break;
  }
  const QTime time = now.time();
  const int nowMinute = time.hour() * 60 + time.minute();
  // A time is marked taken only when now is more than a full minute past it. For 06:30 (390), a
  // build at 06:31:00 leaves it untaken so it still fires, while a build at 06:31:05 marks it
  // taken. Later times give a negative difference and stay untaken.
  for (int m : times_) taken_.push_back(nowMinute - m > 1 || (nowMinute - m == 1 && time.second() > 0));
}

// The first call always rebuilds, because date_ starts invalid and built_ starts at -1s. Only one
// owed time is marked per call, so if ticks stopped for a while, successive calls fire one run
// each until every passed time is taken.
bool SnapshotSchedule::Due(int hours, int minutes, int intervalHours, const QDateTime &now) {
  // A new day, or changed settings, make the schedule afresh.
  if (now.date() != date_ || built_ != std::array{hours, minutes, intervalHours}) Build(hours, minutes, intervalHours, now);
  const QTime time = now.time();
  const int nowMinute = time.hour() * 60 + time.minute();
  for (size_t i = 0; i < times_.size(); ++i) {
    if (nowMinute >= times_[i] && !taken_[i]) {
      taken_[i] = true;
      return true;
    }
  }
  return false;
}

// Answers from a temporary rebuild when Due would rebuild, so this schedule is left unchanged and
// the answer matches what Due will see.
QDateTime SnapshotSchedule::NextTime(int hours, int minutes, int intervalHours, const QDateTime &now) const {
  SnapshotSchedule fresh;
  const SnapshotSchedule *s = this;
  if (now.date() != date_ || built_ != std::array{hours, minutes, intervalHours}) {
    fresh.Build(hours, minutes, intervalHours, now);
    s = &fresh;
  }
  for (size_t i = 0; i < s->times_.size(); ++i)
    if (!s->taken_[i]) return QDateTime(now.date(), QTime(s->times_[i] / 60, s->times_[i] % 60), now.timeSpec());
  // All taken today: the schedule is made afresh on the next day, its first time untaken.
  const int first = hours * 60 + minutes;
  // The % 24 wraps a start of 24:00 or later into the next day's hours, keeping QTime valid.
  return QDateTime(now.date().addDays(1), QTime(first / 60 % 24, first % 60), now.timeSpec());
}

// ---- Pictures -------------------------------------------------------------------------

Snapshots::Snapshots(SnapshotOptions &options, EventLog &log) : paths_(options), log_(log) {}

// False when the chart has no registered painter.
bool Snapshots::Paint(const SnapshotGraph &g, const QString &file) {
  auto it = painters_.find(QLatin1String(g.chart));
  return it != painters_.end() && it->second(file);
}

bool Snapshots::PaintWhole(const QString &chart, const QString &file) {
  auto it = painters_.find(chart);
  if (it == painters_.end()) return false;
  // A hidden name in the same folder, renamed over the old picture once complete.
  const QFileInfo target(file);
  // For "/web/snrm.png" the part file is "/web/.snrm.png.part". If painting or the rename fails,
  // the part file is removed and the old picture is left as it was.
  const QString part = target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
  if (!it->second(part) || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
    QFile::remove(part);
    return false;
  }
  return true;
}

// Returns the first row for the button. The three USnapButton rows are told apart by
// Options.TrafficView, so a view outside 0..2 or an unknown button gives null.
const SnapshotGraph *Snapshots::CameraGraph(const QString &button) const {
  for (const SnapshotGraph &g : kGraphs) {
    if (button != QLatin1String(g.button)) continue;
    if (g.trafficView < 0 || g.trafficView == Options.TrafficView) return &g;
  }
  return nullptr;
}

void Snapshots::DoSnapshots(const QString &sender, bool forWeb, const QDateTime &now) {
  // Reads and clears the flag, so a confirmation set by TakeAutoSnapshots serves only this one
  // call.
  const bool confirmed = std::exchange(folderConfirmed_, false);
  if (Refresh) Refresh(Options);
  // The graph data Save buttons return here, before the snapshot folder is prepared.
  if (const GraphDataKind *kind = GraphDataKindOfButton(sender)) {
    if (GraphData) GraphData->Save(*kind, now, confirmed);
    return;
  }
  if (!PrepareSnapshotFolder(paths_, log_, confirmed)) return;
  const QString ext = QStringLiteral(".png");
  // Without category folders every picture of the run shares one prefix and suffix.
  const SnapshotPath shared = MakeSnapshotPath(paths_, now, QString(), ext, log_);
  const auto fileOf = [&](const SnapshotGraph &g) {
    const SnapshotPath p =
        paths_.CategoryBox ? MakeSnapshotPath(paths_, now, QLatin1String(g.category), ext, log_) : shared;
    return p.prefix + QLatin1String(g.fileName) + p.suffix;
  };

  const bool all = sender == QLatin1String(kSnapallBox);
  if (!all && sender != QLatin1String(kSnapAllConfiguredBox)) {
    const SnapshotGraph *g = CameraGraph(sender);
    // An unknown button, or a chart with no painter, does nothing and logs nothing.
    if (!g || !painters_.count(QLatin1String(g->chart))) return;
    const auto report = [&] {
      log_.SnapshotName = QLatin1String(g->displayName);
      log_.LogEvent(ev::SnapshotFailed);
    };
    if (!Paint(*g, fileOf(*g))) report();
    // The upload copy is tried even when the first picture failed, and each failure is reported,
    // so two failures log the event twice. Automatic runs come through this path too.
    if (paths_.DoUploadSS && !Paint(*g, UploadPath(paths_, QLatin1String(g->uploadName), now, ext))) report();
    return;
  }
  // All-graphs runs: no upload copies, and single failures go unreported.
  for (const SnapshotGraph &g : kGraphs) {
    // Rows with an empty showOption, the camera-only rows, never join all-graphs runs.
    if (!*g.showOption) continue;
    if (g.trafficView >= 0) {
      // Traffic rows join only kSnapallBox runs, only the row for the current view, and only while
      // MonitorTrafficBox is on; configured runs skip them entirely.
      if (!all || g.trafficView != Options.TrafficView || !Options.On(g.showOption)) continue;
    } else if (!Options.On(all ? g.showOption : g.autosave)) {
      continue;
    }
    // The results of PublishForWeb, PaintWhole and Paint are ignored here.
    if (forWeb && PublishForWeb)
      PublishForWeb(QLatin1String(g.chart), Options.WebFolder + QLatin1String(g.webName));
    else if (forWeb)
      PaintWhole(QLatin1String(g.chart), Options.WebFolder + QLatin1String(g.webName));
    else
      Paint(g, fileOf(g));
  }
}

// Writes every row for the button whose needs box is on. Returns false when no row matched, when
// the folder cannot be written (which stops at once, leaving later rows unwritten), or when a page
// other than AverageErrors failed.
bool Snapshots::SaveTextPageOf(const QString &button, const QDateTime &now) {
  bool ok = true;
  bool found = false;
  for (const AutoTextPage &t : kTextPages) {
    if (button != QLatin1String(t.button) || (*t.needs && !Options.On(t.needs))) continue;
    found = true;
    // With no TextOf the text is empty, and splitting it gives one empty line.
    const QString text = TextOf ? TextOf(QLatin1String(t.source)) : QString();
    // One line end throughout, whatever the view holds (a modem's CR LF, a lone CR).
    const PageSave result = SaveTextPage(paths_, log_, now, t.page, WithLineFeeds(text).split(u'\n'), folderConfirmed_);
    if (result == PageSave::FolderUnwritable) return false;
    if (result == PageSave::WriteFailed) {
      // A failed AverageErrors page logs its own event and does not make the result false.
      if (t.page.name == QLatin1String("AverageErrors"))
        log_.LogEvent(ev::UnableToSaveAverageErrorsText);
      else
        ok = false;
    }
  }
  // Logged once per call, however many pages failed.
  if (found && !ok) log_.LogMessage(QStringLiteral("Not all text pages were saved"));
  return found && ok;
}

// ---- Automatic runs -------------------------------------------------------------------

bool Snapshots::TakeAutoSnapshots(const QDateTime &now) {
  // A run that cannot save counts as a run all the same: the next one is due an interval
  // later, not at the next tick. An unwritable folder is said once per spell of failed runs.
  lastAuto_ = now;
  // lastAuto_ is set before any check, so a failed run still restarts the interval.
  const QString folder = SnapshotFolder(paths_);
  if (!IsWritableDir(folder)) {
    // Logs only on the change from working to failing; later failing runs stay quiet.
    if (!std::exchange(autoFailing_, true)) {
      log_.LogEvent(ev::SnapshotDirReadOnly);
      log_.LogMessage(QStringLiteral("Unable to write to snapshots directory ") + folder +
                      QStringLiteral("; automatic snapshots are skipped until it can be written"));
    }
    return false;
  }
  // The recovery message likewise appears once, on the first writable run after failures.
  if (std::exchange(autoFailing_, false))
    log_.LogMessage(QStringLiteral("Automatic snapshots are saved again in ") + folder);
  if (Refresh) Refresh(Options);
  bool saved = false;
  // Each graph goes through the camera-button path, so upload copies are written when DoUploadSS
  // is on. The traffic row's autosave box is the same for all three views, so it passes whichever
  // view is current.
  for (const char *button : kAutoOrder) {
    const SnapshotGraph *g = CameraGraph(QLatin1String(button));
    if (!g || !Options.On(g->autosave)) continue;
    if (g->trafficView >= 0) {
      // The traffic picture shows the view chosen for automatic snapshots; the charts draw
      // synchronously, so no wait for a repaint is needed.
      Options.TrafficView = Options.TrafficSnapView;
      // Options.TrafficView stays at the snapshot view after the run, and DoSnapshots then picks
      // the row for that view.
      if (SelectTrafficView) SelectTrafficView(Options.TrafficSnapView);
    }
    // Set before every call, because DoSnapshots clears it each time.
    folderConfirmed_ = true;
    DoSnapshots(QLatin1String(button), false, now);
    saved = true;
  }
  QStringList done;
  for (const AutoTextPage &t : kTextPages) {
    // SaveTextPageOf writes every row of a button, so a button is passed only once per run; done
    // keeps the attenuation log button from being written twice.
    if (!*t.autosave || !Options.On(t.autosave) || done.contains(QLatin1String(t.button))) continue;
    done << QLatin1String(t.button);
    folderConfirmed_ = true;
    SaveTextPageOf(QLatin1String(t.button), now);
    saved = true;
  }
  // Cleared so a later manual save gets no confirmation left over from this run.
  folderConfirmed_ = false;
  const bool eventLogPage = Options.On("EventLogText");
  // Logged only with PlannedEventsBox on, and only when something was saved or the event log page
  // is on.
  if ((saved || eventLogPage) && Options.On("PlannedEventsBox")) log_.LogEvent(ev::AutoSnapshotsTaken);
  if (eventLogPage) log_.Save();
  // True even when single pictures or pages failed; only an unwritable folder gives false.
  return true;
}

bool Snapshots::Tick(const QDateTime &now) {
  bool due = false;
  if (Options.FirstAtTime) {
    due = schedule_.Due(Options.SnapshotHours, Options.SnapshotMinutes, Options.IntervalHours, now);
  } else {
    if (!lastAuto_.isValid()) lastAuto_ = now;
    due = lastAuto_.secsTo(now) / 60 >= qint64(Options.IntervalHours) * 60;
  }
  if (due) TakeAutoSnapshots(now);
  // The clean-up runs on the first tick, then 24 hours after the last clean-up, which
  // DeleteOldSnapshots records.
  if (Options.DeleteOlderBox && (!lastCleanUp_.isValid() || lastCleanUp_.secsTo(now) >= 24 * 3600))
    DeleteOldSnapshots(now);
  return due;
}

// The earlier of the next automatic run and the next clean-up.
std::optional<QDateTime> Snapshots::NextDue(const QDateTime &now) const {
  QDateTime due;
  const auto earlier = [&due](const QDateTime &t) {
    if (!due.isValid() || t < due) due = t;
  };
  if (Options.FirstAtTime)
    earlier(schedule_.NextTime(Options.SnapshotHours, Options.SnapshotMinutes, Options.IntervalHours, now));
  else
    earlier(lastAuto_.isValid() ? lastAuto_.addSecs(qint64(Options.IntervalHours) * 3600) : now);
  // A clean-up that has never run is due now, matching Tick.
  if (Options.DeleteOlderBox) earlier(lastCleanUp_.isValid() ? lastCleanUp_.addSecs(24 * 3600) : now);
  return due;
}

void Snapshots::OnExit(const QDateTime &now) {
  // Both exit runs may happen, one after the other.
  if (Options.On(kSnapallBox)) DoSnapshots(QLatin1String(kSnapallBox), false, now);
  if (Options.On(kSnapAllConfiguredBox)) DoSnapshots(QLatin1String(kSnapAllConfiguredBox), false, now);
}

// ---- Clean-up -------------------------------------------------------------------------

bool Snapshots::DeleteOldFilesIn(const QString &folder, const QDateTime &cutOff) {
  // Candidates are gathered first and deleted afterwards, so nothing is removed while the iterator
  // is running. Only files directly in the folder are looked at, hidden and system files included.
  QStringList doomed;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // A link is the user's, wherever it points.
    if (info.isSymLink() || !info.isFile() || info.lastModified() >= cutOff) continue;
    const QString name = info.fileName().toLower();
    // Names without a dot, and the graphs' live-point files, are never deleted.
    if (!name.contains(u'.') || IsLivePointsFile(info.fileName())) continue;
    const QString suffix = u'.' + info.suffix();  // as written: "holiday.PNG" is not one of ours
    const bool ours = suffix == QLatin1String(".png") || suffix == QLatin1String(".xml") ||
                      Listed(std::begin(kOurTextFiles), std::end(kOurTextFiles), name) ||
                      name.startsWith(QLatin1String("eventlog"));
    if (ours) doomed << info.filePath();
  }
  bool failed = false;
  // Every file is tried even after a failure, because remove is evaluated first. A failure is
  // reported once per folder.
  for (const QString &file : doomed) failed = !QFile::remove(file) || failed;
  if (failed) {
    log_.FolderName = folder;
    log_.LogEvent(ev::FailedToDeleteSnapshotsInFolder);
  }
  // True when any candidate was found, even if removing it failed.
  return !doomed.isEmpty();
}

bool Snapshots::DeleteOldSnapshots(const QDateTime &now) {
  // Set first, so a missing folder also waits a day before the next try. With OlderDays 7 and now
  // at noon on the 10th, the cut-off is noon on the 3rd.
  lastCleanUp_ = now;
  const QDateTime cutOff = now.addDays(-Options.OlderDays);
  const QString base = SnapshotFolder(paths_);
  // With no folder, or a path that is not a directory, nothing is deleted and nothing is logged.
  if (base.isEmpty() || !QFileInfo(base).isDir()) return false;
  bool deleted = DeleteOldFilesIn(base, cutOff);
  const QFileInfoList folders = QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo &info : folders) {
    if (info.isSymLink()) continue;  // never followed out of the snapshot folder
    const QDateTime modified = info.lastModified();
    const QString name = info.fileName();
    // A folder is treated as a day folder only when its name equals its own modification date in
    // yyyy-MM-dd form; such a folder is removed whole once that date is older than the cut-off.
    if (name == modified.date().toString(QStringLiteral("yyyy-MM-dd"))) {
      if (modified >= cutOff) continue;
      // removeRecursively deletes links inside, never what they point to.
      const bool ok = QDir(info.filePath()).removeRecursively();
      log_.FolderName = info.filePath();
      log_.LogEvent(ok ? ev::DeletedSnapshotsInFolder : ev::FailedToDeleteSnapshotsInFolder);
      deleted = deleted || ok;
    } else if (Listed(std::begin(kCleanedFolders), std::end(kCleanedFolders), name.toLower())) {
      deleted = DeleteOldFilesIn(info.filePath(), cutOff) || deleted;
    }
  }
  // One summary message per clean-up, and only when something was found.
  if (deleted)
    log_.LogMessage(QStringLiteral("Snapshots older than ") + QString::number(Options.OlderDays) +
                    QStringLiteral(" days deleted"));
  return deleted;
}

}  // namespace quellar
