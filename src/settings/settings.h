#pragma once
// The in-memory settings: one typed value per row of the settings table, named after the
// option that edits it. Code reads `settings.SampleRateEdit()` and writes
// `settings.SetSampleRateEdit(20)`; the window binds its controls by object name through
// Get/Set. Every change is announced by Changed(id), so the engine and the window react
// to a change whoever made it; Loading() tells them whether the settings file is being read.

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <type_traits>

#include "settings/settingtable.h"

namespace quellar {

enum class SettingId : int {
#define QS_ROW(n, ...) n,
  QUELLAR_SETTINGS
#undef QS_ROW
  Count
};
inline constexpr int kSettingCount = static_cast<int>(SettingId::Count);

// One row of the settings table.
struct SettingDef {
  SettingId id;
  const char *name;  // object name of the option that edits it
  SettingKind kind;
  SettingGroup group;
  const char *key;          // nullptr for choices kept as one key per button
  int intDefault;           // booleans, numbers and choices (the button index)
  const char *textDefault;  // texts
  int min;                  // numbers: the range; numeric choices: min is the fallback button
  int max;
  std::span<const ChoiceOption> options;
  const char *extra;  // partner button of a radio pair, or the default sub-folder of a folder
};

std::span<const SettingDef> AllSettingDefs();
const SettingDef &Def(SettingId id);
// The INI section of a group.
const char *SectionOf(SettingGroup group);

// What an object name refers to: a setting itself, the partner button of a boolean shown as
// a radio pair (its negation), or one button of a choice.
struct ComponentRef {
  static constexpr int kValue = -1;
  static constexpr int kPartner = -2;
  SettingId id;
  int role = kValue;  // kValue, kPartner or the button index
};
std::optional<ComponentRef> FindComponent(QStringView name);

namespace detail {
template <class T, class D>
T Initial(D d, int lo, int hi) {
  if constexpr (std::is_same_v<T, QString>)
    return QString::fromUtf8(d);
  else if constexpr (std::is_same_v<T, int>)
    return std::clamp(static_cast<int>(d), lo, hi);
  else
    return static_cast<T>(d);
}
}  // namespace detail

// Plain values of every setting, defaults from the table (folders are empty until the
// configuration folder is known: Settings fills them in).
struct SettingValues {
#define QS_ROW(n, type, kind, g, k, d, lo, hi, ...) type n = detail::Initial<type>(d, lo, hi);
  QUELLAR_SETTINGS
#undef QS_ROW
  bool operator==(const SettingValues &) const = default;
};

// The value of id in values, as Settings::Get gives it.
QVariant ValueOf(const SettingValues &values, SettingId id);

// The span of a graph page in hours.
inline int PageHours(const SettingValues &v) { return v.TimeperpageEdit + 24 * v.DaysPerPageEdit; }
// The interval of automatic snapshots in hours: the page span while "Use same snapshot timing
// as time per page" is on.
inline int SnapshotIntervalHours(const SettingValues &v) {
  return v.SameAsBox ? PageHours(v) : v.TimepersnapshotEdit;
}

// A folder with its trailing "/" (an empty text stays empty).
QString FolderWithSeparator(QString folder);
// folder with its trailing "/", a relative one taken inside base (the configuration
// folder) rather than the working folder. An empty text stays empty.
QString ResolveFolder(const QString &base, const QString &folder);

class Settings : public QObject {
  Q_OBJECT

 public:
  // configFolder ends with "/"; the folder settings default to places inside it.
  explicit Settings(QString configFolder = QString(), QObject *parent = nullptr);

  const QString &ConfigFolder() const { return configFolder_; }
  // The table's defaults, with the folders placed in the configuration folder.
  SettingValues Defaults() const;
  void ResetToDefaults() {
    SetValues(Defaults());
    ForgetKeptPasswords();
  }

  const SettingValues &Values() const { return v_; }
  // Takes every value (normalised as by the setters), announcing those that change.
  void SetValues(const SettingValues &values);

  // Generic access by id: booleans, numbers and texts as themselves, choices as the index
  // of the chosen button. Set is false when the value does not fit the setting.
  QVariant Get(SettingId id) const;
  bool Set(SettingId id, const QVariant &value);
  // Generic access by object name, for the window's controls. A choice's button or a radio
  // partner reads as checked or not; checking it chooses it. Invalid/false for unknown names.
  QVariant Get(QStringView component) const;
  bool Set(QStringView component, const QVariant &value);

#define QS_ROW(n, type, ...)                          \
  type n() const { return v_.n; }                     \
  void Set##n(type value) { Set(SettingId::n, Variant(value)); }
  QUELLAR_SETTINGS
#undef QS_ROW

  // The key that enciphers the stored passwords. It belongs to the installation, not to
  // quellar.ini: LoadSettings reads it from the key file beside the settings file, and a
  // save without one (settings never loaded) takes it from there, making it if need be.
  const QString &PasswordKey() const { return passwordKey_; }
  void SetPasswordKey(const QString &key) { passwordKey_ = key; }

  // Stored passwords that did not decipher with the key when the file was read, kept as
  // they were stored: a save writes them back unchanged (the right key still reads them)
  // until the user enters a new password, which replaces the kept text.
  const QString *KeptPassword(SettingId id) const {
    const auto it = keptPasswords_.find(id);
    return it == keptPasswords_.end() ? nullptr : &it->second;
  }
  void KeepStoredPassword(SettingId id, const QString &stored) { keptPasswords_[id] = stored; }
  void ForgetKeptPasswords() { keptPasswords_.clear(); }

  // True while the settings file is being read, so handlers can tell a load from a user.
  bool Loading() const { return loading_; }
  class LoadingScope {
   public:
    explicit LoadingScope(Settings &s) : s_(s) { s_.loading_ = true; }
    ~LoadingScope() { s_.loading_ = false; }
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

   private:
    Settings &s_;
  };

  // A save in this run had a failing group (the event log is then saved again at exit).
  bool SaveFailedThisRun() const { return saveFailed_; }
  void NoteSaveFailure() { saveFailed_ = true; }

 signals:
  void Changed(quellar::SettingId id);

 private:
  template <class T>
  static QVariant Variant(const T &v) {
    if constexpr (std::is_enum_v<T>)
      return static_cast<int>(v);
    else
      return QVariant::fromValue(v);
  }

  QString configFolder_;
  SettingValues v_;
  QString passwordKey_;
  std::map<SettingId, QString> keptPasswords_;
  bool loading_ = false;
  bool saveFailed_ = false;
};

}  // namespace quellar
