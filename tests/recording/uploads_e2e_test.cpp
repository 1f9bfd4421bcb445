// Uploads in the running engine: recording from the modem simulator, the data store's files
// reach an FTP server after each sample under the sample's date folder, four refused
// uploads switch the service off and raise the upload alert, a server that never answers
// does not hold up the samples, automatic snapshots go up with their date, a close waits for
// an upload still out, and the option reactions of the three services.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "recording/engine.h"
#include "services/datastore.h"
#include "services/uploads.h"
#include "support/ftpserver.h"
#include "engine_rig.h"

namespace quellar {
namespace {

using test::FtpServer;
using test::kFtpPassword;
using test::ReadFile;

// The engine rig with the uploader at hand.
class UploadRig : public EngineRig {
 public:
  explicit UploadRig(const std::function<void(Settings &)> &more) : EngineRig({}, more) {}
  Uploads &U() { return E().Uploader(); }
  bool Idle() { return WaitFor([this] { return !U().AnyBusy(); }, 120000); }
  QStringList Lines() {
    QStringList out;
    for (const QString &l : E().Log().Lines()) out << l.section(u'\t', 1);
    return out;
  }
};

void DataStoreAccount(Settings &s, int port, const QString &password) {
  s.SetDoSaveData(true);
  s.SetDoUploadData(true);
  s.SetDSUploadURL(QStringLiteral("127.0.0.1"));
  s.SetDSFTPPort(QString::number(port));
  s.SetDSUploadDir(QStringLiteral("dsl"));
  s.SetDSUploadUsername(QStringLiteral("line"));
  s.SetDSUploadPassword(password);
}

TEST(UploadsEngine, TheDataStoreGoesUpAfterEachSampleIntoItsDateFolder) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  UploadRig rig([&](Settings &s) {
    DataStoreAccount(s, ftp.Port(), kFtpPassword);
    s.SetDSsnr(false);  // only the chosen tables' archives go
    s.SetDShlog(false);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Idle());
  const QString local = rig.E().Store().DayFolder();
  ASSERT_TRUE(local.endsWith("/2024-03-05/")) << local.toStdString();
  const QString remote = ftp.Root() + "/dsl/2024-03-05/";
  EXPECT_EQ(ReadFile(remote + "Stats.log"), ReadFile(local + "Stats.log"));
  QStringList archives = QDir(remote).entryList({"*.zip"}, QDir::Files, QDir::Name);
  EXPECT_EQ(archives, (QStringList{"Bits-14-07.zip", "QLN-14-07.zip"}));
  for (const QString &a : archives) EXPECT_EQ(ReadFile(remote + a), ReadFile(local + a)) << a.toStdString();
  // The next sample sends the grown statistics file alone.
  ASSERT_TRUE(rig.Tick(60));
  ASSERT_TRUE(rig.Idle());
  EXPECT_EQ(ReadFile(remote + "Stats.log").count('\n'), 2);
  EXPECT_EQ(QDir(remote).entryList({"*.zip"}, QDir::Files).size(), 2);
  EXPECT_EQ(rig.U().Failures(UploadService::DataStore), 0);
  EXPECT_EQ(rig.Lines().filter("FTP").size(), 0) << rig.Lines().join(" / ").toStdString();
}

// The program's close waits for an upload still out (curl held at a gate here), and the file
// arrives before it ends.
TEST(UploadsEngine, ClosingDownWaitsForAnUploadStillOut) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  test::GatedCurl curl;
  UploadRig rig([&](Settings &s) { DataStoreAccount(s, ftp.Port(), kFtpPassword); });
  rig.U().CurlLocation = curl.Program();
  curl.Close();
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(WaitFor([&] { return curl.Runs().size() == 1; }));
  bool closed = false;
  rig.E().CloseDown([&] { closed = true; });
  EXPECT_FALSE(WaitFor([&] { return closed; }, 1500)) << "the close did not wait for the upload";
  curl.Open();
  ASSERT_TRUE(WaitFor([&] { return closed; }, 60000));
  const QString local = rig.E().Store().DayFolder() + "Stats.log";
  EXPECT_EQ(ReadFile(ftp.Root() + "/dsl/2024-03-05/Stats.log"), ReadFile(local));
  EXPECT_FALSE(rig.U().AnyBusy());
}

TEST(UploadsEngine, FourRefusedUploadsSwitchTheServiceOffAndRaiseTheAlert) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  UploadRig rig([&](Settings &s) {
    DataStoreAccount(s, ftp.Port(), QStringLiteral("wrong"));
    s.SetFTPFailBox(true);
    s.SetSendEventLogBox(true);
  });
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Idle());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.Tick(60));
    ASSERT_TRUE(rig.Idle());
  }
  const QStringList lines = rig.Lines();
  EXPECT_EQ(lines.count("Unable to login to FTP server. Upload aborted."), 4);
  EXPECT_EQ(lines.count("Data Store FTP upload failed"), 3);
  EXPECT_EQ(lines.count("Data Store FTP upload failed four times in succession. Uploading disabled"), 1);
  EXPECT_EQ(lines.filter("Four Data Store FTP upload failures in succession. Data Store uploading disabled.").size(), 1)
      << lines.join("\n").toStdString();
  EXPECT_FALSE(rig.E().Config().DoUploadData());
  // Switched off, the samples upload nothing; the data store keeps saving.
  ASSERT_TRUE(rig.Tick(60));
  ASSERT_TRUE(rig.Idle());
  EXPECT_EQ(rig.Lines().count("Unable to login to FTP server. Upload aborted."), 4);
  EXPECT_EQ(ReadFile(rig.E().Store().DayFolder() + "Stats.log").count('\n'), 5);
  // Switched on again, a failure is a failure again, not a fifth.
  rig.E().Config().SetDoUploadData(true);
  ASSERT_TRUE(rig.Tick(60));
  ASSERT_TRUE(rig.Idle());
  EXPECT_EQ(rig.Lines().count("Data Store FTP upload failed"), 4);
  EXPECT_EQ(rig.U().Failures(UploadService::DataStore), 1);
}

