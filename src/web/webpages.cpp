/*
 * Writes the webserver folder's files after each sample and keeps the server, its folder and its
 * template copies in step with the options. GenerateWebPages is the entry point: it vets the
 * folder, writes the combined and text pages through WriteWhole (which skips text that has not
 * changed), queues changed chart pictures through PublishPicture, and fills stats.html and
 * fullstats.html from the folder's template copies. DrawNextPicture draws one queued picture per
 * event-loop turn and hands it to PictureWriter, while published_ records what each file last
 * showed. The switch handlers share switching_ so that a change they push through the Set
 * callbacks is ignored when it echoes back.
 */
#include "web/webpages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

#include "common/boundedfile.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"
#include "common/linename.h"
#include "records/snapshots.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

// clang-format off
constexpr WebItem kItems[] = {
  {"SNRMweb", "SNR margin", "DoMargin", "Marginchart", "snrm.png", ""},
  {"SNRMpbweb", "SNRM per band upstream", "DoSNRMperband", "SNRMpbChartup", "snrmpbup.png", ""},
  {"SNRMpbweb", "SNRM per band downstream", "DoSNRMperband", "SNRMpbChartdown", "snrmpbdown.png", ""},
  {"Connspeedweb", "Connection speed", "DoSpeed", "Speedchart1", "connspeed.png", ""},
  {"Bitloadingweb", "Bitloading", "DoBitloading", "Bitchart1", "bitloading.png", ""},
  {"CRCweb", "CRC errors", "DoCRC", "CRCchart", "crc.png", ""},
  {"ESweb", "ES", "DoES", "ESChart", "es.png", ""},
  {"SESweb", "SES", "DoSES", "SESchart", "ses.png", ""},
  {"FECweb", "FEC errors", "DoFEC", "FECchart", "fec.png", ""},
  {"SNRcompareweb", "SNR per tone compared", "DoSNRpertone", "SNRcomparechart", "snrcompare.png", ""},
  {"Statsweb", "Stats summary", "", "", "", "StatsText"},
  {"ConnectionStatsweb", "Connection stats", "", "", "", "StatsList"},
};

// Each entry pairs a file name with the view whose text fills it; GenerateWebPages writes them
// only when AllTextWeb is on.
constexpr WebTextPage kTextPages[] = {
  {"fullstats.txt", "StatsList"}, {"snrpertone.txt", "SNRList"}, {"qln.txt", "QLNList"},
  {"hlog.txt", "HLogList"},       {"bitloading.txt", "BitsList"}, {"pbparams.txt", "ParamsList"},
  {"traffic.txt", "TrafficList"}, {"stats.txt", "StatsText"},
};

// Shipped in ProgramFolder and copied into the webserver folder by CopyTemplates; stats.html and
// fullstats.html are later filled from these copies.
constexpr const char *kTemplates[] = {
  "snrm.html", "snrmpbup.html", "snrmpbdown.html", "connspeed.html", "bitloading.html", "crc.html",
  "es.html", "ses.html", "fec.html", "statstemplate.html", "fullstatstemplate.html",
};
// clang-format on

