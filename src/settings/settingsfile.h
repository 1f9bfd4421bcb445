#pragma once
// quellar.ini: where it lives, reading it into Settings and writing Settings back.
//
// Both directions go group by group (login, special login, command prefix, graphs, colours,
// snapshots, misc, ES data, updates, custom, alerts, webserver, data store, XML, positions).
// A failure inside a group is logged with that group's message and the other groups carry
// on. A save keeps the sections it does not know, drops [orvanweb], and replaces the file
// atomically with mode 0600, so a failed or interrupted save leaves the previous file whole.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "settings/settings.h"

namespace quellar {

class EventLog;

inline constexpr char kSettingsFileName[] = "quellar.ini";

// The configuration folder: "HOME" + "/.quellar/" (created when missing), with the
// platform's configuration folder or the temporary folder standing in for an empty "HOME".
// problems holds the messages to show the user (the folder is usable all the same).
struct ConfigFolder {
  QString path;  // ends with "/"
  QStringList problems;
};
// With create false nothing is made: the path is where the folder is or would be.
ConfigFolder FindConfigFolder(bool create = true);

// A settings file is a few kilobytes; anything larger than this is not one.
inline constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

struct LoadOptions {
  // The texts of the normal model list, for the "configured modem/router" message.
  QStringList routerModels;
  // False: create no folder and no key file (for looking at the settings only).
  bool createFolders = true;
};

// Reads path into settings with the loading flag set. A missing file is no error: every
// setting takes its default; a file that is not a regular file or is larger than
// kMaxSettingsFileBytes is reported and not read (every setting takes its default), and
// SaveSettings leaves it alone. The password key comes from the key file beside path; a
// stored password that does not decipher with it is kept as stored (Settings::KeptPassword),
// and one message names all such passwords and the likely reason. Relative folders are
// taken relative to the configuration folder.
void LoadSettings(Settings &settings, const QString &path, EventLog &log,
                  const LoadOptions &options = {});

struct SaveHooks {
  // Puts the new content in place; default: WriteFileAtomically with mode 0600.
  std::function<bool(const QString &path, const QByteArray &data)> writeFile;
  // Runs before each group is written; what it throws fails that group (for tests).
  std::function<void(SettingGroup)> beforeGroup;
};

struct SaveResult {
  bool written = false;      // the file was replaced
  bool groupFailed = false;  // the save-error flag: some group could not be written
  // With groupFailed: "Error while saving configuration. Event log saved as " + the file,
  // for the window to show when "Save extra diagnostic information" is on.
  QString message;
};

// Writes settings to path. A group that fails keeps its previous keys in the file.
SaveResult SaveSettings(Settings &settings, const QString &path, EventLog &log,
                        const SaveHooks &hooks = {});

// One key as a save would write it, with a password masked.
struct ShownSetting {
  QString section;
  QString key;
  QString value;
};
// Every key of quellar.ini in file order, passwords masked.
std::vector<ShownSetting> ShownSettings(const Settings &settings);

// `quellar --show-settings`: the file path, then one "[section] key=value" line per key as
// a save would write it, with passwords masked.
QStringList ShowSettingsLines(const Settings &settings, const QString &path);

}  // namespace quellar
