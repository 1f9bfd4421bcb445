/*
 * Starts the modem simulator as a child process and writes a settings file that points at it into
 * a temporary folder. Prepare must succeed before ConfigDir or Port are of use. It finds the
 * simulator, starts it on port 0, and reads back the port the simulator reports on its first
 * output line. It then saves the loopback address, that port and the demo's sampling choices. The
 * destructor stops the simulator, and the temporary folder is removed along with the object.
 */
#include "app/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

#include "common/eventlog.h"
#include "modem/modemprofile.h"
#include "settings/settingsfile.h"

namespace quellar::app {

Demo::Demo() : dir_(QDir::tempPath() + QStringLiteral("/quellar-demo-XXXXXX")) {}

Demo::~Demo() {
  // The simulator is asked to end first and given three seconds; after that it is killed and given
  // one more second to finish.
  if (sim_.state() != QProcess::NotRunning) {
    sim_.terminate();
    if (!sim_.waitForFinished(3000)) sim_.kill();
    sim_.waitForFinished(1000);
  }
}

QString Demo::FindSimulator() {
  const QString here = QCoreApplication::applicationDirPath();
  // Looks beside the program first, then in the build tree's tools folder, then on the PATH; the
  // first executable found is used, resolved to its real path.
  for (const QString &candidate : {here + QStringLiteral("/quellar-modemsim"),
                                   here + QStringLiteral("/../../tools/modemsim/quellar-modemsim")}) {
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  }
  return QStandardPaths::findExecutable(QStringLiteral("quellar-modemsim"));
}

bool Demo::Prepare(QString *problem) {
  if (!dir_.isValid()) {
    *problem = QStringLiteral("no temporary folder for the demo configuration");
    return false;
  }
  const QString program = FindSimulator();
  if (program.isEmpty()) {
    *problem = QStringLiteral("the modem simulator quellar-modemsim was not found");
    return false;
  }
  // A line with G.INP that resyncs now and then, no login to type.
  sim_.setProgram(program);
  // Port 0 lets the simulator pick a free port, which is why the port has to be read back from its
  // output.
  sim_.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--family"),
                     QStringLiteral("broadcom"), QStringLiteral("--profile"), QStringLiteral("vdsl2"),
                     QStringLiteral("--login"), QStringLiteral("none"), QStringLiteral("--resync-every"),
                     QStringLiteral("40")});
  sim_.setStandardErrorFile(QProcess::nullDevice());
  // The simulator ends with the program, however the program ends.
  sim_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  sim_.start();
  if (!sim_.waitForStarted(5000)) {
    *problem = QStringLiteral("the modem simulator did not start: ") + sim_.errorString();
    return false;
  }
  static const QRegularExpression listening(QStringLiteral("^Listening on 127\\.0\\.0\\.1:(\\d+)"));
  QByteArray line;
  while (!line.contains('\n') && sim_.waitForReadyRead(5000)) line += sim_.readAllStandardOutput();
  const QRegularExpressionMatch m = listening.match(QString::fromLatin1(line));
  if (!m.hasMatch()) {
    *problem = QStringLiteral("the modem simulator did not say which port it listens on");
    return false;
  }
  port_ = m.captured(1).toInt();

  // A fresh Settings for the demo folder gets only these values set; scratch collects the save's
  // log lines, which are never shown.
  EventLog scratch;
  Settings settings(ConfigDir());
  settings.SetIPedit(QStringLiteral("127.0.0.1"));
  settings.SetPortEdit(QString::number(port_));
  settings.SetCommandbox(kToolXdslcmd);
  settings.SetSecondstage(false);
  settings.SetSampleRateEdit(10);
  settings.SetConfirmCloseBox(false);
  const SaveResult saved = SaveSettings(settings, ConfigDir() + QString::fromLatin1(kSettingsFileName), scratch);
  if (!saved.written) {
    *problem = QStringLiteral("the demo configuration could not be written");
    return false;
  }
  return true;
}

}  // namespace quellar::app
