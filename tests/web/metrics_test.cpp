// The /metrics text: names and labels as the dashboards expect them, nothing for figures not
// read yet, label values escaped, and the whole accepted by Prometheus' own checker. And what
// ships for watching several lines: the rules pass promtool's checks and unit tests, with
// every alert shown firing and staying silent, and the dashboard reads only figures that
// exist, one row per line.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "parsing/linestats.h"
#include "support/testsupport.h"
#include "web/metrics.h"

namespace quellar {
namespace {

// Sets every field so each metric family appears; the mode text carries a quote and a backslash to
// exercise label escaping, the upstream line attenuation is a read 0.0 that must still print, and
// rates are in bit/s.
LineMetrics Full() {
  LineMetrics m;
  m.Up = true;
  m.UptimeSeconds = 86400;
  m.DataRate = {79999000.0, 19999000.0};
  m.MaxDataRate = {104000000.0, 36000000.0};
  m.SnrMargin = {6.1, 9.4};
  m.LineAttenuation = {12.5, 0.0};
  m.SignalAttenuation = {12.1, 11.0};
  m.TransmitPower = {14.2, 6.8};
  m.InterleaveDepth = {1, 1};
  m.LineInfo = LineMetrics::Info{"VDSL2", "VDSL2 \"Annex B\"\\x", "17a"};
  m.ErroredSeconds = {12, 3};
  m.SeverelyErroredSeconds = {1, 0};
  m.UnavailableSeconds = {40, 40};
  m.CrcErrors = {120, 7};
  m.HecErrors = {0, 2};
  m.FecCorrections = {123456, 789};
  m.BandMargins = {{"U0", 8.5}, {"D1", 6.2}};
  m.Resyncs = 2;
  m.SamplesOk = 10;
  m.SamplesFailed = 1;
  m.LastSampleTimestamp = 1765713600.5;
  return m;
}

TEST(Metrics, NamesAndLabelsAsDashboardsExpect) {
  const std::string text = RenderMetrics(Full());
  // Each expected line is searched for anywhere in the text, so order is not checked; the mode
  // label shows the escaping, VDSL2 "Annex B"\x becoming VDSL2 \"Annex B\"\\x, and the last two
  // entries require TYPE headers.
  const char *lines[] = {
      "dsl_up 1\n",
      "dsl_uptime_seconds 86400\n",
      "dsl_datarate{direction=\"down\"} 79999000\n",
      "dsl_max_datarate{direction=\"up\"} 36000000\n",
      "dsl_signal_to_noise_margin_db{direction=\"down\"} 6.1\n",
      "dsl_signal_to_noise_margin_db{direction=\"up\"} 9.4\n",
      "dsl_line_attenuation_db{direction=\"up\"} 0\n",
      "dsl_signal_attenuation_db{direction=\"down\"} 12.1\n",
      "dsl_aggregated_transmit_power_db{direction=\"down\"} 14.2\n",
      "dsl_interleave_depth{direction=\"up\"} 1\n",
      "dsl_line_info{standard=\"VDSL2\",mode=\"VDSL2 \\\"Annex B\\\"\\\\x\",profile=\"17a\"} 1\n",
      "dsl_error_seconds_total{err=\"errored\",loc=\"near\"} 12\n",
      "dsl_error_seconds_total{err=\"severely errored\",loc=\"far\"} 0\n",
      "dsl_error_seconds_total{err=\"unavailable\",loc=\"near\"} 40\n",
      "dsl_errors_total{err=\"non pre-emptive crc error\",loc=\"near\"} 120\n",
      "dsl_errors_total{err=\"header error code error\",loc=\"far\"} 2\n",
      "quellar_fec_corrections_total{direction=\"down\"} 123456\n",
      "dsl_snr_margin_band_db{band=\"U0\"} 8.5\n",
      "quellar_resyncs_total 2\n",
      "quellar_samples_total{result=\"ok\"} 10\n",
      "quellar_samples_total{result=\"failed\"} 1\n",
      "quellar_last_sample_timestamp_seconds 1765713600.5\n",
      "# TYPE dsl_errors_total counter\n",
      "# TYPE dsl_signal_to_noise_margin_db gauge\n",
  };
  for (const char *line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

// Only the downstream SNR is set; each optional left empty must drop its sample rather than print
// 0, and a family with no sample loses even its HELP line.
TEST(Metrics, FiguresNotReadAreLeftOutNotZero) {
  LineMetrics m;
  m.SnrMargin.Down = 5.0;  // the line gave one direction only
  const std::string text = RenderMetrics(m);
  EXPECT_NE(text.find("dsl_signal_to_noise_margin_db{direction=\"down\"} 5\n"), std::string::npos);
  for (const char *absent : {"direction=\"up\"", "dsl_up", "dsl_datarate", "dsl_errors_total", "dsl_line_info",
                             "quellar_last_sample", "quellar_resyncs_total", "HELP dsl_uptime_seconds"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // The sample counters are plain numbers, not optionals, so the failed count still prints as 0.
  EXPECT_NE(text.find("quellar_samples_total{result=\"failed\"} 0\n"), std::string::npos);
}

TEST(Metrics, FilledFromTheParsedStatistics) {
  // A fresh LineStats must fill nothing; EXPECT_FALSE over the OR holds only if every listed
  // optional stayed empty.
  LineStats s;  // a fresh record: "Not yet determined" and empty texts are no figures
  LineMetrics none;
  FillFromStats(s, none);
  EXPECT_FALSE(none.LineAttenuation.Down || none.SnrMargin.Down || none.DataRate.Down || none.UptimeSeconds);
  EXPECT_FALSE(none.CrcErrors.Down || none.LineInfo);

  // Each text is parsed on its own: "6,1" with a decimal comma becomes 6.1, speeds in kbit/s are
  // multiplied by 1000 (79999 to 79999000), and "N/A" leaves the figure empty.
  s.SnrMarginDownText = QStringLiteral("6,1");  // a locale with a decimal comma
  s.SnrMarginUpText = QStringLiteral("9.4");
  s.SpeedDownText = QStringLiteral("79999");
  s.SpeedUpText = QStringLiteral("19999");
  s.AttenuationDown = QStringLiteral("12.5");
  s.SignalAttenuationUp = QStringLiteral("N/A");
  s.ModeClass = 2;
  s.DslMode = QStringLiteral("VDSL2 Annex B");
  s.Vdsl2Profile = QStringLiteral("Profile 17a");
  // First fills the downstream and Second the upstream figure; -1 marks a side the line lacks, so
  // CrcErrors.Up stays empty.
  NumberPair crc;
  crc.First = 120;
  crc.Second = -1;  // not on this line
  s.SetCounter(StatsCounter::CRC, crc);
  LineMetrics m;
  FillFromStats(s, m);
  EXPECT_DOUBLE_EQ(*m.SnrMargin.Down, 6.1);
  EXPECT_DOUBLE_EQ(*m.SnrMargin.Up, 9.4);
  EXPECT_DOUBLE_EQ(*m.DataRate.Down, 79999000.0);  // kbit/s become bit/s
  EXPECT_DOUBLE_EQ(*m.LineAttenuation.Down, 12.5);
  EXPECT_FALSE(m.SignalAttenuation.Up);
  // With these inputs the standard comes out as "VDSL2" while the profile keeps its whole text,
  // "Profile" included.
  ASSERT_TRUE(m.LineInfo);
  EXPECT_EQ(m.LineInfo->Standard, "VDSL2");
  EXPECT_EQ(m.LineInfo->Profile, "Profile 17a");
  EXPECT_DOUBLE_EQ(*m.CrcErrors.Down, 120);
  EXPECT_FALSE(m.CrcErrors.Up);
}

// Several lines scraped by one Prometheus: every sample, of every family, names its line
// first, the name escaped as the text format wants it.
TEST(Metrics, EverySampleNamesItsLine) {
  // Each line name paired with the label text it must become: quote, backslash and newline are
  // escaped, and non-ASCII text passes unchanged.
  const std::pair<const char *, const char *> names[] = {
      {"home", "home"},
      {"Lab \"2\"", "Lab \\\"2\\\""},
      {"C:\\lines\\b", "C:\\\\lines\\\\b"},
      {"two\nlines", "two\\nlines"},
      {"Büro Süd – 東京", "Büro Süd – 東京"},
  };
  for (auto [name, escaped] : names) {
    LineMetrics m = Full();
    m.Line = name;
    const std::string text = RenderMetrics(m);
    // The label has to open the braces, so "line" precedes every other label, as the band margin
    // check below shows with band following after a comma.
    const std::string label = std::string("{line=\"") + escaped + '"';
    int samples = 0;
    size_t start = 0;
    // Walks the text one newline-terminated line at a time and skips # lines, so only samples are
    // counted and checked.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line.starts_with('#')) continue;
      ++samples;
      EXPECT_NE(line.find(label), std::string::npos) << line;
    }
    // Requiring more than 25 samples keeps the loop from passing on a nearly empty rendering.
    EXPECT_GT(samples, 25) << name;
    // A family with no labels of its own gets the line label alone, closed right after it.
    EXPECT_NE(text.find("dsl_up" + label + "} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dsl_snr_margin_band_db" + label + ",band=\"U0\"} 8.5\n"), std::string::npos) << text;
  }
}

// A figure prints as the modem wrote it, whatever type carries it: the band margins come as
// floats (as the band graphs keep them), the other figures as doubles.
TEST(Metrics, FiguresPrintAsRead) {
  // Each value as float, as double, and the text both must print as; 9.9f widened to double is
  // 9.8999996185302734375, so printing the float through its double form would fail, and 6.0 must
  // print as "6".
  struct Case {
    float asFloat;
    double asDouble;
    const char *text;
  } cases[] = {{9.9f, 9.9, "9.9"},     {0.1f, 0.1, "0.1"},       {-3.2f, -3.2, "-3.2"}, {12.3f, 12.3, "12.3"},
               {-0.7f, -0.7, "-0.7"},  {102.4f, 102.4, "102.4"}, {6.0f, 6.0, "6"},      {25.55f, 25.55, "25.55"}};
  for (const Case &c : cases) {
    LineMetrics m;
    m.BandMargins = {{"D1", c.asFloat}};
    m.SnrMargin.Down = c.asDouble;
    const std::string text = RenderMetrics(m);
    for (const std::string line : {"dsl_snr_margin_band_db{band=\"D1\"} ", "dsl_signal_to_noise_margin_db{direction=\"down\"} "})
      EXPECT_NE(text.find(line + c.text + "\n"), std::string::npos) << line << c.text << "\nin:\n" << text;
  }
}

// Feeds promtool check metrics three renderings on standard input: the full one, an empty
// LineMetrics, and one whose line name holds a quote, a backslash, non-ASCII letters and a
// newline; a missing promtool fails the test rather than skipping it.
TEST(Metrics, PromtoolAcceptsTheText) {
  const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
  ASSERT_FALSE(promtool.isEmpty()) << "promtool is missing (Debian package prometheus, scripts/deps.sh)";
  LineMetrics named = Full();
  named.Line = "Lab \"2\" \\ Büro\nSüd";
  for (const LineMetrics &m : {Full(), LineMetrics{}, named}) {
    QProcess p;
    p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write(QByteArray::fromStdString(RenderMetrics(m)));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData() << p.readAllStandardError().constData();
    // The checker's lint findings are printed too: none are expected.
    EXPECT_TRUE(p.readAllStandardOutput().trimmed().isEmpty());
  }
}

// Runs promtool in the prometheus data folder so relative rule file names resolve, with errors
// merged into the returned text; on timeout exitCode keeps the caller's value, which is why
// callers preset it to -1.
QString Promtool(const QStringList &args, int *exitCode) {
  QProcess p;
  p.setWorkingDirectory(test::DataPath(QStringLiteral("prometheus")));
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStandardPaths::findExecutable(QStringLiteral("promtool")), args);
  if (!p.waitForFinished(60000)) return QStringLiteral("promtool did not finish");
  *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAll());
}

// An unreadable file gives an empty string, which the tests below catch with their emptiness
// assertions.
QString ReadData(const QString &relative) {
  QFile f(test::DataPath(relative));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(FleetRules, PassPromtoolsCheckAndTheirUnitTests) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty())
      << "promtool is missing (Debian package prometheus, scripts/deps.sh)";
  int exitCode = -1;
  // Checking the rules must exit 0 and report SUCCESS before their unit test file runs.
  QString said = Promtool({"check", "rules", "quellar-rules.yml"}, &exitCode);
  EXPECT_EQ(exitCode, 0) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("SUCCESS"))) << said.toStdString();
  exitCode = -1;
  said = Promtool({"test", "rules", "quellar-rules.test.yml"}, &exitCode);
  EXPECT_EQ(exitCode, 0) << said.toStdString();
}