const QString kCombinedTemplate = QStringLiteral("combined.template");
// Logged at most once per set of pages for picture failures (see pictureFailureTold_), and
// directly when GenerateWebPages ends with ok false.
const QString kSomeFailed = QStringLiteral("Some webserver snapshot(s) could not be saved");
// 1 MiB, the read limit for the templates, mime.types and the folder's template copies.
constexpr qint64 kMaxTemplateBytes = 1024 * 1024;
// The equivalent of mode 0644: the owner reads and writes, the group and others only read.
constexpr auto kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// An empty folder stays empty so callers can still test isEmpty() for "no folder set"; "/srv/web"
// becomes "/srv/web/".
QString WithSlash(const QString &folder) {
  if (folder.isEmpty()) return folder;
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Reads a file whole and decodes it as UTF-8; nullopt whenever ReadRegularFile does not report Ok,
// which callers treat as a missing template.
std::optional<QString> ReadText(const QString &path) {
  const BoundedRead r = ReadRegularFile(path, kMaxTemplateBytes);
  if (!r.Ok()) return std::nullopt;
  return QString::fromUtf8(r.data);
}

// "a\r\nb\n" gives ["a","b"]: each trailing CR is dropped, and so is the single empty element left
// by a final newline; "" gives an empty list, while "a\n\n" keeps one empty line.
QStringList LinesOf(const QString &text) {
  QStringList lines = text.split(u'\n');
  for (QString &l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  // Only one empty element is removed, so a page keeps the blank lines it deliberately ends with.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Every file name the web pages write into their folder.
QStringList OwnFileNames() {
  // These three pages are written without a table entry of their own, so they are named here;
  // duplicates from the snapshot graphs are removed below.
  QStringList names{QStringLiteral("combined.html"), QStringLiteral("stats.html"), QStringLiteral("fullstats.html")};
  for (const char *t : kTemplates) names << QLatin1String(t);
  for (const WebItem &i : kItems)
    if (*i.image) names << QLatin1String(i.image);
  for (const WebTextPage &p : kTextPages) names << QLatin1String(p.file);
  for (const SnapshotGraph &g : SnapshotGraphs())
    if (*g.webName) names << QLatin1String(g.webName);
  names.removeDuplicates();
  return names;
}

// A temporary file of ours: a picture being drawn (".name.part") or a page being written
// (name + "." + six characters) that a crash left behind.
bool IsOwnLeftover(const QString &name, const QStringList &own) {
  // ".snrm.png.part" has 14 characters; mid(1, 8) gives "snrm.png", which is one of our names.
  if (name.startsWith(u'.') && name.endsWith(QLatin1String(".part")))
    return own.contains(name.mid(1, name.size() - 6));
  // "combined.html.Ab12Cd": the last dot sits at index 13 of 20 characters, 20 - 13 = 7, so the
  // leftover matches only when exactly six characters follow the dot and the part before it is one
  // of our names.
  const int dot = name.lastIndexOf(u'.');
  return dot > 0 && name.size() - dot == 7 && own.contains(name.left(dot));
}

}  // namespace

std::span<const WebItem> WebItems() { return kItems; }
std::span<const WebTextPage> WebTextPages() { return kTextPages; }
std::span<const char *const> WebTemplates() { return kTemplates; }

// At most five digits, so toInt cannot overflow; "99999" passes the pattern but fails the range,
// and "01234" reads as 1234 and is refused.
std::optional<int> WebserverPort(const QString &text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const int port = text.toInt();
  if (port < 49152 || port > 65535) return std::nullopt;
  return port;
}

// Only the second line is searched, and only its first run of digits after "content=" is replaced:
// content="30; url=x" with 60 gives content="60; url=x". Splitting and joining on '\n' keeps any
// '\r'.
std::optional<QString> WithRefreshPeriod(const QString &text, int seconds) {
  QStringList lines = text.split(u'\n');
  if (lines.size() < 2) return std::nullopt;
  QString &line = lines[1];
  const qsizetype at = line.indexOf(QLatin1String("content="));
  if (at < 0) return std::nullopt;
  // 8 is the length of "content=", so the scan starts just past it and skips the quote before the
  // digits.
  qsizetype start = at + 8;
  while (start < line.size() && !line[start].isDigit()) ++start;
  qsizetype end = start;
  while (end < line.size() && line[end].isDigit()) ++end;
  // No digits after "content=" means no refresh period to set; callers then keep the text
  // unchanged.
  if (end == start) return std::nullopt;
  line.replace(start, end - start, QString::number(seconds));
  return lines.join(u'\n');
}

// Only the first line holding "</PRE>" counts; the loop stops right after the insertion, so the
// shifted indices are never read.
QStringList InsertBeforePre(QStringList lines, const QStringList &insert) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!lines[i].contains(QLatin1String("</PRE>"))) continue;
    // Inserting at i + k keeps the lines in the order given, and the "</PRE>" line ends up just
    // after them.
    for (qsizetype k = 0; k < insert.size(); ++k) lines.insert(i + k, insert[k]);
    break;
  }
  return lines;
}

