/*
 * Parses an INI text with SimpleIni once, in Find, into a hash keyed by lower-case key. Raw, Text,
 * Bool and Number then read from that hash, and Number adds each value it refuses to unreadable_,
 * so call Unreadable only after the getters.
 */
#include "settings/inisection.h"

// The same reader as quellar.ini (see settingsfile.cpp): UTF-8, keys without regard to case.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace quellar {

std::optional<bool> IniBool(const QString &value) {
  if (value.isEmpty()) return std::nullopt;
  // Only the first character counts: "0", "00" and "0ff" give false, while "false" or " 0" give
  // true.
  return value.at(0) != u'0';
}

std::optional<IniSection> IniSection::Find(const QByteArray &text, const char *name) {
  // UTF-8 text, one value per key and no multi-line values. A load error or a missing section
  // gives nullopt.
  CSimpleIniA ini(true, false, false);
  if (ini.LoadData(text.constData(), size_t(text.size())) < 0 || !ini.GetSection(name)) return std::nullopt;
  CSimpleIniA::TNamesDepend keys;
  ini.GetAllKeys(name, keys);
  IniSection section;
  for (const CSimpleIniA::Entry &k : keys)
    section.values_.insert(QString::fromUtf8(k.pItem).toLower(), QString::fromUtf8(ini.GetValue(name, k.pItem, "")));
  return section;
}

std::optional<QString> IniSection::Raw(const char *key) const {
  const auto it = values_.constFind(QString::fromUtf8(key).toLower());
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

bool IniSection::Bool(const char *key, bool fallback) const {
  return IniBool(Raw(key).value_or(QString())).value_or(fallback);
}

std::optional<qint64> IniSection::Number(const char *key, qint64 min, qint64 max) {
  const std::optional<QString> raw = Raw(key);
  if (!raw || raw->isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 v = raw->trimmed().toLongLong(&ok);
  if (ok && v >= min && v <= max) return v;
  unreadable_ << QStringLiteral("\"%1\" (\"%2\")").arg(QString::fromUtf8(key), raw->left(40));
  return std::nullopt;
}

}  // namespace quellar