// An alert added to the rules without its unit tests would pass promtool unseen.
TEST(FleetRules, EveryAlertIsTestedFiringAndSilent) {
  const QString rules = ReadData(QStringLiteral("prometheus/quellar-rules.yml"));
  const QString tests = ReadData(QStringLiteral("prometheus/quellar-rules.test.yml"));
  QStringList alerts;
  // Only lines holding exactly "- alert: Name" count, the name made of word characters;
  // MultilineOption makes ^ and $ match at each line.
  static const QRegularExpression alert(QStringLiteral("^\\s*- alert: (\\w+)$"), QRegularExpression::MultilineOption);
  for (auto it = alert.globalMatch(rules); it.hasNext();) alerts << it.next().captured(1);
  // Without this an empty or unreadable rules file would pass with no alert checked.
  ASSERT_FALSE(alerts.isEmpty());
  for (const QString &name : alerts) {
    // For each alert the test file must hold "alertname: Name" with exp_alerts on the next line,
    // once as an empty list (silent) and once with an alert whose exp_labels include line: home
    // (firing).
    const QString at = QStringLiteral("alertname: ") + name + QStringLiteral("\n\\s*exp_alerts:");
    EXPECT_TRUE(tests.contains(QRegularExpression(at + QStringLiteral(" \\[\\]\n")))) << name.toStdString() << " never silent";
    EXPECT_TRUE(tests.contains(QRegularExpression(at + QStringLiteral("\n\\s*- exp_labels: \\{[^}]*line: home"))))
        << name.toStdString() << " never fires";
  }
}

