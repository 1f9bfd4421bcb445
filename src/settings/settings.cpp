/*
 * Builds the settings table kDefs from the QUELLAR_SETTINGS row list and reaches each value
 * through Visit, which switches on the id to the matching field of SettingValues. Set converts a
 * QVariant to the field's type with Convert, writes it only when it differs, and then emits
 * Changed. The typed setters, SetValues and access by object name all go through Set.
 * FindComponent maps option names, radio partners and choice buttons to an id and a role.
 */
#include "settings/settings.h"

#include <QDir>
#include <QHash>

#include "settings/passwordcipher.h"

namespace quellar {

namespace {

// Splits a row's single default into two columns: a text gives intDefault 0 and itself as
// textDefault, while a number or enum gives its int value and a null textDefault.
template <class D>
constexpr int DefaultInt(D d) {
  if constexpr (std::is_convertible_v<D, const char *>)
    return 0;
  else
    return static_cast<int>(d);
}

template <class D>
constexpr const char *DefaultText(D d) {
  if constexpr (std::is_convertible_v<D, const char *>)
    return d;
  else
    return nullptr;
}

constexpr SettingDef kDefs[] = {
#define QS_ROW(n, type, kind, g, k, d, lo, hi, opts, extra)                                       \
  {SettingId::n, #n, SettingKind::kind, SettingGroup::g, k, DefaultInt(d), DefaultText(d), lo, hi, \
   opts, extra},
    QUELLAR_SETTINGS
#undef QS_ROW
};
// kDefs and SettingId come from the same row list in the same order, and Def relies on that when
// it indexes kDefs by the id's value.
static_assert(std::size(kDefs) == kSettingCount);

// Calls f with the field of id.
template <class V, class F>
void Visit(V &values, SettingId id, F &&f) {
  switch (id) {
#define QS_ROW(n, ...)  \
  case SettingId::n:    \
    f(values.n);        \
    return;
    QUELLAR_SETTINGS
#undef QS_ROW
    case SettingId::Count:
      return;
  }
}

// The value as the field of def holds it, or nothing when it does not fit.
template <class T>
std::optional<T> Convert(const QVariant &v, const SettingDef &def) {
  if (!v.isValid()) return std::nullopt;
  bool ok = true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.canConvert<bool>()) return std::nullopt;
    return v.toBool();
  } else if constexpr (std::is_same_v<T, int>) {
    const int i = v.toInt(&ok);
    if (!ok) return std::nullopt;
    if (def.kind == SettingKind::ChoiceText) {
      // Text choices are refused outside 0..max rather than clamped. Other ints are clamped: 500
      // for a field with max 100 becomes 100.
      if (i < 0 || i > def.max) return std::nullopt;
      return i;
    }
    return std::clamp(i, def.min, def.max);
  } else if constexpr (std::is_same_v<T, qint64>) {
    const qint64 i = v.toLongLong(&ok);
    return ok ? std::optional<T>(i) : std::nullopt;
  } else if constexpr (std::is_same_v<T, double>) {
    const double d = v.toDouble(&ok);
    return ok ? std::optional<T>(d) : std::nullopt;
  } else if constexpr (std::is_same_v<T, QString>) {
    if (!v.canConvert<QString>()) return std::nullopt;
    // Folders only gain a trailing '/' here; a relative folder is not resolved against the
    // configuration folder.
    return def.kind == SettingKind::Folder ? FolderWithSeparator(v.toString()) : v.toString();
  } else {
    static_assert(std::is_enum_v<T>);
    const int i = v.toInt(&ok);
    // An enum holds a button index, and an index outside the option list is refused rather than
    // clamped.
    if (!ok || i < 0 || i >= static_cast<int>(def.options.size())) return std::nullopt;
    return static_cast<T>(i);
  }
}

template <class T>
QVariant ToVariant(const T &v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<int>(v);
  else
    return QVariant::fromValue(v);
}

}  // namespace

QString FolderWithSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString ResolveFolder(const QString &base, const QString &folder) {
  // Absolute folders, and any folder when base is empty, are kept as given. Otherwise base /cfg/
  // and folder ../logs give /logs/.
  if (folder.isEmpty() || QDir::isAbsolutePath(folder) || base.isEmpty()) return FolderWithSeparator(folder);
  return FolderWithSeparator(QDir::cleanPath(QDir(base).absoluteFilePath(folder)));
}

