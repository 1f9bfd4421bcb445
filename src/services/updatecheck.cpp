/*
 * Asks the update site two questions over HttpGet: whether a newer version exists, and what the
 * line's public address is. A check fetches /files/VERSION, compares its first line with
 * ProgramVersion and, when the site's is newer, fetches /files/CHANGELOG for the Upgrade page. The
 * download button then fetches the file named on the version file's third line, with up to three
 * attempts, and saves it as a new file in the folder DownloadFolder picks. VersionList carries the
 * version file from the check to the download, so a download needs a check that returned at least
 * seven lines.
 */
#include "services/updatecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "common/displayvalues.h"
#include "common/eventcode.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"
#include "common/safetext.h"
#include "services/httpget.h"
#include "settings/atomicfile.h"

namespace quellar {

namespace {

constexpr char kUpToDate[] = "Your copy of Quellar is up to date";
constexpr char kNoAnswer[] = "Unable to contact website for update check";

// CRLF becomes LF before splitting, and one empty last element left by a final line break is
// dropped: "6.2\r\n\r\nfile\r\n" gives ["6.2", "", "file"]. Inner empty lines stay, so each line
// keeps its position in the version file.
QStringList SplitLines(const QByteArray &body) {
  QString text = QString::fromUtf8(body);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// Each ASCII digit extends the current number and any other character moves on to the next; the
// loop stops once three parts are passed. Each part is held at 65535 so it fits quint16. Two
// separators in a row skip a part: "6..1" gives (6, 0, 1). A non-ASCII digit also counts as a
// separator.
Version ParseVersion(const QString &text) {
  std::array<quint32, 3> parts{0, 0, 0};
  size_t part = 0;
  for (QChar c : text.trimmed()) {
    if (part >= parts.size()) break;
    if (c.isDigit() && c.unicode() < 128) {
      parts[part] = std::min<quint32>(parts[part] * 10 + quint32(c.unicode() - '0'), 65535);
    } else {
      ++part;
    }
  }
  return {quint16(parts[0]), quint16(parts[1]), quint16(parts[2])};
}

// Only a zero revision is left out: (6, 0, 3) gives "6.0.3", and (6, 1, 0) gives "6.1".
QString VersionText(int major, int minor, int revision) {
  QString v = QString::number(major) + u'.' + QString::number(minor);
  if (revision != 0) v += u'.' + QString::number(revision);
  return v;
}

// The name is trimmed first, so " a.zip " is checked and returned as "a.zip". A colon or more than
// 200 bytes of UTF-8 also gives the empty string, which callers take as a refusal.
QString PlainFileName(const QString &name) {
  const QString plain = name.trimmed();
  // A name with a folder in it (either separator), a hidden or dot name, a control character
  // or the name of a file Quellar keeps is no download: the site gets no say in where a
  // file goes or what it replaces.
  if (plain.isEmpty() || plain.startsWith(u'.') || plain.contains(u'/') || plain.contains(u'\\') ||
      plain.contains(u':') || HasControlCharacter(plain) || plain.toUtf8().size() > 200 || IsKeptFileName(plain))
    return {};
  return plain;
}

// Every status label starts hidden with its default text, so the page shows nothing until a check
// answers. The address timer is a 2 s single shot, so each StartAddressTimer call restarts the
// wait instead of adding a lookup. FrequencyBoxChange runs once here so the "day"/"days" label
// matches the starting frequency.
UpdateService::UpdateService(EventLog &log, DisplayValues &display, const Clock &clock, QObject *parent)
    : QObject(parent), log_(log), display_(display), clock_(clock), http_(new HttpGet(this)), timer6_(new QTimer(this)) {
  timer6_->setInterval(2000);
  timer6_->setSingleShot(true);
  connect(timer6_, &QTimer::timeout, this, [this] { LookupPublicAddress(false); });
  display_.Set(QStringLiteral("VersionResult"), QString::fromLatin1(kUpToDate));
  display_.SetVisible(QStringLiteral("VersionResult"), false);
  display_.Set(QStringLiteral("NoResult"), QString::fromLatin1(kNoAnswer));
  display_.SetVisible(QStringLiteral("NoResult"), false);
  display_.Set(QStringLiteral("DownloadingLabel"), QStringLiteral("Downloading..."));
  display_.SetVisible(QStringLiteral("DownloadingLabel"), false);
  display_.SetVisible(QStringLiteral("UpgradeTab"), false);
  FrequencyBoxChange(Options.FrequencyBox);
}

UpdateService::~UpdateService() = default;

// Trailing slashes are removed because every path passed in starts with one: a base "S//" with
// "/files/VERSION" gives "S/files/VERSION".
QString UpdateService::Url(const QString &path) const {
  QString base = Options.UpdateSiteEdit.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  return base + path;
}

// The check is due once DaysBetween reaches the frequency. With the frequency at 3, two days is
// not yet due and three days is.
bool UpdateService::CheckDue(DateTime now) const {
  return DaysBetween(now, LastUpdateCheck) >= Options.FrequencyBox;
}

int UpdateService::Running() const { return http_->Running(); }

bool UpdateService::AddressTimerActive() const { return timer6_->isActive(); }

// Without a site the timer is not started at all. LookupPublicAddress checks for a site again when
// the timer fires.
void UpdateService::StartAddressTimer() {
  if (!Options.UpdateSiteEdit.trimmed().isEmpty()) timer6_->start();
}

// Every end of a check comes through here, and automatic checks that pass no callback are skipped.
void UpdateService::FinishCheck(int result, const std::function<void(int)> &done) {
  if (done) done(result);
}

// A manual check ignores CheckUpdateBox. LastUpdateCheck is set and SettingsTouched emitted before
// the request goes out, so a check that gets no answer still counts for CheckDue.
void UpdateService::CheckForUpdates(bool manual, std::function<void(int)> done) {
  if (!manual && !Options.CheckUpdateBox) return FinishCheck(crNoCheck, done);
  // Without a site there is nobody to ask; automatic checks stay quiet.
  if (Options.UpdateSiteEdit.trimmed().isEmpty()) return FinishCheck(crNoCheck, done);
  LastUpdateCheck = clock_.NowDateTime();
  emit SettingsTouched();
  http_->Get(Url(QStringLiteral("/files/VERSION")), VersionTimeoutMs, [this, done](const HttpResult &r) {
    if (!r.Completed) return FinishCheck(crNoCheck, done);
    VersionList = SplitLines(r.Body);
    if (VersionList.size() < 7) return FinishCheck(crNoCheck, done);
    const Version current = ParseVersion(ProgramVersion);
    const Version newest = ParseVersion(VersionList[0]);
    // Major, then minor, then build are compared, and the first that differs decides. Running
    // 6.1.9 against an offered 6.2.0 is newer because minor 2 > 1, and build is not looked at. An
    // equal or older version on the site gives crUpToDate.
    const bool newer = newest.Major != current.Major   ? newest.Major > current.Major
                       : newest.Minor != current.Minor ? newest.Minor > current.Minor
                                                       : newest.Build > current.Build;
    if (!newer) return FinishCheck(crUpToDate, done);
    // A failed change log does not stop the offer: the page still opens, with "Unable to download"
    // in place of the log, and the result is crNewer.
    http_->Get(Url(QStringLiteral("/files/CHANGELOG")), RequestTimeoutMs, [this, done](const HttpResult &log) {
      display_.Set(QStringLiteral("Changelog"),
                   log.Completed ? SplitLines(log.Body).join(u'\n') : QStringLiteral("Unable to download"));
      display_.SetVisible(QStringLiteral("UpgradeTab"), true);
      emit UpgradeOffered();
      FinishCheck(crNewer, done);
    });
  });
}

// Both labels are hidden first so only this check's outcome shows. The NoResult text is reset on
// each click because a click without a site replaces it with kNoSite. With crNewer neither label
// shows, because the Upgrade page is the answer.
void UpdateService::CheckUpdateButtonClick() {
  display_.SetVisible(QStringLiteral("VersionResult"), false);
  display_.SetVisible(QStringLiteral("NoResult"), false);
  if (Options.UpdateSiteEdit.trimmed().isEmpty()) {
    display_.Set(QStringLiteral("NoResult"), QString::fromLatin1(kNoSite));
    display_.SetVisible(QStringLiteral("NoResult"), true);
    return;
  }
  display_.Set(QStringLiteral("NoResult"), QString::fromLatin1(kNoAnswer));
  CheckForUpdates(true, [this](int result) {
    if (result == crUpToDate) display_.SetVisible(QStringLiteral("VersionResult"), true);
    if (result == crNoCheck) display_.SetVisible(QStringLiteral("NoResult"), true);
  });
}

QString UpdateService::DownloadFolder() const {
  // The configuration folder holds the settings, the key and the trusted host keys: a
  // download never lands there, but in a folder of its own inside it.
  const QString own = Options.ConfigFolder.isEmpty() ? QString() : Options.ConfigFolder + QStringLiteral("Downloads/");
  // A chosen folder that does not exist yet has an empty canonical path and is used as typed. An
  // existing one is compared after links and ".." are resolved, so a link to the configuration
  // folder also leads to its Downloads folder.
  QString chosen = Options.DownloadDirEdit.trimmed();
  if (chosen.isEmpty()) return own;
  if (!chosen.endsWith(u'/')) chosen += u'/';
  const QString canonical = QFileInfo(chosen).canonicalFilePath();
  if (!own.isEmpty() && !canonical.isEmpty() && canonical == QFileInfo(Options.ConfigFolder).canonicalFilePath())
    return own;
  return chosen;
}

// VersionList[2] is the file name the site offers. It is percent-encoded for the URL so a '#', '?'
// or space stays part of the path.
void UpdateService::DownloadButtonClick() {
  if (VersionList.size() < 7) return;
  const QString name = PlainFileName(VersionList[2]);
  if (name.isEmpty()) {
    // The site named no usable file (a path, a dot name, one of our own files, nothing):
    // nothing is fetched.
    QString shown = VersionList[2].left(200);
    // Control characters become '?' and the text is cut to 200 characters, so the logged text
    // stays one line of bounded length.
    for (QChar &c : shown)
      if (HasControlCharacter(QStringView(&c, 1))) c = u'?';
    log_.LogMessage(QStringLiteral("The update site names no usable file for the download: \"") + shown + u'"');
    return DownloadDone(false, {}, {});
  }
  display_.SetVisible(QStringLiteral("DownloadingLabel"), true);
  Download(Url(QStringLiteral("/files/") + QString::fromUtf8(QUrl::toPercentEncoding(name))), name, 1);
}

// Attempts are numbered from 1. A failed attempt 1 or 2 schedules the next after
// RetryWaitsMs[attempt - 1] (500 ms, then 1000 ms by default), and the third result is final. A
// completed request with a status outside 100..299 also counts as failed.
void UpdateService::Download(const QString &url, const QString &name, int attempt) {
  http_->Get(url, RequestTimeoutMs, [this, url, name, attempt](const HttpResult &r) {
    const bool ok = r.Completed && r.Status >= 100 && r.Status <= 299;
    if (!ok && attempt < 3) {
      QTimer::singleShot(RetryWaitsMs[size_t(attempt - 1)], this,
                         [this, url, name, attempt] { Download(url, name, attempt + 1); });
      return;
    }
    // The label is hidden only once the last attempt has answered, so it stays up through the
    // retries.
    display_.SetVisible(QStringLiteral("DownloadingLabel"), false);
    if (!ok) return DownloadDone(false, {}, {});
    // Saved as a new file: a file of that name already there keeps its contents, the new one
    // takes a numbered name beside it.
    const QString folder = DownloadFolder();
    QString why;
    QString saved;
    // mkpath also succeeds when the folder already exists. The file is written 0644: the owner may
    // read and write, everyone else may only read.
    if (!QDir().mkpath(folder))
      why = QStringLiteral("the folder cannot be made");
    else
      saved = WriteNewFile(folder, name, r.Body,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther,
                           &why);
    if (saved.isEmpty()) log_.LogMessage(QStringLiteral("Unable to save ") + folder + name + QStringLiteral(": ") + why);
    // value(0) returns an empty string rather than indexing past the end of the list.
    DownloadDone(!saved.isEmpty(), saved, VersionList.value(0));
  });
}

// On success ProgramVersion becomes the downloaded version, so the next check compares against it
// and does not offer the same file again. Either way the Upgrade page closes and the home page is
// asked for.
void UpdateService::DownloadDone(bool ok, const QString &target, const QString &newVersion) {
  if (ok) {
    const QString text = QStringLiteral("Download succeeded. File saved to ") + target;
    log_.AppendRaw(text);
    emit Message(text);
    ProgramVersion = newVersion;
    log_.LogEvent(ev::UpdatedVersionDownloaded);
  } else {
    log_.LogEvent(ev::FileDownloadFailed);
  }
  display_.SetVisible(QStringLiteral("UpgradeTab"), false);
  emit HomePageWanted();
}

void UpdateService::DonothingButtonClick() {
  display_.SetVisible(QStringLiteral("UpgradeTab"), false);
  emit HomePageWanted();
}

// The control means "don't ask again", so CheckUpdateBox stores its opposite.
void UpdateService::DontAskButtonChange(bool dontAsk) {
  Options.CheckUpdateBox = !dontAsk;
  emit SettingsTouched();
}

void UpdateService::FrequencyBoxChange(int days) {
  display_.Set(QStringLiteral("FrequencyLabel"), days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

// Stopping the timer first means a manual lookup also cancels a pending automatic one. The reply
// needs at least two lines; the first line that starts with a digit is the address, cut to 64
// characters and stored with a trailing blank. An unchanged address is logged again only on a
// manual lookup, and a reply with no such line changes nothing.
void UpdateService::LookupPublicAddress(bool manual) {
  timer6_->stop();
  if (Options.UpdateSiteEdit.trimmed().isEmpty()) {
    if (manual) emit Message(QString::fromLatin1(kNoSite));
    return;
  }
  http_->Get(Url(QStringLiteral("/cgi-bin/ipaddress.py")), RequestTimeoutMs, [this, manual](const HttpResult &r) {
    const QStringList lines = r.Completed ? SplitLines(r.Body) : QStringList();
    if (lines.size() < 2) return log_.LogEvent(ev::UnableToDetermineIp);
    for (const QString &line : lines) {
      if (line.isEmpty() || !line[0].isDigit()) continue;
      const QString candidate = line.left(64) + u' ';
      if (manual || candidate != PublicAddress) {
        PublicAddress = candidate;
        log_.PublicAddress = PublicAddress;
        log_.LogEvent(ev::IpAddressIsNow);
      }
      return;
    }
  });
}

}  // namespace quellar
