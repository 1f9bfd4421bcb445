#include <gtest/gtest.h>

#include <QSet>
#include <vector>

#include "settings/settings.h"

namespace quellar {
namespace {

// Two rows with the same key in one section would overwrite each other in the file, and two
// controls with one object name would bind to the same setting.
TEST(SettingTable, KeysAndNamesAreUnique) {
  QSet<QString> names, keys;
  for (const SettingDef &d : AllSettingDefs()) {
    const QString section = QString::fromLatin1(SectionOf(d.group));
    auto addKey = [&](const char *key) {
      const QString k = section + u'|' + QString::fromLatin1(key).toLower();
      EXPECT_FALSE(keys.contains(k)) << qPrintable(k);
      keys.insert(k);
    };
    auto addName = [&](const char *name) {
      EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
      names.insert(QString::fromLatin1(name));
      ASSERT_TRUE(FindComponent(QString::fromLatin1(name))) << name;
    };
    addName(d.name);
    if (d.key) addKey(d.key);
    if (d.kind == SettingKind::Bool && d.extra) addName(d.extra);
    for (const ChoiceOption &o : d.options) {
      if (o.component) addName(o.component);
      if (d.kind == SettingKind::ChoiceKeys && o.key) addKey(o.key);
    }
  }
  EXPECT_GT(names.size(), kSettingCount);
}

TEST(Settings, DefaultsComeFromTheTableAndTheConfigurationFolder) {
  const Settings s(QStringLiteral("/home/u/.quellar"));
  EXPECT_EQ(s.ConfigFolder(), QStringLiteral("/home/u/.quellar/"));
  EXPECT_EQ(s.SampleRateEdit(), 30);
  EXPECT_EQ(s.EmailSubjectEdit(), QStringLiteral("Quellar alert"));
  EXPECT_EQ(s.WebserverPortEdit(), QStringLiteral("55555"));
  EXPECT_EQ(s.Commandbox(), kCommandStyleNotConfigured);
  EXPECT_EQ(s.SnapshotTiming(), SnapTiming::StartofRecording);
  EXPECT_TRUE(s.SingleButton());
  EXPECT_EQ(s.SnapDirEdit(), QStringLiteral("/home/u/.quellar/Snapshots/"));
  EXPECT_EQ(s.DataFolderEdit(), QStringLiteral("/home/u/.quellar/DataStore/"));
  EXPECT_EQ(s.WebserverDirEdit(), QStringLiteral("/home/u/.quellar/Webserver/"));
  EXPECT_EQ(s.DownloadDirEdit(), QStringLiteral("/home/u/.quellar/"));
  // The FEC limit's control starts at 200, so its default of 100 is held as 200.
  EXPECT_EQ(s.FECClip(), 200);
}

TEST(Settings, SettersNormaliseAndAnnounceRealChanges) {
  Settings s(QStringLiteral("/c/"));
  std::vector<SettingId> changed;
  QObject::connect(&s, &Settings::Changed, [&](SettingId id) { changed.push_back(id); });

  s.SetThicknessEdit(7);  // range 1..3
  EXPECT_EQ(s.ThicknessEdit(), 3);
  s.SetThicknessEdit(3);  // no change, no signal
  s.SetSnapDirEdit(QStringLiteral("/data/snaps"));
  EXPECT_EQ(s.SnapDirEdit(), QStringLiteral("/data/snaps/"));
  s.SetSSSecurity(UploadSecurity::Sftp);
  EXPECT_EQ(changed, (std::vector{SettingId::ThicknessEdit, SettingId::SnapDirEdit, SettingId::SSSecurity}));

  // Values that do not fit are refused and change nothing.
  EXPECT_FALSE(s.Set(SettingId::SSSecurity, 4));
  EXPECT_FALSE(s.Set(SettingId::Commandbox, -1));
  EXPECT_EQ(s.SSSecurity(), UploadSecurity::Sftp);
  EXPECT_EQ(changed.size(), 3u);

  SettingValues v = s.Values();
  v.DoQLN = true;
  v.IPedit = QStringLiteral("192.168.1.1");
  s.SetValues(v);
  EXPECT_EQ(changed.size(), 5u);
  EXPECT_EQ(s.Values(), v);
}

TEST(Settings, ControlsBindByObjectName) {
  Settings s(QStringLiteral("/c/"));
  struct Case {
    const char *name;
    QVariant set;
    const char *read;
    QVariant expected;
  };
  const Case cases[] = {
      {"SampleRateEdit", 45, "SampleRateEdit", 45},
      {"Passwordedit", QStringLiteral("pw"), "Passwordedit", QStringLiteral("pw")},
      // a radio pair stored as one boolean: the partner is its negation
      {"Nameorder", true, "Dateorder", false},
      {"Dateorder", true, "Nameorder", false},
      // one button of a choice: checking it chooses it, unchecking leaves the choice alone
      {"SSTLSButton", true, "SSSecurity", static_cast<int>(UploadSecurity::FtpTls)},
      {"SSTLSButton", false, "SSTLSButton", true},
      {"PerMonth", true, "PerMinute", false},
      {"SNRMEitherButton", true, "SNRMOption", static_cast<int>(MarginWatch::Either)},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(s.Set(QString::fromLatin1(c.name), c.set)) << c.name;
    EXPECT_EQ(s.Get(QString::fromLatin1(c.read)), c.expected) << c.name << " -> " << c.read;
  }
  EXPECT_EQ(s.TrafficSnapView(), TrafficView::PerMonth);
  EXPECT_FALSE(s.Get(QStringLiteral("NoSuchControl")).isValid());
  EXPECT_FALSE(s.Set(QStringLiteral("NoSuchControl"), 1));
}

}  // namespace
}  // namespace quellar
