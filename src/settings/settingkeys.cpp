/*
 * Maps a user's "[section] key" to a row of the settings table and turns text in the file's own
 * form into a value for Settings::Set. FindSettingKey walks AllSettingDefs within the matched
 * section, and the first row whose key, second upload key or button key matches wins.
 * SetSettingFromText checks the text by the row's kind and refuses it with a message built only
 * from key names. It then hands the value to Settings::Set, which can still refuse it.
 */
#include "settings/settingkeys.h"

#include <algorithm>

namespace quellar {

namespace {

QString Q(const char *s) { return QString::fromUtf8(s); }

bool Same(const QString &a, const char *b) { return a.compare(Q(b), Qt::CaseInsensitive) == 0; }

// A save writes the data-store upload switch under a second key as well.
constexpr char kSecondUploadKey[] = "Upload data";

QString Named(const SettingKey &k) { return QStringLiteral("[%1] %2").arg(k.section, k.key); }

// Accepts eight spellings after trimming and lower-casing, so " Yes " is true, while "2" or an
// empty text is refused. IniBool instead reads any text not starting with "0" as true.
std::optional<bool> Flag(const QString &text) {
  const QString t = text.trimmed().toLower();
  if (t == u"1" || t == u"true" || t == u"yes" || t == u"on") return true;
  if (t == u"0" || t == u"false" || t == u"no" || t == u"off") return false;
  return std::nullopt;
}

// Spaces around the number are ignored; "12abc" or an empty text gives nullopt.
std::optional<qint64> Whole(const QString &text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString OutsideRange(const SettingKey &k, qint64 lo, qint64 hi) {
  return QStringLiteral("%1 takes a whole number from %2 to %3").arg(Named(k)).arg(lo).arg(hi);
}

}  // namespace

QStringList SettingSections() {
  QStringList sections;
  // Two groups share the section "special login", so a section already listed is skipped. Each
  // section keeps its first position, which keeps file order.
  for (int g = 0; g < static_cast<int>(SettingGroup::Count); ++g) {
    const QString s = Q(SectionOf(static_cast<SettingGroup>(g)));
    if (!sections.contains(s)) sections << s;
  }
  return sections;
}

SettingKeyLookup FindSettingKey(const QString &section, const QString &key) {
  SettingKeyLookup r;
  const QStringList sections = SettingSections();
  const auto known = std::find_if(sections.begin(), sections.end(),
                                   [&](const QString &s) { return s.compare(section, Qt::CaseInsensitive) == 0; });
  if (known == sections.end()) {
    r.problem = QStringLiteral("there is no section [%1] in quellar.ini; the sections are %2")
                    .arg(section, sections.join(QStringLiteral(", ")));
    return r;
  }
  for (const SettingDef &def : AllSettingDefs()) {
    if (!Same(*known, SectionOf(def.group))) continue;
    // Rows with no key of their own, the choices kept as one key per button, skip this test and
    // are matched by their buttons below.
    if (def.key && Same(key, def.key)) {
      // The found key takes the table's spelling rather than the user's, so later messages name it
      // as the file does.
      r.found = SettingKey{&def, -1, *known, Q(def.key)};
      return r;
    }
    // The second upload key resolves to the same row as DoUploadData, so setting either key
    // changes the one value.
    if (def.id == SettingId::DoUploadData && Same(key, kSecondUploadKey)) {
      r.found = SettingKey{&def, -1, *known, Q(kSecondUploadKey)};
      return r;
    }
    if (def.kind == SettingKind::ChoiceKeys)
      for (int i = 0; i < static_cast<int>(def.options.size()); ++i)
        if (def.options[i].key && Same(key, def.options[i].key)) {
          r.found = SettingKey{&def, i, *known, Q(def.options[i].key)};
          return r;
        }
  }
  r.problem = QStringLiteral("there is no key \"%1\" in [%2]; `quellar config list` shows every key").arg(key, *known);
  return r;
}

bool IsPasswordKey(const SettingKey &key) {
  return key.def && (key.def->kind == SettingKind::Password || key.def->kind == SettingKind::LoginPassword);
}

QString SetSettingFromText(Settings &settings, const SettingKey &k, const QString &text) {
  const SettingDef &def = *k.def;
  QVariant value;
  switch (def.kind) {
    case SettingKind::Bool: {
      // Refused before the text is read at all: this flag is not the user's to change.
      if (def.id == SettingId::Encrypted)
        return Named(k) + QStringLiteral(" is kept by Quellar: passwords are always stored enciphered");
      const std::optional<bool> b = Flag(text);
      if (!b) return Named(k) + QStringLiteral(" takes 1 or 0");
      value = *b;
      break;
    }
    case SettingKind::Int: {
      const std::optional<qint64> v = Whole(text);
      if (!v || *v < def.min || *v > def.max) return OutsideRange(k, def.min, def.max);
      value = static_cast<int>(*v);
      break;
    }
    case SettingKind::Int64: {
      const std::optional<qint64> v = Whole(text);
      // Only a lower bound is checked here; any non-negative qint64 passes on to Settings::Set.
      if (!v || *v < 0) return Named(k) + QStringLiteral(" takes a whole number of at least 0");
      value = *v;
      break;
    }
    case SettingKind::Text:
      if (text.contains(u'\n') || text.contains(u'\r')) return Named(k) + QStringLiteral(" takes one line of text");
      value = text;
      break;
    case SettingKind::Folder:
      if (text.trimmed().isEmpty()) return Named(k) + QStringLiteral(" takes a folder");
      // A relative folder is one inside the configuration folder, as when the file is read.
      value = ResolveFolder(settings.ConfigFolder(), text.trimmed());
      break;
    case SettingKind::Password:
    case SettingKind::LoginPassword:
      return Named(k) + QStringLiteral(
                            " is a password: set it with `quellar config set-password %1 \"%2\"`, which reads it "
                            "from the terminal or standard input (a command line is visible to every user of the "
                            "machine)")
                            .arg(k.section, k.key);
    case SettingKind::Date:
      return Named(k) + QStringLiteral(" is kept by Quellar itself");
    case SettingKind::Period: {
      const std::optional<qint64> ms = Whole(text);
      // Example: with min 5 and max 60, 20000 gives 20 seconds. 20500 is refused as a fractional
      // second, and 61000 as above 60000.
      if (!ms || *ms % 1000 != 0 || *ms < def.min * 1000LL || *ms > def.max * 1000LL)
        return Named(k) + QStringLiteral(" takes milliseconds in whole seconds from %1 to %2")
                              .arg(def.min * 1000)
                              .arg(def.max * 1000);
      value = static_cast<int>(*ms / 1000);
      break;
    }
    case SettingKind::ChoiceKeys: {
      const std::optional<bool> on = Flag(text);
      if (!on) return Named(k) + QStringLiteral(" takes 1 or 0");
      if (*on) {
        value = k.button;
        break;
      }
      // Turning off a button that is not the chosen one changes nothing and is not an error.
      if (settings.Get(def.id).toInt() != k.button) return {};  // already off
      // One button of the group is always chosen: turning this one off means choosing another.
      // A button without a key of its own is the one chosen when no key is set.
      QStringList others;
      int keyless = -1;
      // Example: buttons A (no key), B and C with B chosen: setting B to 0 chooses A. With B, C
      // and D all keyed, the refusal names C and D instead.
      for (int i = 0; i < static_cast<int>(def.options.size()); ++i) {
        if (!def.options[i].key)
          keyless = i;
        else if (i != k.button)
          others << Q(def.options[i].key);
      }
      if (keyless >= 0) {
        value = keyless;
        break;
      }
      return Named(k) + QStringLiteral(" is the chosen one of its group; set another of [%1] %2 to 1 instead")
                            .arg(k.section, others.join(QStringLiteral(", ")));
    }
    case SettingKind::ChoiceInt: {
      const std::optional<qint64> v = Whole(text);
      QStringList allowed;
      for (int i = 0; i < static_cast<int>(def.options.size()); ++i) {
        allowed << QString::number(def.options[i].value);
        // value holds the option's index, not the number itself: with options 10, 20 and 50, the
        // text "20" gives index 1.
        if (v && *v == def.options[i].value) value = i;
      }
      if (!value.isValid()) return Named(k) + QStringLiteral(" takes one of ") + allowed.join(QStringLiteral(", "));
      break;
    }
    case SettingKind::ChoiceText: {
      QStringList allowed;
      for (int i = 0; i < static_cast<int>(def.options.size()); ++i) {
        allowed << Q(def.options[i].text);
        if (text.trimmed().compare(Q(def.options[i].text), Qt::CaseInsensitive) == 0) value = i;
      }
      if (!value.isValid())
        return Named(k) + QStringLiteral(" takes one of ") + allowed.join(QStringLiteral(", "));
      break;
    }
  }
  // Int values already passed the range check above, so the clamp in Convert leaves them as they
  // are.
  if (!settings.Set(def.id, value)) return Named(k) + QStringLiteral(" cannot take that value");
  return {};
}

}  // namespace quellar