// toHtmlEscaped also turns '"' into an entity; it is turned back, so a"<b>" becomes a"&lt;b&gt;".
// This is only done for element text, not for attribute values.
QString HtmlText(const QString &text) { return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")); }

QString WithTitleName(const QString &page, const QString &lineName) {
  const qsizetype open = page.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
  // A name that is only spaces counts as no name, and the page is returned unchanged.
  if (lineName.simplified().isEmpty() || open < 0) return page;
  // 7 is the length of "<title>"; the match ignores case, so "<TITLE>" works just the same.
  const qsizetype start = open + 7;
  const qsizetype close = page.indexOf(QLatin1String("</title>"), start, Qt::CaseInsensitive);
  if (close < 0) return page;
  QString out = page;
  // The name is HTML-escaped before WithLineName combines it with the existing title text, so a
  // name such as "A&B" cannot break the page.
  out.replace(start, close - start, WithLineName(HtmlText(lineName), page.mid(start, close - start)));
  return out;
}

// PictureWriter runs this callback back on this thread, so it shares pictureFailureTold_ with
// DrawNextPicture without a lock; GenerateWebPages resets that flag for each set of pages.
WebPages::WebPages(EventLog &log, Snapshots &snapshots)
    : log_(log),
      snapshots_(snapshots),
      pictures_(std::make_unique<PictureWriter>([this](const QString &) {
        // Once for the pictures of one set of pages, as when they were written in one go.
        if (!std::exchange(pictureFailureTold_, true)) log_.LogMessage(kSomeFailed);
      })) {
  // Snapshot code that publishes to the web goes through PublishPicture too, so it gets the same
  // unchanged check and the same drawing queue.
  snapshots_.PublishForWeb = [this](const QString &chart, const QString &file) { return PublishPicture(chart, file); };
}

WebPages::~WebPages() {
  // Shutdown then waits only for pictures already handed to PictureWriter. The hook is cleared
  // last because its lambda captures this.
  toDraw_.clear();  // the charts may be gone; what is encoding already still lands
  Shutdown();
  snapshots_.PublishForWeb = nullptr;
}

void WebPages::Shutdown() {
  // Pictures land before the server stops; running_ is cleared directly because there is no switch
  // to update at exit.
  FinishPictures();
  server_.Stop();
  running_ = false;
}

void WebPages::FinishPictures() {
  while (!toDraw_.empty()) DrawNextPicture();
  pictures_->WaitForDone();
}

// The configuration folder (or a folder holding it) is never published: said in the log.
bool WebPages::RefuseConfigFolder(const QString &folder) {
  // On refusal the reason is logged here; callers decide whether to switch off or keep the
  // previous folder.
  if (!HoldsConfigFolder(folder, Options.ConfigFolder)) return false;
  log_.LogMessage(QStringLiteral("The webserver folder ") + folder +
                  QStringLiteral(" is or holds the configuration folder, whose files are never published"));
  return true;
}

QStringList WebPages::UploadList() const {
  // Our own names only; the upload then sends those that are regular files of their own.
  QStringList names;
  const QString folder = WithSlash(Options.Folder);
  // No folder set, or the configuration folder, offers nothing at all.
  if (folder.isEmpty() || HoldsConfigFolder(folder, Options.ConfigFolder)) return names;
  for (const QString &name : OwnFileNames()) {
    const QFileInfo info(folder + name);
    // A dangling symlink does not exist by QFileInfo yet is still listed; the upload sorts out
    // which entries are regular files.
    if (info.exists() || info.isSymLink()) names << name;
  }
  names.sort();
  return names;
}

// ---- The switches --------------------------------------------------------------------

void WebPages::WebserverBoxChange(bool on) {
  // A change this class made through SetWebserverBox comes back here and is ignored.
  if (switching_) return;
  Options.WebserverBox = on;
  if (on && !running_) {
    // The port is checked before anything touches the folder, so a bad port leaves the folder
    // untouched.
    const std::optional<int> port = WebserverPort(Options.Port.trimmed());
    if (!port) {
      if (ShowMessage) ShowMessage(QStringLiteral("Webserver port number must be in range 49152 - 65535"));
      SwitchWebserverOff();
      return;
    }
    // On failure MakeWebserverDir has already switched the webserver off and logged why.
    if (!PrepareWebserver()) return;
    std::string error;
    server_.SetMetricsEnabled(Options.MetricsBox);
    if (!server_.Start(Options.Address.trimmed().toStdString(), *port, &error)) {
      log_.LogMessage(QStringLiteral("Unable to start the webserver on port ") + QString::number(*port) +
                      QStringLiteral(": ") + QString::fromStdString(error));
      SwitchWebserverOff();
      return;
    }
    log_.LogMessage(QStringLiteral("Webserver started"));
    running_ = true;
    // While the server runs its files are saved.
    Options.WebserverSaveBox = true;
    if (SetWebserverSaveBox) {
      // exchange keeps any outer switching_ value, so nested switches made from inside a callback
      // still restore it correctly.
      const bool was = std::exchange(switching_, true);
      SetWebserverSaveBox(true);
      switching_ = was;
    }
  } else if (!on && running_) {
    // Turning the box off while the server runs also clears "Save webserver files", since saving
    // was forced on by the start.
    StopServer();
    SwitchSaveOff();
  }
}

void WebPages::StopServer() {
  server_.Stop();
  // With DeleteOnDisableBox set, the folder's own files go as the server stops.
  if (Options.DeleteOnDisableBox) DeleteWebFiles(Options.Folder);
  log_.LogMessage(QStringLiteral("Webserver stopped"));
  running_ = false;
}

void WebPages::SwitchWebserverOff() {
  // The save box is cleared only if a server was running; WebserverBox is always cleared so the
  // setting matches a failed start.
  const bool was = std::exchange(switching_, true);
  if (running_) {
    StopServer();
    Options.WebserverSaveBox = false;
    if (SetWebserverSaveBox) SetWebserverSaveBox(false);
  }
  Options.WebserverBox = false;
  if (SetWebserverBox) SetWebserverBox(false);
  switching_ = was;
}

void WebPages::SwitchSaveOff() {
  Options.WebserverSaveBox = false;
  const bool was = std::exchange(switching_, true);
  if (SetWebserverSaveBox) SetWebserverSaveBox(false);
  switching_ = was;
}

// Turning saving on prepares the folder and its templates even when no server runs; turning it off
// only deletes files when DeleteOnDisableBox asks for it.
void WebPages::WebserverSaveBoxChange(bool on) {
  if (switching_) return;
  Options.WebserverSaveBox = on;
  if (on)
    PrepareWebserver();
  else if (Options.DeleteOnDisableBox)
    DeleteWebFiles(Options.Folder);
}

bool WebPages::PrepareWebserver() {
  const QString folder = WithSlash(Options.Folder);
  if (!MakeWebserverDir(folder)) return false;
  server_.SetConfigFolder(Options.ConfigFolder);
  server_.SetFolder(folder);
  // A missing mime.types is only logged: the server still gets the result of ParseMimeTypes, and
  // preparation still succeeds.
  const BoundedRead mime = ReadRegularFile(Options.ProgramFolder + QStringLiteral("mime.types"), kMaxTemplateBytes);
  if (!mime.Ok())
    log_.LogMessage(QStringLiteral("Unable to read ") + Options.ProgramFolder + QStringLiteral("mime.types ") +
                    mime.problem + QStringLiteral(". Files are served without their content types."));
  server_.SetMimeTypes(ParseMimeTypes(mime.data));
  return true;
}

bool WebPages::MakeWebserverDir(const QString &folder) {
  // The refusal comes before MakeFolder, so the configuration folder is never created or written
  // into.
  if (RefuseConfigFolder(folder)) {
    log_.LogMessage(QStringLiteral("Webserver disabled."));
    SwitchWebserverOff();
    return false;
  }
  if (!MakeFolder(folder)) {
    log_.LogMessage(QStringLiteral("Unable to create folder ") + folder + QStringLiteral(". Webserver disabled."));
    SwitchWebserverOff();
    return false;
  }
  if (!CopyTemplates(folder)) {
    log_.LogMessage(QStringLiteral("Unable to copy webserver templates to ") + folder +
                    QStringLiteral(" . Webserver disabled."));
    SwitchWebserverOff();
    return false;
  }
  return true;
}

// The templates, each with the refresh period in force, into folder.
bool WebPages::CopyTemplates(const QString &folder) {
  // Stops at the first template that cannot be read or written; templates copied earlier stay
  // written.
  for (const char *name : kTemplates) {
    const std::optional<QString> text = ReadText(Options.ProgramFolder + QLatin1String(name));
    if (!text) return false;
    // A template with no refresh number is copied unchanged; the line name goes into its title
    // after that.
    const QString refreshed = WithRefreshPeriod(*text, Options.RefreshPeriod).value_or(*text);
    if (!WriteWhole(folder + QLatin1String(name), WithTitleName(refreshed, Options.LineName))) return false;
  }
  return true;
}

bool WebPages::WriteWhole(const QString &file, const QString &text) {
  // Most text pages read the same from one sample to the next (the per-tone tables, the band
  // parameters...): a page whose text has not changed since it was written, and whose file is
  // still there, is left as it is.
  const QByteArray data = text.toUtf8();
  // The fingerprint is the UTF-8 bytes' qHash together with their size, kept per file path in
  // written_.
  const Written fingerprint{qHash(data), data.size()};
  if (auto it = written_.find(file); it != written_.end() && it->second == fingerprint && QFileInfo::exists(file))
    return true;
  // Written again at every sample: replaced whole, not synced (see ReplaceFileUnsynced).
  if (!ReplaceFileUnsynced(file, data, kFilePermissions)) {
    // Forgetting the fingerprint makes the next call write the file again instead of trusting an
    // old entry.
    written_.erase(file);
    return false;
  }
  written_[file] = fingerprint;
  return true;
}

// ---- After each sample ---------------------------------------------------------------

void WebPages::GenerateWebPages(const QDateTime &now) {
  now_ = now;
  // Reset before any early return, so each set of pages may log kSomeFailed once for its pictures.
  pictureFailureTold_ = false;
  const QString folder = WithSlash(Options.Folder);
  if (!Options.WebserverBox && !Options.WebserverSaveBox) return;
  // A refused folder switches both the server and the saving off, so neither later samples nor the
  // server reach it.
  if (RefuseConfigFolder(folder)) {
    SwitchWebserverOff();
    SwitchSaveOff();
    return;
  }
  if (!MakeFolder(folder)) {
    log_.LogMessage(QStringLiteral("Unable to create directory \"") + folder + QStringLiteral(". Webserver disabled."));
    SwitchWebserverOff();
    SwitchSaveOff();
    return;
  }
  if (Options.CombinedPageBox) WriteCombinedPage();
  if (Options.AllTextWeb) {
    for (const WebTextPage &p : kTextPages) {
      const QString text = TextOf ? TextOf(QLatin1String(p.view)) : QString();
      // A view with no text leaves its page as it was; a text without a final newline gets one.
      if (text.isEmpty()) continue;
      if (!WriteWhole(folder + QLatin1String(p.file), text.endsWith(u'\n') ? text : text + u'\n'))
        log_.LogMessage(QStringLiteral("Unable to save web page ") + folder + QLatin1String(p.file));
    }
  }
  // && stops at the first false, so stats.html and fullstats.html are only written when
  // WriteImages returns true; the combined and text pages log their own failures.
  const bool ok = WriteImages(now) &&
                  (!Options.On("Statsweb") ||
                   MakeFromTemplate(QStringLiteral("statstemplate.html"), QStringLiteral("stats.html"),
                                    QStringLiteral("StatsText"))) &&
                  (!Options.On("ConnectionStatsweb") ||
                   MakeFromTemplate(QStringLiteral("fullstatstemplate.html"), QStringLiteral("fullstats.html"),
                                    QStringLiteral("StatsList")));
  if (!ok) log_.LogMessage(kSomeFailed);
}

void WebPages::WriteCombinedPage() {
  // Read from ProgramFolder each time, not from a folder copy, so the refresh period and line name
  // are applied here.
  std::optional<QString> text = ReadText(Options.ProgramFolder + kCombinedTemplate);
  if (!text) {
    log_.LogMessage(QStringLiteral(
        "Unable to load file \"combined.template\" (file missing?). No combined web page created."));
    return;
  }
  // The template's lines come first; every item is appended after them, and the page is closed at
  // the end.
  QStringList lines =
      LinesOf(WithTitleName(WithRefreshPeriod(*text, Options.RefreshPeriod).value_or(*text), Options.LineName));
  for (const WebItem &item : kItems) {
    // Only the publish option is checked here; an image item is linked by its relative file name
    // even if its picture was not drawn.
    if (!Options.On(item.publish)) continue;
    lines << QStringLiteral("<h4>") + QLatin1String(item.heading) + QStringLiteral("</h4>");
    if (*item.image) {
      lines << QStringLiteral("<img alt=\"\" src=\"") + QLatin1String(item.image) +
                   QStringLiteral("\" hspace=\"20\"><br><br>");
      continue;
    }
    // Text items go inside a PRE block, escaped line by line.
    lines << QStringLiteral("<PRE>");
    const QString body = TextOf ? TextOf(QLatin1String(item.view)) : QString();
    if (!body.isEmpty())
      for (const QString &l : LinesOf(body)) lines << HtmlText(l);
    lines << QStringLiteral("</PRE>");
  }
  lines << QStringLiteral("<br></body></html>");
  if (!WriteWhole(WithSlash(Options.Folder) + QStringLiteral("combined.html"), lines.join(u'\n') + u'\n'))
    log_.LogMessage(QStringLiteral("Unable to save combined web page"));
}

bool WebPages::WriteImages(const QDateTime &now) {
  const QString folder = WithSlash(Options.Folder);
  // Snapshot pictures for all active or all configured graphs are saved into the web folder before
  // the items' own pictures.
  if (Options.AllActiveWeb || Options.AllConfiguredWeb) {
    snapshots_.Options.WebFolder = folder;
    snapshots_.DoSnapshots(QLatin1String(Options.AllActiveWeb ? kSnapallBox : kSnapAllConfiguredBox), true, now);
  }
  for (const WebItem &item : kItems) {
    // An image item is published only when it has a picture name and both its publish and its show
    // option are on.
    if (!*item.image || !Options.On(item.publish) || !Options.On(item.show)) continue;
    // A graph this build does not draw has no picture to publish.
    if (!snapshots_.HasPainter(QLatin1String(item.chart))) continue;
    // Only a chart without a renderer can return false here, through PaintWhole; queued pictures
    // report failures later, through the flag.
    if (!PublishPicture(QLatin1String(item.chart), folder + QLatin1String(item.image))) return false;
  }
  return true;
}

bool WebPages::PublishPicture(const QString &chart, const QString &file) {
  // A chart that only paints into files is written now, synchronously.
  if (!snapshots_.RendererOf(chart)) return snapshots_.PaintWhole(chart, file);
  // operator[] creates an empty entry on first use; its invalid time then forces a first drawing.
  const Published &last = published_[file];
  // Unchanged since it was written, and still there: nothing to draw. An hour at most, for
  // what a picture shows of the time itself (the month of the traffic graph, say).
  if (last.chart == chart && last.generation == snapshots_.Generation(chart) && last.at.isValid() &&
      last.at.secsTo(now_) < 3600 && last.at <= now_ && QFileInfo::exists(file))
    return true;
  // The same file and chart already queued are not queued twice, so repeated publishing within one
  // sample draws once.
  for (const ToDraw &d : toDraw_)
    if (d.file == file && d.chart == chart) return true;  // already waiting for its turn
  // A turn is posted only when the queue was empty, so at most one turn is pending at a time; each
  // turn posts the next one.
  if (toDraw_.empty())
    QMetaObject::invokeMethod(&context_, [this] { DrawNextPicture(); }, Qt::QueuedConnection);
  toDraw_.push_back({chart, file});
  return true;
}

// One picture per turn of the event loop: drawn here, encoded and placed by the workers.
void WebPages::DrawNextPicture() {
  // Reached by leftover turns after FinishPictures has drained the queue.
  if (toDraw_.empty()) return;
  const ToDraw d = toDraw_.front();
  toDraw_.pop_front();
  // The next turn is posted before drawing, so an early return below does not stall the rest of
  // the queue.
  if (!toDraw_.empty())
    QMetaObject::invokeMethod(&context_, [this] { DrawNextPicture(); }, Qt::QueuedConnection);
  const Snapshots::Renderer *render = snapshots_.RendererOf(d.chart);
  if (!render) return;
  // The generation is read before rendering and stored with the picture as the state it reflects.
  const uint64_t generation = snapshots_.Generation(d.chart);
  QImage image = (*render)();
  if (image.isNull()) {
    if (!std::exchange(pictureFailureTold_, true)) log_.LogMessage(kSomeFailed);
    return;
  }
  // Recorded only for a non-null image, so a failed drawing is tried again at the next sample.
  published_[d.file] = {d.chart, generation, now_};
  pictures_->Write(d.file, std::move(image));
}

bool WebPages::MakeFromTemplate(const QString &templateName, const QString &output, const QString &view) {
  const QString folder = WithSlash(Options.Folder);
  // Reads the folder's copy, which already carries the refresh period and the line name.
  const std::optional<QString> text = ReadText(folder + templateName);
  if (!text) return false;
  QStringList lines = LinesOf(*text);
  const QString body = TextOf ? TextOf(view) : QString();
  const QStringList summary = body.isEmpty() ? QStringList() : LinesOf(body);
  // A summary of 10 lines or fewer leaves the template as it is; 11 lines are escaped and
  // inserted. The page is written either way.
  if (summary.size() > 10) {
    QStringList escaped;
    for (const QString &l : summary) escaped << HtmlText(l);
    lines = InsertBeforePre(lines, escaped);
  }
  return WriteWhole(folder + output, lines.join(u'\n') + u'\n');
}

// ---- Refresh period and folders ------------------------------------------------------

void WebPages::ChangeRefreshPeriod(int seconds) {
  // The same period does nothing: no read, no copy, no log.
  if (seconds == Options.RefreshPeriod) return;
  Options.RefreshPeriod = seconds;
  // The templates that ship stay as shipped; the folder's copies take the new period, and
  // the combined page takes it when it is next written.
  bool ok = true;
  // The read comes before && ok, so every template is read even after a failure.
  for (const char *name : kTemplates) ok = ReadText(Options.ProgramFolder + QLatin1String(name)).has_value() && ok;
  ok = ReadText(Options.ProgramFolder + kCombinedTemplate).has_value() && ok;
  // The folder's copies are rewritten only when the webserver or saving is on and the folder
  // already exists.
  if (ok && (Options.WebserverBox || Options.WebserverSaveBox) && QFileInfo(Options.Folder).isDir())
    ok = CopyTemplates(WithSlash(Options.Folder));
  log_.LogMessage(QStringLiteral("Webpage refresh period changed"));
  if (!ok)
    log_.LogMessage(QStringLiteral("Unable to read all HTML templates in ") + Options.ProgramFolder +
                    QStringLiteral(". Refresh period unchanged"));
}

void WebPages::ChangeLineName(const QString &name) {
  // The same name does nothing; otherwise the copies are rewritten under the same conditions as
  // for the refresh period.
  if (name == Options.LineName) return;
  Options.LineName = name;
  // The combined page takes it when it is next written; stats.html and fullstats.html are
  // made from the copies.
  if ((Options.WebserverBox || Options.WebserverSaveBox) && QFileInfo(Options.Folder).isDir() &&
      !CopyTemplates(WithSlash(Options.Folder)))
    log_.LogMessage(QStringLiteral("Unable to copy webserver templates to ") + WithSlash(Options.Folder));
}

void WebPages::WebserverDirEditChange(const QString &newFolder) {
  const QString folder = WithSlash(newFolder);
  const QString previous = WithSlash(Options.Folder);
  // Compared with slashes added, so "/srv/web" and "/srv/web/" count as the same folder.
  if (folder == previous) return;
  // Puts the previous folder back in the setting, with switching_ set so the echo is ignored.
  const auto keepPrevious = [this, &previous] {
    if (!SetWebserverFolder) return;
    const bool was = std::exchange(switching_, true);
    SetWebserverFolder(previous);
    switching_ = was;
  };
  // Refused before anything stops: the server goes on serving the folder it has.
  if (RefuseConfigFolder(folder)) {
    log_.LogMessage(QStringLiteral("Previous folder retained."));
    if (ShowMessage)
      ShowMessage(QStringLiteral("The webserver folder cannot be the configuration folder ") + Options.ConfigFolder +
                  QStringLiteral(" or a folder that holds it: its settings and password key would be published. "
                                 "Previous folder retained."));
    return keepPrevious();
  }
  // Stopping may delete the previous folder's files and the folder itself (DeleteOnDisableBox),
  // which is why a failure below creates it again.
  const bool wasRunning = running_;
  if (wasRunning) SwitchWebserverOff();
  if (!MakeFolder(folder)) {
    if (!previous.isEmpty()) MakeFolder(previous);
    log_.LogMessage(QStringLiteral("Could not create new webserver folder. Previous folder retained."));
    keepPrevious();
  } else {
    Options.Folder = folder;
    server_.SetFolder(folder);
    // After a successful move, the previous folder's own files are removed whatever
    // DeleteOnDisableBox says.
    if (!previous.isEmpty()) DeleteWebFiles(previous);
  }
  if (wasRunning) {
    {
      const bool was = std::exchange(switching_, true);
      if (SetWebserverBox) SetWebserverBox(true);
      switching_ = was;
    }
    // Called directly, with switching_ restored, so the server restarts and the new folder (or the
    // kept one) gets its templates.
    WebserverBoxChange(true);
  }
  log_.LogMessage(QStringLiteral("Webserver folder is now ") + WithSlash(Options.Folder));
}

void WebPages::DeleteWebFiles(const QString &folderText) {
  const QString folder = WithSlash(folderText);
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.exists()) return;
  // The configuration folder's "traffic.txt" is the traffic history, not the traffic page.
  if (HoldsConfigFolder(folder, Options.ConfigFolder)) return;
  // Only the files the web pages write: the folder may be one the user keeps other files in.
  const QStringList own = OwnFileNames();
  // Hidden entries are included so ".name.part" leftovers are found; subfolders are never listed.
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo &f : files) {
    const QString name = f.fileName();
    if (!own.contains(name) && !IsOwnLeftover(name, own)) continue;
    if (!QFile::remove(f.filePath())) log_.LogMessage(QStringLiteral("Unable to delete file ") + name);
  }
  // rmdir fails on a folder that still holds other files, so such a folder stays and "Unable to
  // delete folder" is logged; a symlinked folder is never removed.
  if (!info.isSymLink() && QDir().rmdir(QDir::cleanPath(folder)))
    log_.LogMessage(QStringLiteral("Deleted folder ") + folder + QStringLiteral(" with its contents"));
  else
    log_.LogMessage(QStringLiteral("Unable to delete folder ") + folder);
}

}  // namespace quellar