TEST(UploadsEngine, AServerThatNeverAnswersDoesNotHoldUpTheSamples) {
  FtpServer stalled(FtpServer::Stall);
  ASSERT_GT(stalled.Port(), 0);
  QTemporaryDir web;
  QFile page(web.filePath("snrm.html"));  // a page the web pages write: the upload sends only those
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html></html>\n");
  page.close();
  UploadRig rig([&](Settings &s) {
    s.SetWebserverDirEdit(web.path() + u'/');
    s.SetDoUploadWS(true);
    s.SetWSUploadURL(QStringLiteral("127.0.0.1"));
    s.SetWSFTPPort(QString::number(stalled.Port()));
    s.SetWSUploadUsername(QStringLiteral("line"));
    s.SetWSUploadPassword(QStringLiteral("pw"));
  });
  EXPECT_EQ(rig.E().Config().SampleRateEdit(), 60);  // the webserver upload wants a sample a minute
  rig.U().Options.ConnectTimeout = 20;  // a wait that outlasts several samples
  int whileWaiting = 0;
  QObject::connect(&rig.E().Cycle(), &SampleCycle::SampleFinished, [&](EventCode) {
    whileWaiting += rig.U().Busy(UploadService::Webserver);
  });
  // The first sample after start-up uploads; curl then waits on the silent server.
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.U().Busy(UploadService::Webserver)) << rig.Lines().join(" / ").toStdString();
  // Meanwhile the samples come at their period.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.Tick(60));
  EXPECT_GE(whileWaiting, 3);  // the first sample's own, and later ones
  ASSERT_TRUE(rig.Idle());
  const QStringList lines = rig.Lines();
  EXPECT_EQ(lines.count("Unable to login to FTP server. Upload aborted."), 1) << lines.join(" / ").toStdString();
  EXPECT_EQ(lines.count("Webserver FTP upload failed"), 1);
}

