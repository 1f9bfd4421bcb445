#pragma once
// One section of an INI file that Quellar keeps beside quellar.ini (traffic.ini), read by
// the settings file's own rules: keys without regard to letter case, a boolean true when
// its value is non-empty and does not start with "0", numbers as decimal text, and a value
// that is missing or empty taking its default. A value that is there but cannot be read
// also takes its default; the section remembers it, so the reader can say which.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace quellar {

// The settings file's rule for a boolean: empty gives nullopt (the default applies).
std::optional<bool> IniBool(const QString &value);

class IniSection {
 public:
  // The section `name` of an INI text; nullopt when the text holds no such section.
  static std::optional<IniSection> Find(const QByteArray &text, const char *name);

  // The value as written; nullopt when the key is missing.
  std::optional<QString> Raw(const char *key) const;
  QString Text(const char *key, const QString &fallback) const { return Raw(key).value_or(fallback); }
  bool Bool(const char *key, bool fallback) const;
  // A whole number; nullopt when the key is missing or empty, or when its value is no
  // whole number between min and max (then the key is remembered as unreadable).
  std::optional<qint64> Number(const char *key, qint64 min, qint64 max);

  // The values that could not be read, as `"key" ("value")`, in the order they were asked for.
  const QStringList &Unreadable() const { return unreadable_; }

 private:
  QHash<QString, QString> values_;  // lower-case key -> value
  QStringList unreadable_;
};

}  // namespace quellar
