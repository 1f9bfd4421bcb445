#pragma once
// The "FTP uploads" option pages ("Data Store", "Webserver Files", "Snapshots"): their input
// rules (no blanks in the server and folder fields, digits only in the webserver and
// snapshot port fields), "Reveal password", the curl location shared by the three tabs, the
// "Test" buttons and the colour of their result labels. The option binder carries the values
// into the settings; the engine's uploads do the rest.

#include <QObject>

class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class UploadPages : public QObject {
  Q_OBJECT

 public:
  UploadPages(QWidget *root, Engine &engine, QObject *parent = nullptr);

  // A curl program was chosen on one of the tabs: all three show it, and uploads use it.
  void SetCurlLocation(const QString &file);

 private:
  QWidget *root_;
  Engine &engine_;
};

}  // namespace quellar::app
