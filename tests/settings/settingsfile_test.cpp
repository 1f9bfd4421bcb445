/*
 * Tests how settings are read from and written to the settings file, using a temporary
 * configuration folder for each test. The fixture writes raw ini text, loads it into a new
 * Settings built for that folder, and checks the getters and the event log. Save tests change
 * values, call SaveSettings, read the file back and reload it. SaveHooks let tests swap out the
 * file write or throw before a group is saved, which simulates crashes and partial failures. The
 * last test points HOME at a temporary folder and checks where FindConfigFolder puts the
 * configuration.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "common/eventlog.h"
#include "settings/passwordcipher.h"
#include "settings/settingsfile.h"

namespace quellar {
namespace {

// Each test gets a fresh temporary folder. dir_ must stay declared before folder_ and path_,
// because both are built from dir_.path() in declaration order.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The group-failure tests expect the event log to be saved under folder_. This setting points
    // the log's snapshot folder there, so nothing is written outside the temporary folder.
    log_.Options().SnapDirEdit = folder_;
  }

  // The file is truncated on every call, so each LoadRules case sees only its own text. A failed
  // open aborts only this helper, not the calling test.
  void WriteIni(const QByteArray &text) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // A missing or unreadable file reads as an empty array, so comparing against earlier contents
  // still works after a removal.
  QByteArray ReadIni() const {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A new Settings is built on every call, so no value carries over from an earlier load. With the
  // default options no router model list is passed.
  std::unique_ptr<Settings> Load(const LoadOptions &options = {}) {
    auto s = std::make_unique<Settings>(folder_);
    LoadSettings(*s, path_, log_, options);
    return s;
  }
  // Searches for a substring in every line logged so far. The log builds up across loads within a
  // test unless it is cleared, as the router test does.
  bool Logged(const QString &text) const {
    return std::any_of(log_.Lines().begin(), log_.Lines().end(), [&](const QString &l) { return l.contains(text); });
  }
  // Only the permission bits are kept, through the 0777 mask. A failed stat gives 0, so a missing
  // file never matches an expected 0600.
  static unsigned Mode(const QString &path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  QTemporaryDir dir_;
  // The trailing slash lets tests append names directly, as in folder_ + "Webserver/".
  const QString folder_ = dir_.path() + u'/';
  const QString path_ = folder_ + QLatin1String(kSettingsFileName);
  EventLog log_;
};

// The names of the settings whose values differ.
QStringList Differences(const Settings &a, const Settings &b) {
  // Compares each defined setting's stored QVariant. An empty result means the two objects agree
  // on every key.
  QStringList out;
  for (const SettingDef &d : AllSettingDefs())
    if (a.Get(d.id) != b.Get(d.id)) out << QString::fromLatin1(d.name);
  return out;
}

// Without a settings file every key takes the value the settings file's documentation gives
// it; the expectations are written out here, key by key, as a save would write them.
TEST_F(SettingsFile, MissingFileGivesTheDocumentedDefaults) {
  // ShowSettingsLines yields lines of the form "[section] Key=value", which the expectations below
  // match exactly.
  const auto s = Load();
  const QStringList shown = ShowSettingsLines(*s, path_);
  const QString config = folder_;
  const std::pair<const char *, QString> expected[] = {
      {"[login] TelnetPort", "23"},
      {"[login] Transport", "telnet"},
      {"[login] SSHKeyFile", ""},
      {"[login] Shelltext", "sh"},
      {"[login] Usesecondstage", "0"},
      {"[login] Thomson", "0"},
      {"[login] Encrypted", "1"},  // a load ends ready to write enciphered passwords
      {"[login] Synchronise", "0"},
      {"[graphs] Samplerate", "30000"},
      {"[special login] TelnetPort", "23"},
      {"[special login] Delay time", "100"},
      {"[special login] Use special", "0"},
      {"[graphs] Hoursperpage", "2"},
      {"[graphs] Daysperpage", "0"},
      {"[graphs] Thickness", "1"},
      {"[graphs] Fontname", "default"},
      {"[graphs] TextFontname", "Monospace"},
      {"[graphs] ShowSNRmargin", "1"},
      {"[graphs] ShowSpeed", "1"},
      {"[graphs] ShowCRC", "0"},
      {"[graphs] ShowQLN", "0"},
      {"[graphs] System uptime", "1"},
      {"[graphs] MarginClipValue", "20"},
      {"[graphs] MaxYValue", "10"},
      {"[graphs] MinYValue", "0"},
      {"[graphs] CRCClipValue", "20"},
      {"[graphs] SESClipValue", "100"},
      {"[graphs] PMClipValue", "100"},
      {"[graphs] rtxucClipValue", "20"},
      {"[graphs] Tones per pixel", "-1"},
      {"[graphs] UseFECClipping", "1"},
      {"[graphs] CRC per sample", "0"},
      {"[graphs] Snapshot height", "400"},
      {"[graphs] Snapshot width", "600"},
      {"[colours] Graphcolour", "14221311"},
      {"[colours] Upcolour", "32768"},
      {"[colours] Downcolour", "255"},
      {"[colours] SNRColour", "8388736"},
      {"[colours] U4D4Colour", "16512"},
      {"[snapshots] Snapshotdir", config + "Snapshots/"},
      {"[snapshots] UseHoursperpage", "1"},
      {"[snapshots] Hourspersnapshot", "2"},
      {"[snapshots] Start of recording", "1"},
      {"[snapshots] Olderthan", "7"},
      {"[snapshots] PerMinute", "1"},
      {"[snapshots] LogNumber", "0"},
      {"[misc] Eventlog", "1"},
      {"[misc] Confirm close", "1"},
      {"[misc] Diagnostics", "1"},
      {"[misc] Planned events", "1"},
      {"[misc] ShowHints", "1"},
      {"[misc] ErrorNumber", "1"},
      {"[misc] RestartTime", "10"},
      {"[misc] Attenuation logging", "1"},
      {"[misc] DownloadDir", config},
      {"[alerts] SNRM trigger", "0"},
      {"[alerts] CRC per minute", "1"},
      {"[alerts] SNRM option", "1"},
      {"[alerts] Email subject", "Quellar alert"},
      {"[alerts] SMTP port", "25"},
      {"[alerts] Encryption type", "0"},
      {"[webserver] Refresh period", "30"},
      {"[webserver] Port", "55555"},
      {"[webserver] Enable webserver", "0"},
  };
  // Each pair must appear as a whole line. On failure the message shows whatever lines carry that
  // key, so the actual value is visible.
  for (const auto &[key, value] : expected)
    EXPECT_TRUE(shown.contains(QString::fromLatin1(key) + u'=' + value))
        << key << " should be " << value.toStdString() << "; shown: "
        << shown.filter(QString::fromLatin1(key) + u'=').join(QStringLiteral(" | ")).toStdString();

  EXPECT_TRUE(Logged(QStringLiteral("Configuration files stored in ") + folder_));
  EXPECT_TRUE(Logged(QStringLiteral("Webserver folder is ") + folder_ + QStringLiteral("Webserver/")));
  EXPECT_TRUE(QDir(folder_ + QStringLiteral("Webserver")).exists());
  // The password key file is created with owner-only permissions even when no settings file exists
  // yet.
  EXPECT_EQ(Mode(folder_ + QLatin1String(kPasswordKeyFileName)), 0600u);
  EXPECT_FALSE(QFile::exists(path_));  // loading writes no settings file
}

// Every defined setting is moved off its default, saved, and loaded into a new object. A key the
// file fails to carry then shows up in Differences by name.
TEST_F(SettingsFile, EveryKeyRoundTrips) {
  Settings original(folder_);
  for (const SettingDef &d : AllSettingDefs()) {
    const QVariant cur = original.Get(d.id);
    const QString name = QString::fromLatin1(d.name);
    QVariant other;
    switch (d.kind) {
      case SettingKind::Bool: other = !cur.toBool(); break;
      // The value goes up by one unless it is already at its maximum, in which case it goes down.
      // For example, Thickness defaults to 1 and is clamped at 3 elsewhere, so it becomes 2.
      case SettingKind::Int: other = cur.toInt() < d.max ? cur.toInt() + 1 : cur.toInt() - 1; break;
      case SettingKind::Int64: other = Q_INT64_C(-1234567890123); break;
      // The text mixes non-ASCII with '=', ';' and '#', characters that mean something in ini
      // syntax, so the save has to keep them as plain value text.
      case SettingKind::Text: other = QStringLiteral("t %1 ü = ; #x").arg(name); break;
      case SettingKind::Folder: other = folder_ + name + u'/'; break;
      case SettingKind::Password:
      case SettingKind::LoginPassword: other = QStringLiteral("pw %1 é").arg(name); break;
      case SettingKind::Date: other = EncodeDateTime(2023, 7, 8, 21, 10, 11); break;
      case SettingKind::Period: other = 45; break;
      case SettingKind::ChoiceKeys:
      case SettingKind::ChoiceInt:
      // Steps to the next option index and wraps to 0 after the last one. A choice with a single
      // option would not change, and the check below would catch that.
      case SettingKind::ChoiceText: other = (cur.toInt() + 1) % static_cast<int>(d.options.size()); break;
    }
    // Both asserts stop the test at the first setting that rejects or ignores the change, so the
    // round trip really covers every key.
    ASSERT_TRUE(original.Set(d.id, other)) << d.name;
    ASSERT_NE(original.Get(d.id), cur) << d.name;
  }
  const SaveResult r = SaveSettings(original, path_, log_);
  ASSERT_TRUE(r.written);
  EXPECT_FALSE(r.groupFailed);

  const auto loaded = Load();
  EXPECT_EQ(Differences(*loaded, original), QStringList());
}

TEST_F(SettingsFile, LoadRules) {
  struct Case {
    const char *what;
    QByteArray ini;
    std::function<void(const Settings &)> check;
  };
  // Samplerate is stored in milliseconds and read as seconds: 900000 gives 900. Out-of-range
  // values such as 500 or 1000000 fall back to the default of 30 instead of being clamped.
  const Case cases[] = {
      {"sample period too short", "[graphs]\nSamplerate=500\n",
       [](const Settings &s) { EXPECT_EQ(s.SampleRateEdit(), 30); }},
      {"sample period too long", "[graphs]\nSamplerate=1000000\n",
       [](const Settings &s) { EXPECT_EQ(s.SampleRateEdit(), 30); }},
      {"sample period at its bounds", "[graphs]\nSamplerate=900000\n",
       [](const Settings &s) { EXPECT_EQ(s.SampleRateEdit(), 900); }},
      {"legacy Send email switches on all six kinds", "[alerts]\nSend email=1\nSNRM email=0\nFTP email=0\n",
       [](const Settings &s) {
         // The single legacy key wins over the explicit zeros given for SNRM and FTP email.
         EXPECT_TRUE(s.SNRMEmailBox() && s.CRCEmailBox() && s.FECEmailBox() && s.ESEmailBox() &&
                     s.FTPEmailBox() && s.ResyncEmailBox());
       }},
      {"port 465 is implicit SSL", "[alerts]\nSMTP port=465\nEncryption type=0\n",
       [](const Settings &s) { EXPECT_EQ(s.EncryptionType(), MailEncryption::ImplicitSsl); }},
      {"other ports read the encryption", "[alerts]\nSMTP port=587\nEncryption type=2\n",
       [](const Settings &s) { EXPECT_EQ(s.EncryptionType(), MailEncryption::StartTls); }},
      {"unknown encryption keeps the default", "[alerts]\nEncryption type=7\n",
       [](const Settings &s) { EXPECT_EQ(s.EncryptionType(), MailEncryption::None); }},
      {"Email from defaults to the user name", "[alerts]\nUsername=me@example.org\n",
       [](const Settings &s) { EXPECT_EQ(s.EmailFromEdit(), QStringLiteral("me@example.org")); }},
      {"margin direction other than 1 or 2 is either", "[alerts]\nSNRM option=5\n",
       [](const Settings &s) { EXPECT_EQ(s.SNRMOption(), MarginWatch::Either); }},
      {"window width 80 is no size", "[positions]\nWidth=80\nHeight=101\n",
       [](const Settings &s) {
         // A width of 80 is rejected, so the 640 set before loading stays. A height of 101 is
         // accepted.
         EXPECT_EQ(s.WindowWidth(), 640);
         EXPECT_EQ(s.WindowHeight(), 101);
       }},
      {"keys and sections ignore letter case", "[COLOURS]\nsnrcolour=123\n[Graphs]\nTHICKNESS=2\n",
       [](const Settings &s) {
         EXPECT_EQ(s.SNRColour(), 123);
         EXPECT_EQ(s.ThicknessEdit(), 2);
       }},
      {"values out of range go to the nearest bound", "[graphs]\nThickness=9\nFECClipValue=100\nMinYValue=-5\n",
       [](const Settings &s) {
         // Each value goes to its nearest bound: 9 becomes 3, 100 becomes 200, and -5 becomes -2.
         EXPECT_EQ(s.ThicknessEdit(), 3);
         EXPECT_EQ(s.FECClip(), 200);
         EXPECT_EQ(s.MinYEdit(), -2);
       }},
      {"a page spans at least an hour", "[graphs]\nHoursperpage=0\nDaysperpage=0\n",
       [](const Settings &s) { EXPECT_EQ(s.TimeperpageEdit(), 1); }},
      {"booleans: first character not 0, empty is the default",
       "[misc]\nAutostart=yes\nConfirm close=0x\nShowHints=\n",
       [](const Settings &s) {
         // "yes" starts with a character other than '0', so it reads true. "0x" starts with '0',
         // so it reads false. The empty ShowHints keeps its default of 1.
         EXPECT_TRUE(s.AutostartBox());
         EXPECT_FALSE(s.ConfirmCloseBox());
         EXPECT_TRUE(s.ShowHintsBox());
       }},
      {"command styles by text", "[stats]\nCommandPrefix=XDSLCMD\nSCommandPrefix=custom\n",
       [](const Settings &s) {
         // The text XDSLCMD maps to command style 6. Text that is not a known style maps to the
         // custom style.
         EXPECT_EQ(s.Commandbox(), 6);
         EXPECT_EQ(s.SCommandBox(), kCommandStyleCustom);
       }},
      {"upload security: the keys set, none is plain FTP", "[snapshots]\nSFTP=1\n[webserver]\nFTPS=1\n",
       [](const Settings &s) {
         EXPECT_EQ(s.SSSecurity(), UploadSecurity::Sftp);
         EXPECT_EQ(s.WSSecurity(), UploadSecurity::Ftps);
         // With no upload-security key set in the data store's sections, its security is plain
         // FTP.
         EXPECT_EQ(s.DSSecurity(), UploadSecurity::PlainFtp);
       }},
      {"snapshot timing and traffic view from their buttons' keys",
       "[snapshots]\nStart of recording=0\nFirst at=1\nPerMinute=0\nPerDay=1\n",
       [](const Settings &s) {
         EXPECT_EQ(s.SnapshotTiming(), SnapTiming::FirstAtTime);
         EXPECT_EQ(s.TrafficSnapView(), TrafficView::PerDay);
       }},
      {"Upload data is read after Do upload", "[DataStore]\nDo upload=1\nUpload data=0\n",
       [](const Settings &s) { EXPECT_FALSE(s.DoUploadData()); }},
      {"folders end with a separator", "[snapshots]\nSnapshotdir=/srv/snaps\n[DataStore]\nDataStore path=/srv/ds\n",
       [](const Settings &s) {
         EXPECT_EQ(s.SnapDirEdit(), QStringLiteral("/srv/snaps/"));
         EXPECT_EQ(s.DataFolderEdit(), QStringLiteral("/srv/ds/"));
       }},
      {"an unparsable update time counts as never", "[updates]\nLastCheck=yesterday\n",
       [](const Settings &s) { EXPECT_EQ(s.LastUpdateCheck(), 0.0); }},
  };
  // All cases reuse one file path, overwriting it each time. Each case loads into a new Settings
  // whose window width is preset to 640, so a rejected width can be seen.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.ini);
    Settings s(folder_);
    s.SetWindowWidth(640);
    LoadSettings(s, path_, log_);
    c.check(s);
  }
}

// An unreadable value keeps its default (Thickness 1) and is logged with its key, section and file
// name. An unknown command style is reported separately and leaves the style as not configured.
TEST_F(SettingsFile, BadValuesAreReportedAndTakeTheirDefault) {
  WriteIni("[graphs]\nThickness=thick\n[stats]\nCommandPrefix=bogus\n");
  const auto s = Load();
  EXPECT_EQ(s->ThicknessEdit(), 1);
  EXPECT_EQ(s->Commandbox(), kCommandStyleNotConfigured);
  EXPECT_TRUE(Logged(QStringLiteral("Invalid value \"thick\" for \"Thickness\" in [graphs] of quellar.ini")));
  EXPECT_TRUE(Logged(QStringLiteral("Unknown command style \"bogus\"")));
}

// The legacy keys name a parent folder, and the load appends "Webserver/" or "DataStore/" to it.
// Only the webserver folder is checked to have been created.
TEST_F(SettingsFile, LegacyFolderKeysNameTheParents) {
  WriteIni("[webserver]\nWebserverdir=" + QFile::encodeName(folder_) + "www\n[DataStore]\nData path=/srv/data\n");
  const auto s = Load();
  EXPECT_EQ(s->WebserverDirEdit(), folder_ + QStringLiteral("www/Webserver/"));
  EXPECT_TRUE(QDir(s->WebserverDirEdit()).exists());
  EXPECT_EQ(s->DataFolderEdit(), QStringLiteral("/srv/data/DataStore/"));

  // A webserver folder that can neither be found nor made falls back to a folder of its own
  // in the configuration folder, never to the configuration folder itself.
  WriteIni("[webserver]\nWSdir=/proc/no/such/place\n");
  // A folder under /proc cannot be created, so the load falls back to folder_ + "Webserver/" and
  // logs why.
  const auto t = Load();
  EXPECT_EQ(t->WebserverDirEdit(), folder_ + QStringLiteral("Webserver/"));
  EXPECT_TRUE(Logged(QStringLiteral("The saved webserver location does not exist. Reverting to ") + folder_ +
                     QStringLiteral("Webserver/")));
}

// With Encrypted=0 the passwords are read as plain text. The save writes Encrypted=1 and leaves
// neither plain value in the file, and the reload recovers both.
TEST_F(SettingsFile, PlainLoginPasswordsAreEncipheredByTheNextSave) {
  WriteIni("[login]\nEncrypted=0\nTelnetpassword=admin1\n[special login]\nResponse2=root2\n");
  const auto s = Load();
  EXPECT_EQ(s->Passwordedit(), QStringLiteral("admin1"));
  EXPECT_EQ(s->Response2(), QStringLiteral("root2"));

  ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
  const QByteArray text = ReadIni();
  EXPECT_TRUE(text.contains("Encrypted=1"));
  EXPECT_FALSE(text.contains("admin1"));
  EXPECT_FALSE(text.contains("root2"));

  const auto again = Load();
  EXPECT_EQ(again->Passwordedit(), QStringLiteral("admin1"));
  EXPECT_EQ(again->Response2(), QStringLiteral("root2"));
}

// Two damaged forms are tried: text that is not base64 at all and a short base64 value. Both
// passwords read empty, and the keys around them still load.
TEST_F(SettingsFile, DamagedPasswordReadsEmptyAndTheRestLoads) {
  WriteIni("[login]\nEncrypted=1\nIPaddress=10.0.0.138\nTelnetpassword=%%not base64%%\nTelnetname=admin\n"
           "[alerts]\nPassword=AAAA\nSMTP server=mail.example.org\n");
  const auto s = Load();
  EXPECT_EQ(s->Passwordedit(), QString());
  EXPECT_EQ(s->SMTPPasswordEdit(), QString());
  EXPECT_EQ(s->IPedit(), QStringLiteral("10.0.0.138"));
  EXPECT_EQ(s->Nameedit(), QStringLiteral("admin"));
  EXPECT_EQ(s->SMTPServerEdit(), QStringLiteral("mail.example.org"));
}

// Unknown sections are copied through with their keys' letter case and values. The [orvanweb]
// section and unknown keys inside known sections are dropped.
TEST_F(SettingsFile, SaveKeepsUnknownSectionsAndDropsOrvanweb) {
  WriteIni("[foo]\nbar=1\nBaz=two words\n[orvanweb]\nold=1\n[login]\nStray=x\nIPaddress=1.2.3.4\n");
  const auto s = Load();
  ASSERT_TRUE(SaveSettings(*s, path_, log_).written);
  const QByteArray text = ReadIni();
  EXPECT_TRUE(text.contains("[foo]\nbar=1\nBaz=two words\n")) << text.constData();
  EXPECT_FALSE(text.contains("orvanweb"));
  EXPECT_FALSE(text.contains("Stray"));  // known sections are written whole
  EXPECT_TRUE(text.contains("IPaddress=1.2.3.4"));
}

// Checks two cases: an existing file readable by group and others, and a newly created file. Both
// end with owner-only permissions.
TEST_F(SettingsFile, SavedFileIsTheOwnersAlone) {
  WriteIni("[login]\n");
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  Settings s(folder_);
  ASSERT_TRUE(SaveSettings(s, path_, log_).written);
  EXPECT_EQ(Mode(path_), 0600u);
  QFile::remove(path_);
  ASSERT_TRUE(SaveSettings(s, path_, log_).written);
  EXPECT_EQ(Mode(path_), 0600u);
}

// The hook stands in for the real file write. It leaves half the data in a temporary file, as a
// killed process would, and reports failure.
TEST_F(SettingsFile, FailedWriteLeavesThePreviousFileWhole) {
  WriteIni("[login]\nIPaddress=1.2.3.4\n[foo]\nkeep=1\n");
  const QByteArray before = ReadIni();
  Settings s(folder_);
  s.SetIPedit(QStringLiteral("9.9.9.9"));

  // A process killed after writing the temporary file and before the rename.
  SaveHooks killed;
  killed.writeFile = [&](const QString &path, const QByteArray &data) {
    QFile tmp(path + QStringLiteral(".tmp1234"));
    EXPECT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.write(data.left(data.size() / 2));
    return false;
  };
  const SaveResult r = SaveSettings(s, path_, log_, killed);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(r.groupFailed);
  // The failure is reported in the log, and the target file keeps its exact earlier bytes and
  // values.
  EXPECT_TRUE(Logged(QStringLiteral("Unknown error when saving configuration to ") + path_));
  EXPECT_EQ(ReadIni(), before);
  EXPECT_EQ(Load()->IPedit(), QStringLiteral("1.2.3.4"));

  // The next save still works beside the leftover.
  ASSERT_TRUE(SaveSettings(s, path_, log_).written);
  // The leftover temporary file does not stop a normal save from replacing the file.
  EXPECT_EQ(Load()->IPedit(), QStringLiteral("9.9.9.9"));

  // A real write that cannot complete: the target is a folder.
  const QString blocked = folder_ + QStringLiteral("blocked.ini");
  // The target is a folder that has contents, so the save cannot replace it. The folder and its
  // child must still be there afterward.
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
  EXPECT_FALSE(SaveSettings(s, blocked, log_).written);
  EXPECT_TRUE(QDir(blocked + QStringLiteral("/x")).exists());
}

// Throwing before the Graphs and SpecialScript groups simulates two failed groups. The file is
// still written, with the keys of those groups taken from the previous file.
TEST_F(SettingsFile, FailingGroupKeepsItsPreviousKeysAndRaisesTheSaveError) {
  WriteIni("[graphs]\nThickness=2\nSamplerate=60000\n[special login]\nPrompt1=login:\nRouter=Old\n");
  const auto s = Load();
  s->SetThicknessEdit(3);
  s->SetPrompt1(QStringLiteral("user:"));
  s->SetSRouterBox(QStringLiteral("New"));
  s->SetIPedit(QStringLiteral("5.6.7.8"));

  SaveHooks hooks;
  hooks.beforeGroup = [](SettingGroup g) {
    if (g == SettingGroup::Graphs || g == SettingGroup::SpecialScript) throw std::runtime_error("disk says no");
  };
  const SaveResult r = SaveSettings(*s, path_, log_, hooks);
  EXPECT_TRUE(r.written);
  EXPECT_TRUE(r.groupFailed);
  EXPECT_TRUE(s->SaveFailedThisRun());
  EXPECT_TRUE(Logged(QStringLiteral("Error saving graph settings")));
  EXPECT_TRUE(Logged(QStringLiteral("Unable to save special login configuration")));
  EXPECT_TRUE(r.message.startsWith(QStringLiteral("Error while saving configuration. Event log saved as ") + folder_));
  // The same message is stored in the log's EventMessage as well as returned in the save result.
  EXPECT_EQ(log_.EventMessage, r.message);

  const auto back = Load();
  // The keys of the failed groups read back as they were in the file before the save, not as the
  // values set above.
  EXPECT_EQ(back->ThicknessEdit(), 2);      // the failed group's keys as they were
  EXPECT_EQ(back->SampleRateEdit(), 60);
  EXPECT_EQ(back->Prompt1(), QStringLiteral("login:"));
  // The special login section is split across groups, so Router is saved from the new value while
  // Prompt1 keeps its old one.
  EXPECT_EQ(back->SRouterBox(), QStringLiteral("New"));  // the other half of the section
  EXPECT_EQ(back->IPedit(), QStringLiteral("5.6.7.8"));  // and the other groups saved
}

// Every password kind gets the same secret. The test then checks that the secret never appears in
// the log, in the shown settings, or as plain text in the file.
TEST_F(SettingsFile, NoPasswordReachesTheLogOrTheShownSettings) {
  const QString secret = QStringLiteral("Sup3r-Secret");
  Settings s(folder_);
  for (const SettingDef &d : AllSettingDefs())
    if (d.kind == SettingKind::Password || d.kind == SettingKind::LoginPassword) s.Set(d.id, secret);
  SaveHooks hooks;
  hooks.beforeGroup = [](SettingGroup g) {
    if (g == SettingGroup::Alerts) throw std::runtime_error("fail once");
  };
  SaveSettings(s, path_, log_, hooks);  // the failure also saves the event log
  LoadSettings(s, path_, log_);
  // Loading back into the same object proves the passwords were saved and can be read again, just
  // not in plain text.
  EXPECT_EQ(s.SSUploadPassword(), secret);

  const QStringList shown = ShowSettingsLines(s, path_);
  EXPECT_EQ(shown.first(), path_);
  // The shown settings mask passwords with asterisks, while ordinary text values appear in full.
  EXPECT_TRUE(shown.contains(QStringLiteral("[login] Telnetpassword=********")));
  EXPECT_TRUE(shown.contains(QStringLiteral("[alerts] Email subject=Quellar alert")));
  EXPECT_FALSE(shown.join(u'\n').contains(secret));
  EXPECT_FALSE(log_.Text().contains(secret));
  EXPECT_FALSE(ReadIni().contains(secret.toUtf8()));
}

// Changed fires for loaded values too. Loading() is true only while LoadSettings runs, so a
// listener can tell a load apart from a user's change.
TEST_F(SettingsFile, LoadingFlagTellsALoadFromAUser) {
  WriteIni("[misc]\nAutostart=1\n");
  Settings s(folder_);
  int duringLoad = 0, byUser = 0;
  QObject::connect(&s, &Settings::Changed, [&](SettingId id) {
    if (id == SettingId::AutostartBox) ++(s.Loading() ? duringLoad : byUser);
  });
  LoadSettings(s, path_, log_);
  s.SetAutostartBox(false);
  EXPECT_EQ(duringLoad, 1);
  EXPECT_EQ(byUser, 1);
  EXPECT_FALSE(s.Loading());
}

// The model is named whenever a model is stored and a model list was found.
TEST_F(SettingsFile, ConfiguredRouterIsReportedWhenTextAndListAreThere) {
  // A model is reported when the stored text is not empty and a model list was passed. The model
  // does not need to be in that list.
  struct Case {
    QByteArray stored;
    QStringList models;
    bool reported;
  };
  const QStringList list = {QStringLiteral("Select modem/router model"), QStringLiteral("Huawei HG612")};
  const Case cases[] = {
      {"Huawei HG612", list, true},
      {"Zyxel VMG1312", list, true},  // not in the list: still the user's configured model
      {"", list, false},
      {"Huawei HG612", {}, false},  // no model list found
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored.toStdString() + (c.models.isEmpty() ? " without list" : " with list"));
    // Clearing the log keeps an earlier case's message from counting as this case's report.
    log_.Clear();
    WriteIni("[login]\nRouter=" + c.stored + "\n");
    LoadOptions options;
    options.routerModels = c.models;
    Load(options);
    EXPECT_EQ(Logged(QStringLiteral("The configured modem/router is")), c.reported);
    if (c.reported) {
      EXPECT_TRUE(Logged(QStringLiteral("The configured modem/router is ") + QString::fromUtf8(c.stored)));
    }
  }
}

// HOME is pointed at a temporary folder and restored right after the call, before any expectation
// can end the test. The configuration folder must be created with owner-only permissions.
TEST(ConfigFolder, IsDotQuellarInHome) {
  QTemporaryDir home;
  const QByteArray saved = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  const ConfigFolder c = FindConfigFolder();
  qputenv("HOME", saved);
  EXPECT_EQ(c.path, home.path() + QStringLiteral("/.quellar/"));
  EXPECT_TRUE(c.problems.isEmpty());
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(c.path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace quellar
