#include "settings/settingsfile.h"

// UTF-8 in, UTF-8 out, keys compared without regard to ASCII case; the template code is
// compiled here, so nothing links the packaged library or the converters it pulls in.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/boundedfile.h"
#include "common/eventlog.h"
#include "common/keptfiles.h"
#include "settings/atomicfile.h"
#include "settings/inisection.h"
#include "settings/passwordcipher.h"

namespace quellar {

namespace {

using G = SettingGroup;
using Ini = CSimpleIniA;

// Loading runs in these failure scopes; both halves of [special login] share one.
struct LoadScope {
  G first;
  G last;
  const char *message;
};
constexpr LoadScope kLoadScopes[] = {
    {G::Login, G::Login, "Error restoring login configuration"},
    {G::SpecialScript, G::SpecialLogin, "Error restoring special login configuration"},
    {G::CommandPrefix, G::CommandPrefix, "Error restoring configured command prefix"},
    {G::Graphs, G::Graphs, "Error restoring graph configuration"},
    {G::Colours, G::Colours, "Error restoring graph colours configuration"},
    {G::Snapshots, G::Snapshots, "Error restoring snapshots configuration"},
    {G::Misc, G::Misc, "Error restoring misc configuration"},
    {G::EsData, G::EsData, "Error restoring ES data"},
    {G::Updates, G::Updates, "Error restoring updates data"},
    {G::Custom, G::Custom, "Error restoring custom commands configuration"},
    {G::Alerts, G::Alerts, "Error restoring alerts configuration"},
    {G::Webserver, G::Webserver, "Error restoring webserver configuration"},
    {G::DataStore, G::DataStore, "Error restoring data store configuration"},
    {G::Xml, G::Xml, "Error restoring XML configuration"},
    {G::Positions, G::Positions, "Error restoring window positions"},
};

constexpr const char *kSaveMessages[] = {
    "Error saving login configuration",
    "Unable to save special login configuration",
    "Error saving special login configuration",
    "Error saving command prefix settings",
    "Error saving graph settings",
    "Error saving colour settings",
    "Error saving snapshot settings",
    "Error saving misc settings",
    "Error saving ES data",
    "Error saving update information",
    "Error saving custom command settings",
    "Error saving alerts settings",
    "Error saving webserver configuration",
    "Error saving data store configuration",
    "Error saving XML settings",
    "Error saving window positions",
};
static_assert(std::size(kSaveMessages) == static_cast<size_t>(G::Count));

constexpr char kMask[] = "********";

QString Q(const char *s) { return QString::fromUtf8(s); }

// The sample period is a [graphs] key that belongs with the login.
G LoadGroupOf(const SettingDef &def) { return def.kind == SettingKind::Period ? G::Login : def.group; }

// The system locale's short date and long time, as the update check's time is kept: with
// a four-digit year (so the text reads back to the same day) and without a time zone.
QString LocaleDateTimeFormat() {
  const QLocale locale = QLocale::system();
  QString date = locale.dateFormat(QLocale::ShortFormat);
  if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  QString time = locale.timeFormat(QLocale::LongFormat);
  time.remove(u't');
  return date + u' ' + time.trimmed();
}

std::optional<QString> Raw(const Ini &ini, const char *section, const char *key) {
  const char *v = ini.GetValue(section, key, nullptr);
  if (!v) return std::nullopt;
  return QString::fromUtf8(v);
}

// Booleans: any non-empty text whose first character is not "0" is true.
bool ReadBool(const Ini &ini, const char *section, const char *key, bool fallback) {
  return IniBool(Raw(ini, section, key).value_or(QString())).value_or(fallback);
}

// ---- reading ---------------------------------------------------------------------------

// A stored password that did not decipher: which key, and why.
struct UnreadablePassword {
  const SettingDef *def;
  PasswordFault fault;
};

class Loader {
 public:
  Loader(Settings &s, EventLog &log, const LoadOptions &options, Ini &ini)
      : s_(s), log_(log), options_(options), ini_(ini), defaults_(s.Defaults()) {
    legacySendEmail_ = ReadBool(ini_, "alerts", "Send email", false);
  }

  const std::vector<UnreadablePassword> &UnreadablePasswords() const { return unreadable_; }
  // Passwords that were stored with the shared key of earlier versions.
  const std::vector<const SettingDef *> &SharedKeyPasswords() const { return sharedKey_; }

