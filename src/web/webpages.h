#pragma once
// The web pages: after every good sample the files of the webserver folder are written
// again - the pictures of the published graphs, "stats.html" and "fullstats.html" filled
// from their templates, the combined page and the text pages - and the built-in server
// (WebServer) serves that folder under "/files/" with the latest figures on "/metrics".
//
// Everything here runs on the main thread, but for the pictures' encoding. Every file is
// written whole under a temporary name and renamed into place, so the server's threads, which
// only read the folder, never send half a file. A picture is drawn again only when its chart
// changed since it was last written (or an hour has passed, or the file has gone): the
// drawing waits for the event loop, one chart per turn, so a sample's pages never hold the
// window up for long, and PictureWriter's workers encode and place it. The templates and
// "mime.types" ship with the program and are only read: the refresh period is written into
// the copies the folder gets.
//
// The folder is never the configuration folder or a folder that holds it (by any spelling
// or link): the settings and the password key would be served and uploaded. Such a folder
// is refused (the previous one kept, or the webserver switched off), and a folder that was
// there already keeps the mode its owner gave it.
//
// The option switches act through callbacks, so the settings (and the window) follow when
// a failure switches the webserver off; changes those callbacks cause are not acted on twice.

#include <QDateTime>
#include <QSet>
#include <deque>
#include <map>
#include <memory>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

#include "web/picturewriter.h"
#include "web/webserver.h"

namespace quellar {

class EventLog;
class Snapshots;

struct WebPagesOptions {
  QString Folder;         // the webserver folder, with "/"
  QString ProgramFolder;  // where the templates and "mime.types" ship, with "/"
  QString ConfigFolder;   // the configuration folder: never published, chmod'ed or emptied
  QString Port = QStringLiteral("55555");  // WebserverPortEdit as typed
  QString Address;        // the listening address ("" or "0.0.0.0": every address)
  bool WebserverBox = false;
  bool WebserverSaveBox = false;
  bool MetricsBox = true;  // "/metrics" answers while the server runs
  bool CombinedPageBox = false;
  bool DeleteOnDisableBox = false;
  bool AllActiveWeb = false;
  bool AllConfiguredWeb = false;
  bool AllTextWeb = false;
  int RefreshPeriod = 30;  // seconds
  QString LineName;        // "Line name" as set (empty: the titles stay as shipped)
  QSet<QString> Checked;   // the publish and show options the item table names, when on
  bool On(const char *name) const { return *name && Checked.contains(QLatin1String(name)); }
};

// One published item of the web pages, in the order of the combined page.
struct WebItem {
  const char *publish;  // its publish option
  const char *heading;  // its heading on the combined page
  const char *show;     // the graph's show option ("" : a text item)
  const char *chart;    // the chart that draws it ("" : a text item)
  const char *image;    // its picture's name ("" : a text item)
  const char *view;     // a text item's view ("" : a graph)
};
std::span<const WebItem> WebItems();
// The text pages "All text" writes: file name and view.
struct WebTextPage {
  const char *file;
  const char *view;
};
std::span<const WebTextPage> WebTextPages();
// The page templates copied into the webserver folder, in their order.
std::span<const char *const> WebTemplates();

// The port text as a number when it is a whole number from 49152 to 65535.
std::optional<int> WebserverPort(const QString &text);
// A template's text with the refresh period of line 2 (the digits after "content=") set to
// seconds; empty when line 2 has no such number.
std::optional<QString> WithRefreshPeriod(const QString &text, int seconds);
// The template's lines with lines inserted before its first line holding "</PRE>" (as it is
// without such a line).
QStringList InsertBeforePre(QStringList lines, const QStringList &insert);
// Text for an HTML page: "&", "<" and ">" as entities.
QString HtmlText(const QString &text);
// A page whose <title> is led by the line's name ("name - title"); as it is without a name
// or a title.
QString WithTitleName(const QString &page, const QString &lineName);

class WebPages {
 public:
  WebPages(EventLog &log, Snapshots &snapshots);
  ~WebPages();

  WebPagesOptions Options;
  // The lines of a text view, by its name.
  std::function<QString(const QString &view)> TextOf;
  // The settings follow the switches this class turns.
  std::function<void(bool)> SetWebserverBox;
  std::function<void(bool)> SetWebserverSaveBox;
  std::function<void(const QString &folder)> SetWebserverFolder;
  // A message box in the window, standard error headless.
  std::function<void(const QString &text)> ShowMessage;

  WebServer &Server() { return server_; }
  bool Running() const { return running_; }

  // "Enable webserver" changed.
  void WebserverBoxChange(bool on);
  // "Save webserver files" changed.
  void WebserverSaveBoxChange(bool on);
  // Makes the folder with the templates in it and points the server at it.
  bool PrepareWebserver();
  bool MakeWebserverDir(const QString &folder);
  // Writes the folder's files after a good sample.
  void GenerateWebPages(const QDateTime &now);
  // The refresh period changed: the folder's template copies take it.
  void ChangeRefreshPeriod(int seconds);
  // The line's name changed: the folder's template copies take it in their titles.
  void ChangeLineName(const QString &name);
  // The webserver folder setting changed to folder.
  void WebserverDirEditChange(const QString &folder);
  // Deletes the files the web pages write from folder, then the folder when that empties it.
  void DeleteWebFiles(const QString &folder);
  // The files the webserver upload offers: those of the folder that carry the name of a page
  // or picture written here (a file of another name is never sent).
  QStringList UploadList() const;
  // At exit: the server stops with the program; pictures on their way are put in place.
  void Shutdown();
  // Pictures of the last pages still to be drawn or written.
  bool PicturesPending() const { return !toDraw_.empty() || pictures_->Pending(); }
  // Draws and writes every picture still pending (a test's or the exit's wait).
  void FinishPictures();

 private:
  bool RefuseConfigFolder(const QString &folder);
  void SwitchWebserverOff();
  void SwitchSaveOff();
  void StopServer();
  bool WriteWhole(const QString &file, const QString &text);
  bool CopyTemplates(const QString &folder);
  bool MakeFromTemplate(const QString &templateName, const QString &output, const QString &view);
  bool WriteImages(const QDateTime &now);
  // Puts chart's picture in file: now for a chart that only paints into files, else after
  // the sample when it changed.
  bool PublishPicture(const QString &chart, const QString &file);
  void DrawNextPicture();

  struct Published {
    QString chart;
    uint64_t generation = 0;
    QDateTime at;
  };
  struct ToDraw {
    QString chart;
    QString file;
  };
  void WriteCombinedPage();

  EventLog &log_;
  Snapshots &snapshots_;
  WebServer server_;
  bool running_ = false;
  bool switching_ = false;  // a change this class makes through the callbacks
  QDateTime now_;           // the time of the pages being written
  bool pictureFailureTold_ = false;
  std::map<QString, Published> published_;  // by file
  struct Written {
    size_t hash = 0;
    qsizetype size = 0;
    bool operator==(const Written &) const = default;
  };
  std::map<QString, Written> written_;  // the text last written to each page, by file
  std::deque<ToDraw> toDraw_;
  QObject context_;  // the drawing's turns on the event loop
  std::unique_ptr<PictureWriter> pictures_;
};

}  // namespace quellar