std::span<const SettingDef> AllSettingDefs() { return kDefs; }

const SettingDef &Def(SettingId id) { return kDefs[static_cast<int>(id)]; }

const char *SectionOf(SettingGroup group) {
  static constexpr const char *kSections[] = {
      "login",  "special login", "special login", "stats",   "graphs",    "colours",
      "snapshots", "misc",       "errors",        "updates", "custom",    "alerts",
      "webserver", "DataStore",  "XML",           "positions"};
  // One entry per group, not per section, since two groups share "special login".
  static_assert(std::size(kSections) == static_cast<size_t>(SettingGroup::Count));
  return kSections[static_cast<int>(group)];
}

std::optional<ComponentRef> FindComponent(QStringView name) {
  // Built on first use; a name inserted twice keeps the last insert.
  static const QHash<QString, ComponentRef> names = [] {
    QHash<QString, ComponentRef> h;
    for (const SettingDef &d : kDefs) {
      h.insert(QString::fromLatin1(d.name), {d.id, ComponentRef::kValue});
      if (d.kind == SettingKind::Bool && d.extra)
        h.insert(QString::fromLatin1(d.extra), {d.id, ComponentRef::kPartner});
      for (int i = 0; i < static_cast<int>(d.options.size()); ++i)
        if (d.options[i].component) h.insert(QString::fromLatin1(d.options[i].component), {d.id, i});
    }
    return h;
  }();
  const auto it = names.constFind(name.toString());
  if (it == names.cend()) return std::nullopt;
  return *it;
}

Settings::Settings(QString configFolder, QObject *parent)
    : QObject(parent),
      configFolder_(FolderWithSeparator(std::move(configFolder))),
      v_(Defaults()) {}

SettingValues Settings::Defaults() const {
  SettingValues d;
  for (const SettingDef &def : kDefs) {
    if (def.kind != SettingKind::Folder) continue;
    // The lambda is compiled for every field type, so the if constexpr limits the assignment to
    // QString fields.
    Visit(d, def.id, [&](auto &field) {
      if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>)
        field = FolderWithSeparator(configFolder_ + QString::fromLatin1(def.extra));
    });
  }
  return d;
}

void Settings::SetValues(const SettingValues &values) {
  // Each field goes through Set, so values are normalised and changes announced one by one. A
  // value Set refuses leaves the old value in place.
  for (const SettingDef &def : kDefs) Visit(values, def.id, [&](const auto &v) { Set(def.id, ToVariant(v)); });
}

QVariant ValueOf(const SettingValues &values, SettingId id) {
  QVariant out;
  Visit(values, id, [&](const auto &field) { out = ToVariant(field); });
  return out;
}

QVariant Settings::Get(SettingId id) const { return ValueOf(v_, id); }

bool Settings::Set(SettingId id, const QVariant &value) {
  bool fits = false;
  bool changed = false;
  Visit(v_, id, [&](auto &field) {
    using T = std::decay_t<decltype(field)>;
    const std::optional<T> v = Convert<T>(value, Def(id));
    if (!v) return;
    fits = true;
    // An equal value emits nothing, so writing back the current value raises no Changed.
    if (*v == field) return;
    field = *v;
    changed = true;
  });
  if (changed) {
    keptPasswords_.erase(id);  // a new password replaces one that could not be read
    emit Changed(id);
  }
  return fits;
}

QVariant Settings::Get(QStringView component) const {
  const std::optional<ComponentRef> ref = FindComponent(component);
  if (!ref) return {};
  const QVariant v = Get(ref->id);
  if (ref->role == ComponentRef::kValue) return v;
  // A partner reads as the negation of its boolean, so the two buttons of a radio pair always read
  // opposite.
  if (ref->role == ComponentRef::kPartner) return !v.toBool();
  // A choice button reads as checked when the stored index equals its own index.
  return v.toInt() == ref->role;
}

bool Settings::Set(QStringView component, const QVariant &value) {
  const std::optional<ComponentRef> ref = FindComponent(component);
  if (!ref) return false;
  if (ref->role == ComponentRef::kValue) return Set(ref->id, value);
  if (!value.canConvert<bool>()) return false;
  if (ref->role == ComponentRef::kPartner) return Set(ref->id, !value.toBool());
  // Unchecking one button of a group leaves the choice to the button that gets checked.
  return value.toBool() ? Set(ref->id, ref->role) : true;
}

}  // namespace quellar