TEST(UploadsEngine, AutomaticSnapshotsGoUpWithTheirDate) {
  FtpServer ftp(FtpServer::Plain);
  ASSERT_GT(ftp.Port(), 0);
  UploadRig rig([&](Settings &s) {
    s.SetSampleRateEdit(60);
    s.SetDoUploadSS(true);
    s.SetSSUploadURL(QStringLiteral("127.0.0.1"));
    s.SetSSFTPPort(QString::number(ftp.Port()));
    s.SetSSUploadDir(QStringLiteral("snaps"));
    s.SetSSUploadUsername(QStringLiteral("line"));
    s.SetSSUploadPassword(kFtpPassword);
    s.SetSNRsnap(true);  // the margin graph in the automatic runs, every hour
    s.SetSameAsBox(false);
    s.SetTimepersnapshotEdit(1);
  });
  ASSERT_TRUE(rig.Start());
  for (int i = 0; i < 8 && QDir(ftp.Root() + "/snaps/2024-03-05").isEmpty(); ++i) {
    ASSERT_TRUE(rig.Tick(600));
    ASSERT_TRUE(rig.Idle());
  }
  const QStringList sent = QDir(ftp.Root() + "/snaps/2024-03-05").entryList(QDir::Files);
  ASSERT_EQ(sent.filter(QRegularExpression("^SNRM.*\\.png$")).size(), 1) << sent.join(" ").toStdString();
  const QString uploads = rig.E().Config().SnapDirEdit() + "Uploads";
  EXPECT_TRUE(QDir(uploads).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(UploadsEngine, SwitchingAServiceOnAdjustsItsCompanionOptions) {
  UploadRig rig([](Settings &s) { s.SetSampleRateEdit(20); });
  Settings &s = rig.E().Config();
  struct Case {
    const char *what;
    std::function<void()> act;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"data uploads save data, one file a day, every 60 s",
       [&] {
         s.SetSingleButton(false);
         s.SetDoUploadData(true);
       },
       [&] { return s.DoSaveData() && s.SingleButton() && rig.E().Cycle().PeriodSeconds() == 60; }},
      {"multiple files are refused while data uploads are on", [&] { s.SetSingleButton(false); },
       [&] { return s.SingleButton(); }},
      {"webserver uploads set the period to 60 s",
       [&] {
         s.SetDoUploadData(false);
         s.SetSampleRateEdit(20);
         s.SetDoUploadWS(true);
       },
       [&] { return s.SampleRateEdit() == 60; }},
      {"... which may be changed again", [&] { s.SetSampleRateEdit(30); }, [&] { return s.SampleRateEdit() == 30; }},
      {"snapshot uploads name their files name first",
       [&] {
         s.SetDateorder(true);
         s.SetDoUploadSS(true);
       },
       [&] { return !s.Dateorder(); }},
  };
  for (const Case &c : cases) {
    c.act();
    EXPECT_TRUE(c.holds()) << c.what;
  }
  // A changed server setting clears that tab's test result, and only that tab's.
  rig.E().Display().Set("FTPresult", "Test succeeded");
  rig.E().Display().Set("WSFTPresult", "Test succeeded");
  s.SetDSUploadPassword("new");
  EXPECT_EQ(rig.E().Display().Text("FTPresult"), QString());
  EXPECT_EQ(rig.E().Display().Text("WSFTPresult"), "Test succeeded");
  s.SetWSSecurity(UploadSecurity::Sftp);
  EXPECT_EQ(rig.E().Display().Text("WSFTPresult"), QString());
}

// Typed on an option page, a control character in a field that goes into a protocol line is
// refused: the field keeps its value, the user is told, the event log keeps it.
TEST(UploadsEngine, AControlCharacterTypedIntoALoginOrUploadFieldIsRefused) {
  UploadRig rig([](Settings &) {});
  Settings &s = rig.E().Config();
  QStringList messages;
  QObject::connect(&rig.E(), &Engine::UserMessage, [&](const QString &text) { messages << text; });
  struct Case {
    SettingId id;
    QString typed;
    const char *caption;
  };
  const Case cases[] = {
      {SettingId::DSUploadPassword, "pw\nDELE Stats.log", "The Data Store upload password"},
      {SettingId::WSUploadUsername, "line\r\nDELE x", "The Webserver upload user name"},
      {SettingId::SSUploadURL, "ftp.example.net\t", "The Snapshots upload server"},
      {SettingId::DSUploadDir, QString("dsl") + QChar(0) + "x", "The Data Store upload folder"},
      {SettingId::WSCAFileEdit, QString("/etc/ca.pem") + QChar(0x2028), "The Webserver CA certificates file"},
      {SettingId::Passwordedit, "admin\x7f", "The modem/router password"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    s.Set(c.id, QStringLiteral("as before"));
    messages.clear();
    s.Set(c.id, c.typed);
    EXPECT_EQ(s.Get(c.id).toString(), "as before");
    const QString refusal = QLatin1String(c.caption) + " may not contain control characters (a line break, a tab, ...); it was refused";
    EXPECT_EQ(messages, QStringList{refusal});
    EXPECT_EQ(rig.Lines().count(refusal), 1);
  }
  // Their clean values pass.
  s.SetDSUploadPassword(QStringLiteral("p\"a\\ss w,{x}:"));
  EXPECT_EQ(s.DSUploadPassword(), QStringLiteral("p\"a\\ss w,{x}:"));
}

// A modem password with a line break read from the settings file (enciphered, it can hold
// anything) would send the modem a command of its own: recording does not start.
TEST(UploadsEngine, AModemLoginWithAControlCharacterFromTheFileDoesNotRecord) {
  UploadRig rig([](Settings &s) { s.SetPasswordedit(QStringLiteral("admin\nreboot")); });
  ASSERT_EQ(rig.E().Config().Passwordedit(), QStringLiteral("admin\nreboot"));  // as stored
  rig.E().Cycle().StartButtonClick();
  EXPECT_EQ(rig.E().Cycle().State(), RecordingState::NotRecording);
  EXPECT_TRUE(rig.Messages().contains(
      "The modem/router login name or password may not contain control characters (a line break, a tab, ...); it was refused"))
      << rig.Messages().join(" / ").toStdString();
}

}  // namespace
}  // namespace quellar
