// `quellar tones`: the per-tone history from the shell. It only reads: the file is left as it
// is, so it can run beside a recording copy of Quellar that appends to it.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

#include "app/commands.h"
#include "common/eventlog.h"
#include "history/tonechanges.h"
#include "history/tonehistory.h"
#include "settings/settingsfile.h"

namespace quellar::app {

namespace {

// Prints the problem and the usage line to standard error and returns the usage exit code; every
// failure below returns through it: bad arguments, a time with no stored reading, a missing table.
int Refuse(const QString &text) {
  std::fprintf(stderr, "quellar tones: %s\nusage: quellar tones --list | [--kind snr|qln|hlog|bits] "
                       "[--at T | --diff T1 T2] [--format json|csv]   [--config DIR]\n",
               text.toUtf8().constData());
  return kUsageExitCode;
}

// "2026-12-14 02:10:00": how a reading's time is listed and given back.
QString ListedTime(DateTime t) { return ToQDateTime(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Finds the entry a time word names: "first" and "latest" are the first and last entries, and any
// other word must equal a listed time exactly, e.g. "2026-12-14 02:10:00". Null on an empty
// history or when nothing matches.
const ToneHistory::Entry *FindTime(const ToneHistory &h, const QString &word) {
  if (h.Entries().empty()) return nullptr;
  if (word == u"first") return &h.Entries().front();
  if (word == u"latest") return &h.Entries().back();
  for (const ToneHistory::Entry &e : h.Entries())
    if (ListedTime(e.Time) == word) return &e;
  return nullptr;
}

// Rounds to two decimals for JSON, e.g. 3.456 becomes 3.46; NaN or infinity becomes a JSON null
// rather than a number.
QJsonValue Number(float v) { return std::isfinite(v) ? QJsonValue(std::round(double(v) * 100) / 100) : QJsonValue(); }

// CSV counterpart: two fixed decimals, and an empty field for a value that is not finite.
QString CsvNumber(float v) { return std::isfinite(v) ? QString::number(double(v), 'f', 2) : QString(); }

}  // namespace

int RunTonesCommand(int argc, char **argv, const CommandLine &line) {
  QCoreApplication app(argc, argv);
  const QStringList &w = line.toneWords;
  // json stays false unless --format json is given, so CSV is the default.
  bool list = false, json = false;
  int kind = ttSNR;
  QStringList at, diff;
  for (int i = 0; i < w.size(); ++i) {
    const QString &word = w[i];
    // Takes the word after the current one and moves i past it; at the end of the list it gives an
    // empty string, which the emptiness check after the loop refuses for --at and --diff.
    auto value = [&]() -> QString { return i + 1 < w.size() ? w[++i] : QString(); };
    if (word == u"--list") {
      list = true;
    } else if (word == u"--kind") {
      kind = ToneTableFromName(value());
      if (kind < 0) return Refuse(QStringLiteral("--kind takes snr, qln, hlog or bits"));
    } else if (word == u"--format") {
      const QString f = value();
      if (f != u"json" && f != u"csv") return Refuse(QStringLiteral("--format takes json or csv"));
      json = f == u"json";
    } else if (word == u"--at") {
      at << value();
    } else if (word == u"--diff") {
      // Both times are taken even if only one follows; the missing one comes back empty and is
      // refused by the emptiness check.
      diff << value() << value();
    } else {
      return Refuse(QStringLiteral("unknown word \"%1\"").arg(word));
    }
  }
  // Only one of the three modes may be used, and each only once: a second --at makes at hold two
  // entries, and a second --diff makes diff hold four.
  if ((list && (!at.isEmpty() || !diff.isEmpty())) || (!at.isEmpty() && !diff.isEmpty()) || at.size() > 1 ||
      diff.size() > 2)
    return Refuse(QStringLiteral("--list, --at and --diff go alone"));
  for (const QString &t : at + diff)
    if (t.isEmpty()) return Refuse(QStringLiteral("--at takes a time, --diff two"));

  const QString dir = line.configDir.isEmpty() ? FindConfigFolder(false).path : line.configDir;
  EventLog log;
  ToneHistory history(dir, log);
  history.Load(true);
  // The load's log lines go to standard error with everything up to and including their first tab
  // dropped.
  for (const QString &l : log.Lines()) std::fprintf(stderr, "%s\n", l.section(u'\t', 1).toUtf8().constData());

  if (list) {
    for (const ToneHistory::Entry &e : history.Entries())
      std::printf("%s\t%s\t%s\n", qPrintable(ListedTime(e.Time)), qPrintable(ToneMomentText(e.Moments)),
                  e.Name.toUtf8().constData());
    return 0;
  }
  // Resolves a time word to its stored reading; empty when the word names no entry or that entry's
  // reading cannot be had.
  auto reading = [&](const QString &word) -> std::optional<ToneReading> {
    const ToneHistory::Entry *e = FindTime(history, word);
    return e ? history.Reading(e->Id) : std::nullopt;
  };
  const QString name = ToneTableName(kind);

  if (!diff.isEmpty()) {
    const std::optional<ToneReading> from = reading(diff[0]), to = reading(diff[1]);
    // Names whichever of the two times failed, the first one when both did.
    if (!from || !to) return Refuse(QStringLiteral("no stored reading at %1").arg(!from ? diff[0] : diff[1]));
    if (!from->Has(kind) || !to->Has(kind)) return Refuse(QStringLiteral("the readings do not both hold %1").arg(name));
    // The change thresholds come from the settings file in the same folder, read without creating
    // any folders.
    Settings settings(dir);
    LoadOptions options;
    options.createFolders = false;
    LoadSettings(settings, dir + QLatin1String(kSettingsFileName), log, options);
    const ToneChangeOptions thresholds{settings.ToneSNRFallEdit(), settings.ToneQLNRiseEdit(),
                                       settings.ToneHLogChangeEdit(), settings.ToneWidthEdit()};
    const std::vector<float> &a = from->Tables[size_t(kind)], &b = to->Tables[size_t(kind)];
    // Tables of different lengths are compared only over the shorter one; each value is the second
    // reading minus the first, e.g. 30.5 then 27.25 gives -3.25.
    const size_t tones = std::min(a.size(), b.size());
    if (json) {
      QJsonArray values, changes;
      for (size_t t = 0; t < tones; ++t) values.append(Number(b[t] - a[t]));
      // Each change's size is rounded to one decimal, e.g. 4.26 gives 4.3.
      for (const ToneChange &c : FindToneChanges(*to, *from, thresholds))
        changes.append(QJsonObject{{"kind", ToneTableName(c.Kind)}, {"first", c.First}, {"last", c.Last},
                                   {"db", std::round(c.Db * 10) / 10}});
      const QJsonObject o{{"kind", name}, {"from", ListedTime(from->Time)}, {"to", ListedTime(to->Time)},
                          {"difference", values}, {"changes", changes}};
      std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
      std::printf("tone,%s difference\n", qPrintable(name));
      for (size_t t = 0; t < tones; ++t) std::printf("%zu,%s\n", t, qPrintable(CsvNumber(b[t] - a[t])));
    }
    return 0;
  }

  // Without --at, the reading of the last entry is shown.
  const QString word = at.isEmpty() ? QStringLiteral("latest") : at[0];
  const std::optional<ToneReading> r = reading(word);
  // An empty history gets its own message rather than the one for a time that matched nothing.
  if (!r) return Refuse(history.Entries().empty() ? QStringLiteral("the history holds no readings")
                                                  : QStringLiteral("no stored reading at %1").arg(word));
  if (!r->Has(kind)) return Refuse(QStringLiteral("the reading at %1 holds no %2").arg(ListedTime(r->Time), name));
  const std::vector<float> &v = r->Tables[size_t(kind)];
  if (json) {
    QJsonArray values;
    for (float x : v) values.append(Number(x));
    const QJsonObject o{{"kind", name}, {"time", ListedTime(r->Time)}, {"moments", ToneMomentText(r->Moments)},
                        {"name", r->Name}, {"values", values}};
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
  } else {
    std::printf("tone,%s\n", qPrintable(name));
    // The first column is the tone's index in the table, counted from 0.
    for (size_t t = 0; t < v.size(); ++t) std::printf("%zu,%s\n", t, qPrintable(CsvNumber(v[t])));
  }
  return 0;
}

}  // namespace quellar::app