// The dashboard: one row per line (a repeated row over the "line" variable), every query
// limited to that row's line, and every figure it reads one that /metrics gives or the
// rules record.
TEST(FleetDashboard, OneRowPerLineOverFiguresThatExist) {
  // Invalid JSON or an unreadable file yields an empty object, which the assertion below catches.
  const QJsonObject dash = QJsonDocument::fromJson(ReadData(QStringLiteral("grafana/quellar-dashboard.json")).toUtf8()).object();
  ASSERT_FALSE(dash.isEmpty());
  QJsonObject line;
  // Finds the "line" template variable; if several share that name, the last one wins.
  for (const QJsonValue &v : dash[QStringLiteral("templating")][QStringLiteral("list")].toArray())
    if (v[QStringLiteral("name")] == QStringLiteral("line")) line = v.toObject();
  // Multi-select and "All" let one view show several lines, whose values come from a label_values
  // query.
  EXPECT_TRUE(line[QStringLiteral("multi")].toBool() && line[QStringLiteral("includeAll")].toBool());
  EXPECT_TRUE(line[QStringLiteral("definition")].toString().startsWith(QStringLiteral("label_values(")));
  const QJsonArray panels = dash[QStringLiteral("panels")].toArray();
  // The first panel must be the row repeated over "line" and no later panel a row, so every other
  // panel sits inside that repeated row.
  ASSERT_GE(panels.size(), 8);
  EXPECT_EQ(panels[0][QStringLiteral("type")], QStringLiteral("row"));
  EXPECT_EQ(panels[0][QStringLiteral("repeat")], QStringLiteral("line"));
  for (qsizetype i = 1; i < panels.size(); ++i) EXPECT_NE(panels[i][QStringLiteral("type")], QStringLiteral("row"));

  // Renders a full record for line "home" so every exported family's TYPE header is there to check
  // names against.
  LineMetrics everything = Full();
  everything.Line = "home";
  const QString exported = QString::fromStdString(RenderMetrics(everything));
  const QString rules = ReadData(QStringLiteral("prometheus/quellar-rules.yml"));
  const QStringList exprs = test::DashboardExpressions(test::DataPath(QStringLiteral("grafana/quellar-dashboard.json")));
  ASSERT_GE(exprs.size(), 10);
  // Matches a metric name followed by a braced label list; a bare name without braces is not
  // matched, so each expression needs at least one braced selector.
  static const QRegularExpression selector(QStringLiteral("([a-zA-Z_:][a-zA-Z0-9_:]*)\\{([^}]*)\\}"));
  for (const QString &expr : exprs) {
    int selectors = 0;
    for (auto it = selector.globalMatch(expr); it.hasNext();) {
      const auto m = it.next();
      ++selectors;
      // Each selector must match line with =~, so a variable holding several lines selects them
      // all.
      EXPECT_TRUE(m.captured(2).contains(QStringLiteral("line=~\"$line\""))) << expr.toStdString();
      const QString name = m.captured(1);
      // The trailing space or newline makes the match exact, so a name that is only a prefix of an
      // exported or recorded one does not pass.
      EXPECT_TRUE(exported.contains(QStringLiteral("# TYPE ") + name + u' ') ||
                  rules.contains(QStringLiteral("record: ") + name + u'\n'))
          << name.toStdString() << " is neither exported nor recorded";
    }
    EXPECT_GE(selectors, 1) << expr.toStdString();
  }
}

}  // namespace
}  // namespace quellar