  void Group(G group) {
    for (const SettingDef &def : AllSettingDefs())
      if (LoadGroupOf(def) == group) Row(def);
    After(group);
  }

 private:
  QVariant Default(const SettingDef &def) const { return ValueOf(defaults_, def.id); }

  // A number, or nothing: for a missing or empty value, and (with a message) for a text
  // that is no such number.
  template <class T>
  std::optional<T> Number(const SettingDef &def) {
    const std::optional<QString> raw = Raw(ini_, SectionOf(def.group), def.key);
    if (!raw || raw->isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong v = raw->toLongLong(&ok);
    if (ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
    log_.LogMessage(QStringLiteral("Invalid value \"%1\" for \"%2\" in [%3] of quellar.ini; the default is used")
                        .arg(*raw, Q(def.key), Q(SectionOf(def.group))));
    return std::nullopt;
  }

  void Row(const SettingDef &def) {
    const SettingId id = def.id;
    switch (id) {  // the rows with rules of their own
      case SettingId::WebserverDirEdit:
        return WebserverFolder();
      case SettingId::DataFolderEdit:
        return DataStoreFolder();
      case SettingId::WindowWidth:
      case SettingId::WindowHeight:
        // Only a real size replaces the window's own.
        if (const std::optional<int> v = Number<int>(def); v && *v > 100) s_.Set(id, *v);
        return;
      case SettingId::SNRMEmailBox:
      case SettingId::CRCEmailBox:
      case SettingId::FECEmailBox:
      case SettingId::ESEmailBox:
      case SettingId::FTPEmailBox:
      case SettingId::ResyncEmailBox:
        // The old single "Send email" switch stands for all six kinds.
        if (legacySendEmail_) {
          s_.Set(id, true);
          return;
        }
        break;
      case SettingId::EmailFromEdit:
        s_.Set(id, Raw(ini_, SectionOf(def.group), def.key).value_or(s_.SMTPUsernameEdit()));
        return;
      case SettingId::EncryptionType:
        // Port 465 is implicit SSL whatever the file says.
        if (s_.SMTPPortEdit() == QLatin1String("465")) {
          s_.SetEncryptionType(MailEncryption::ImplicitSsl);
          return;
        }
        break;
      case SettingId::DoUploadData:
        // Two keys hold this option; the second is read last.
        s_.Set(id, Read(def));
        s_.Set(id, ReadBool(ini_, "DataStore", "Upload data", s_.DoUploadData()));
        return;
      default:
        break;
    }
    if (def.kind == SettingKind::Password || (def.kind == SettingKind::LoginPassword && s_.Encrypted()))
      return Password(def);
    s_.Set(id, Read(def));
  }

  // A password that does not decipher with this installation's key is tried with the key
  // earlier versions shared (it is read, and the next save enciphers it with our own key);
  // one that neither reads reads as empty and is kept as stored.
  void Password(const SettingDef &def) {
    const QString stored = Raw(ini_, SectionOf(def.group), def.key).value_or(QString());
    const QString &key = s_.PasswordKey();
    PasswordFault fault = PasswordFault::OtherKey;
    std::optional<QString> plain = key.isEmpty() ? std::nullopt : TryDecipherPassword(stored, key, &fault);
    if (!plain && fault == PasswordFault::OtherKey && key != QLatin1String(kSharedPasswordKey)) {
      plain = TryDecipherPassword(stored, QString::fromLatin1(kSharedPasswordKey), &fault);
      if (plain && !stored.isEmpty()) sharedKey_.push_back(&def);
    }
    s_.Set(def.id, plain.value_or(QString()));
    if (plain) return;
    s_.KeepStoredPassword(def.id, stored);
    unreadable_.push_back({&def, fault});
  }

  // The value of a row by the rules of its kind; a missing key gives the default.
  QVariant Read(const SettingDef &def) {
    const char *section = SectionOf(def.group);
    const std::optional<QString> raw = def.key ? Raw(ini_, section, def.key) : std::nullopt;
    switch (def.kind) {
      case SettingKind::Bool:
        return ReadBool(ini_, section, def.key, def.intDefault != 0);
      case SettingKind::Int:
        return Number<int>(def).value_or(def.intDefault);
      case SettingKind::Int64:
        return Number<qint64>(def).value_or(0);
      case SettingKind::Text:
        return raw.value_or(Default(def).toString());
      case SettingKind::Folder:
        return raw && !raw->isEmpty() ? Resolve(*raw) : Default(def).toString();
      case SettingKind::Password:
        return DecipherPassword(raw.value_or(QString()), s_.PasswordKey());
      case SettingKind::LoginPassword:
        return s_.Encrypted() ? DecipherPassword(raw.value_or(QString()), s_.PasswordKey()) : raw.value_or(QString());
      case SettingKind::Date: {
        const QDateTime t = QLocale::system().toDateTime(raw.value_or(QString()), LocaleDateTimeFormat());
        return t.isValid() ? ToDateTime(t) : 0.0;
      }
      case SettingKind::Period: {
        const int ms = Number<int>(def).value_or(def.intDefault * 1000);
        return (ms < 1000 || ms > 900000 ? 30000 : ms) / 1000;
      }
      case SettingKind::ChoiceKeys: {
        // Each button with a key of its own; the last one set wins. None set: the button
        // without a key, else the default.
        int chosen = -1;
        int keyless = def.intDefault;
        for (int i = 0; i < static_cast<int>(def.options.size()); ++i) {
          if (!def.options[i].key)
            keyless = i;
          else if (ReadBool(ini_, section, def.options[i].key, def.intDefault == i))
            chosen = i;
        }
        return chosen >= 0 ? chosen : keyless;
      }
      case SettingKind::ChoiceInt: {
        const std::optional<int> v = Number<int>(def);
        if (!v) return def.intDefault;
        const auto it = std::find_if(def.options.begin(), def.options.end(),
                                     [&](const ChoiceOption &o) { return o.value == *v; });
        return it != def.options.end() ? static_cast<int>(it - def.options.begin()) : def.min;
      }
      case SettingKind::ChoiceText: {
        const QString text = raw.value_or(QString());
        const auto it = std::find_if(def.options.begin(), def.options.end(), [&](const ChoiceOption &o) {
          return text.compare(Q(o.text), Qt::CaseInsensitive) == 0;
        });
        if (it != def.options.end()) return static_cast<int>(it - def.options.begin());
        if (!text.isEmpty())
          log_.LogMessage(QStringLiteral("Unknown command style \"%1\" in quellar.ini; none is selected").arg(text));
        return def.min;
      }
    }
    return {};
  }

  void After(G group) {
    if (group == G::Login) {
      const QString router = s_.RouterBox();
      if (!router.isEmpty() && !options_.routerModels.isEmpty())
        log_.LogMessage(QStringLiteral("The configured modem/router is ") + router);
    } else if (group == G::Graphs) {
      // A page must span at least an hour.
      if (s_.DaysPerPageEdit() == 0 && s_.TimeperpageEdit() < 1) s_.SetTimeperpageEdit(1);
    }
  }

  // A folder given relative to nothing is taken relative to the configuration folder, never
  // to wherever the program happened to be started.
  QString Resolve(const QString &folder) const { return ResolveFolder(s_.ConfigFolder(), folder); }

  bool MakeFolder(const QString &folder) const {
    return QFileInfo(folder).isDir() || !options_.createFolders || QDir().mkpath(folder);
  }

  // The folder the server publishes. Whatever the file says, it is never the configuration
  // folder or a folder that holds it (the settings and the password key would be served and
  // uploaded): the fall-back is a folder of its own inside the configuration folder.
  void WebserverFolder() {
    const QString config = s_.ConfigFolder();
    const QString fallback = config + QStringLiteral("Webserver/");
    const QString stored = Raw(ini_, "webserver", "WSdir").value_or(QString());
    QString folder;
    if (!stored.isEmpty()) {
      folder = FolderWithSeparator(Resolve(stored));
      if (!MakeFolder(folder)) {
        folder = fallback;
        log_.LogMessage(QStringLiteral("The saved webserver location does not exist. Reverting to ") + fallback);
      }
    } else {
      // Older files name the folder that holds "Webserver".
      folder = FolderWithSeparator(Legacy("webserver", "Webserverdir")) + QStringLiteral("Webserver/");
      if (!MakeFolder(folder)) {
        folder = fallback;
        log_.LogMessage(QStringLiteral("Unable to create the specified webserver folder. Reverting to ") + fallback);
      }
    }
    if (HoldsConfigFolder(folder, config)) {
      log_.LogMessage(QStringLiteral("The webserver folder ") + folder +
                      QStringLiteral(" is or holds the configuration folder, whose files are never published. "
                                     "Using ") +
                      fallback + QStringLiteral(" instead"));
      folder = fallback;
    }
    if (folder == fallback) MakeFolder(folder);
    log_.LogMessage(QStringLiteral("Webserver folder is ") + folder);
    s_.SetWebserverDirEdit(folder);
  }

  void DataStoreFolder() {
    const QString stored = Raw(ini_, "DataStore", "DataStore path").value_or(QString());
    s_.SetDataFolderEdit(!stored.isEmpty() ? Resolve(stored)
                                           : FolderWithSeparator(Legacy("DataStore", "Data path")) +
                                                 QStringLiteral("DataStore"));
  }

  // A folder of the older files: the configuration folder when missing or empty.
  QString Legacy(const char *section, const char *key) const {
    const QString folder = Raw(ini_, section, key).value_or(QString());
    return folder.isEmpty() ? s_.ConfigFolder() : Resolve(folder);
  }

  Settings &s_;
  EventLog &log_;
  const LoadOptions &options_;
  Ini &ini_;
  const SettingValues defaults_;
  bool legacySendEmail_ = false;
  std::vector<UnreadablePassword> unreadable_;
  std::vector<const SettingDef *> sharedKey_;
};

// The one message about the stored passwords that could not be read: which, and why.
QString UnreadablePasswordsMessage(const std::vector<UnreadablePassword> &unreadable, const QString &keyDoubt) {
  QStringList names;
  bool otherKey = false;
  for (const UnreadablePassword &u : unreadable) {
    const bool damaged = u.fault == PasswordFault::Damaged;
    otherKey = otherKey || !damaged;
    names << QStringLiteral("[%1] %2 (%3)")
                 .arg(Q(SectionOf(u.def->group)), Q(u.def->key),
                      damaged ? QStringLiteral("the stored text is not an enciphered password")
                              : QStringLiteral("enciphered with another key"));
  }
  QString text = QStringLiteral("Stored passwords that could not be read: ") + names.join(QStringLiteral(", ")) +
                 QStringLiteral(". ");
  if (otherKey)
    text += keyDoubt.isEmpty()
                ? QStringLiteral("The password key file was probably replaced since they were saved. ")
                : QStringLiteral("The reason is likely that ") + keyDoubt + QStringLiteral(". ");
  text += QStringLiteral("They are kept in quellar.ini as they are stored; put back the password key file they were "
                         "saved with, or enter them again");
  return text;
}

// The one message about the passwords read with the shared key of earlier versions.
QString SharedKeyPasswordsMessage(const std::vector<const SettingDef *> &read, bool ownKey) {
  QStringList names;
  for (const SettingDef *def : read) names << QStringLiteral("[%1] %2").arg(Q(SectionOf(def->group)), Q(def->key));
  return QStringLiteral("Stored passwords enciphered with the built-in key every installation shares were read with "
                        "it: ") +
         names.join(QStringLiteral(", ")) +
         (ownKey ? QStringLiteral(". The next save enciphers them with this installation's own key")
                 : QStringLiteral(". Quellar enciphers them with a key of this installation's own when it next runs"));
}

// ---- writing ---------------------------------------------------------------------------

using PutKey = std::function<void(const char *section, const char *key, const QString &value)>;

QString Flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Every key of group as a save writes it; mask hides the passwords.
void WriteGroup(const Settings &s, G group, bool mask, const PutKey &put) {
  for (const SettingDef &def : AllSettingDefs()) {
    if (def.group != group) continue;
    const char *section = SectionOf(def.group);
    const QVariant v = s.Get(def.id);
    switch (def.kind) {
      case SettingKind::Bool:
        // Passwords are always written enciphered.
        put(section, def.key, Flag(def.id == SettingId::Encrypted || v.toBool()));
        if (def.id == SettingId::DoUploadData) put(section, "Upload data", Flag(v.toBool()));
        break;
      case SettingKind::Int:
      case SettingKind::Int64:
      case SettingKind::Folder:
        put(section, def.key, v.toString());
        break;
      case SettingKind::Text: {
        // One line per key: a line break would cut the value and start a stray line.
        QString text = v.toString();
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        put(section, def.key, text);
        break;
      }
      case SettingKind::Password:
      case SettingKind::LoginPassword:
        if (const QString *kept = s.KeptPassword(def.id))
          put(section, def.key, !mask ? *kept : QStringLiteral("(stored, cannot be deciphered with this key)"));
        else if (v.toString().isEmpty())
          // No password is stored as no text, so a key that is lost or replaced later
          // leaves only the passwords that were really set to report.
          put(section, def.key, QString());
        else
          put(section, def.key, !mask ? EncipherPassword(v.toString(), s.PasswordKey()) : Q(kMask));
        break;
      case SettingKind::Date:
        put(section, def.key,
             v.toDouble() == 0.0 ? QString()
                                 : QLocale::system().toString(ToQDateTime(v.toDouble()), LocaleDateTimeFormat()));
        break;
      case SettingKind::Period:
        put(section, def.key, QString::number(v.toInt() * 1000));
        break;
      case SettingKind::ChoiceKeys:
        for (int i = 0; i < static_cast<int>(def.options.size()); ++i)
          if (def.options[i].key) put(section, def.options[i].key, Flag(v.toInt() == i));
        break;
      case SettingKind::ChoiceInt:
        put(section, def.key, QString::number(def.options[v.toInt()].value));
        break;
      case SettingKind::ChoiceText:
        put(section, def.key, Q(def.options[v.toInt()].text));
        break;
    }
  }
}

// A section's keys and values in file order, to put back when its group fails.
using SectionCopy = std::optional<std::vector<std::pair<std::string, std::string>>>;

SectionCopy CopySection(const Ini &ini, const char *section) {
  if (!ini.GetSection(section)) return std::nullopt;
  Ini::TNamesDepend keys;
  ini.GetAllKeys(section, keys);
  keys.sort(Ini::Entry::LoadOrder());
  std::vector<std::pair<std::string, std::string>> out;
  for (const Ini::Entry &k : keys) out.emplace_back(k.pItem, ini.GetValue(section, k.pItem, ""));
  return out;
}

void RestoreSection(Ini &ini, const char *section, const SectionCopy &copy) {
  ini.Delete(section, nullptr);
  if (!copy) return;
  ini.SetValue(section, nullptr, nullptr);
  for (const auto &[key, value] : *copy) ini.SetValue(section, key.c_str(), value.c_str());
}

// Parses the file into ini. A missing file reads as empty; otherwise only a regular file
// up to kMaxSettingsFileBytes is read, and the refusal is returned (worded to follow the
// path), empty when the file was read.
QString ReadInto(Ini &ini, const QString &path) {
  const BoundedRead read = ReadRegularFile(path, kMaxSettingsFileBytes);
  if (read.status == BoundedRead::Status::Missing) return {};
  if (!read.Ok()) return read.problem;
  if (ini.LoadData(read.data.constData(), static_cast<size_t>(read.data.size())) < 0)
    return QStringLiteral("cannot be parsed");
  return {};
}

void Put(Ini &ini, const char *section, const char *key, const QString &value) {
  if (ini.SetValue(section, key, value.toUtf8().constData()) < 0)
    throw std::runtime_error("settings: no memory for a value");
}

}  // namespace

ConfigFolder FindConfigFolder(bool create) {
  ConfigFolder r;
  QString base = qEnvironmentVariable("HOME");
  if (base.isEmpty() && !create) {
    base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (base.isEmpty()) base = QDir::tempPath();
  } else if (base.isEmpty()) {
    // The platform folder keeps the permissions it was made with: opening it to every user
    // would let anyone replace the settings.
    base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) {
      const QString temp = QDir::tempPath();
      r.problems << QStringLiteral("Unable to create ") + base + QStringLiteral(". Using ") + temp +
                        QStringLiteral(" instead");
      base = temp;
    }
  }
  r.path = FolderWithSeparator(base) + QStringLiteral(".quellar/");
  if (create && !QFileInfo(r.path).isDir()) {
    if (!QDir().mkdir(r.path)) {
      r.problems << QStringLiteral("Unable to create directory ") + r.path;
    } else if (!QFile::setPermissions(r.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
      // The folder holds the password key and the settings: the owner's alone.
      r.problems << QStringLiteral("Unable to create writeable directory ") + r.path;
    }
  }
  return r;
}

void LoadSettings(Settings &settings, const QString &path, EventLog &log, const LoadOptions &options) {
  log.LogMessage(QStringLiteral("Configuration files stored in ") + settings.ConfigFolder());
  const Settings::LoadingScope loading(settings);
  QString keyDoubt;
  settings.SetPasswordKey(LoadPasswordKey(FolderWithSeparator(QFileInfo(path).absolutePath()), log,
                                          options.createFolders, &keyDoubt));
  settings.ForgetKeptPasswords();

  Ini ini(true, false, false);
  if (const QString problem = ReadInto(ini, path); !problem.isEmpty()) {
    ini.Reset();
    log.LogMessage(QStringLiteral("The settings file ") + path + u' ' + problem +
                   QStringLiteral(". It is not read and will not be written over; default settings are used"));
  }

  Loader loader(settings, log, options, ini);
  for (const LoadScope &scope : kLoadScopes) {
    try {
      for (int g = static_cast<int>(scope.first); g <= static_cast<int>(scope.last); ++g)
        loader.Group(static_cast<G>(g));
    } catch (const std::exception &) {
      log.LogMessage(Q(scope.message));
    }
    // From here on the login passwords are held as plain text: the next save enciphers them.
    if (scope.first == G::SpecialScript) settings.SetEncrypted(true);
  }
  if (!loader.SharedKeyPasswords().empty())
    log.LogMessage(SharedKeyPasswordsMessage(loader.SharedKeyPasswords(), !settings.PasswordKey().isEmpty()));
  if (!loader.UnreadablePasswords().empty())
    log.LogMessage(UnreadablePasswordsMessage(loader.UnreadablePasswords(), keyDoubt));
}

SaveResult SaveSettings(Settings &settings, const QString &path, EventLog &log, const SaveHooks &hooks) {
  SaveResult r;
  const QString unknownError = QStringLiteral("Unknown error when saving configuration to ") + path;

  // Start from the file as it is, so sections this program does not know survive.
  Ini ini(true, false, false);
  ini.SetSpaces(false);
  if (const QString problem = ReadInto(ini, path); !problem.isEmpty()) {
    // Writing now would lose what cannot be read, or replace what is not ours to replace.
    log.LogMessage(QStringLiteral("Settings not saved: ") + path + u' ' + problem);
    return r;
  }
  // Settings that were never loaded take the installation's key now; without one the
  // passwords could be written only in a form no later run can read.
  if (settings.PasswordKey().isEmpty())
    settings.SetPasswordKey(LoadPasswordKey(FolderWithSeparator(QFileInfo(path).absolutePath()), log, true));
  if (settings.PasswordKey().isEmpty()) {
    log.LogMessage(QStringLiteral("Settings not saved: ") + path +
                   QStringLiteral(" (there is no password key file to encipher the passwords with)"));
    return r;
  }

  for (int g = 0; g < static_cast<int>(G::Count); ++g) {
    const G group = static_cast<G>(g);
    const char *section = SectionOf(group);
    if (group == G::DataStore) ini.Delete("orvanweb", nullptr);
    const SectionCopy before = CopySection(ini, section);
    try {
      if (group != G::SpecialLogin) ini.Delete(section, nullptr);  // the script half erased it
      if (hooks.beforeGroup) hooks.beforeGroup(group);
      WriteGroup(settings, group, false,
                 [&](const char *sec, const char *key, const QString &value) { Put(ini, sec, key, value); });
    } catch (const std::exception &) {
      RestoreSection(ini, section, before);  // the group's previous keys stay in the file
      log.LogMessage(Q(kSaveMessages[g]));
      r.groupFailed = true;
    }
  }

  std::string text;
  const bool written =
      ini.Save(text) >= 0 &&
      (hooks.writeFile ? hooks.writeFile(path, QByteArray::fromStdString(text))
                       : WriteFileAtomically(path, QByteArray::fromStdString(text)));
  if (written)
    r.written = true;
  else
    log.LogMessage(unknownError);

  if (r.groupFailed) {
    settings.NoteSaveFailure();
    r.message = log.Save() ? QStringLiteral("Error while saving configuration. Event log saved as ") + log.EventMessage
                           : QStringLiteral("Error while saving configuration. The event log could not be saved");
    log.EventMessage = r.message;
  }
  return r;
}

std::vector<ShownSetting> ShownSettings(const Settings &settings) {
  std::vector<ShownSetting> shown;
  for (int g = 0; g < static_cast<int>(G::Count); ++g)
    WriteGroup(settings, static_cast<G>(g), true, [&](const char *section, const char *key, const QString &value) {
      shown.push_back({Q(section), Q(key), value});
    });
  return shown;
}

QStringList ShowSettingsLines(const Settings &settings, const QString &path) {
  QStringList lines{path};
  for (const ShownSetting &s : ShownSettings(settings))
    lines << QStringLiteral("[%1] %2=%3").arg(s.section, s.key, s.value);
  return lines;
}

}  // namespace quellar
