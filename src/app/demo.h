#pragma once
// The demo: Quellar records from its own modem simulator, started on a free loopback port,
// with a throw-away configuration folder, so a user's own settings are never touched.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quellar::app {

class Demo {
 public:
  Demo();
  ~Demo();

  // Starts the simulator and writes the demo configuration. False with a reason on failure.
  bool Prepare(QString *problem);
  QString ConfigDir() const { return dir_.path() + u'/'; }
  int Port() const { return port_; }

  // Where the simulator program is: beside this program, in the build tree, or on the PATH.
  static QString FindSimulator();

 private:
  QTemporaryDir dir_;
  QProcess sim_;
  int port_ = 0;
};

}  // namespace quellar::app
