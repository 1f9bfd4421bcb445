#pragma once
// The keys of quellar.ini as a user names them from the shell (`quellar config`): finding the
// setting behind "[section] key", and setting it from the text the file would hold. A value is
// checked, never bent: a number outside its range or a choice no button has is refused with
// the reason, where loading a file would quietly take the nearest value or the default.

#include <QString>
#include <QStringList>
#include <optional>

#include "settings/settings.h"

namespace quellar {

// One key of quellar.ini: the setting it holds and, for a choice kept as one switch per
// button, which button the key is (-1 otherwise).
struct SettingKey {
  const SettingDef *def = nullptr;
  int button = -1;
  QString section;  // as the file spells them
  QString key;
};

struct SettingKeyLookup {
  std::optional<SettingKey> found;
  QString problem;  // why there is no such key, for the user
};

// Sections and keys are matched without regard to ASCII case, as the file is read.
SettingKeyLookup FindSettingKey(const QString &section, const QString &key);

// The sections of quellar.ini, in file order.
QStringList SettingSections();

// Sets the key from text in the form the file holds it (booleans 1/0, the sample period in
// milliseconds, a choice by its number or item text). Empty when set; otherwise why the text
// was refused, worded without repeating the text (it may be a secret typed in the wrong place).
// Passwords are refused here: they never travel on a command line.
QString SetSettingFromText(Settings &settings, const SettingKey &key, const QString &text);

// A key that holds a password: set by `set-password` from the terminal or standard input only.
bool IsPasswordKey(const SettingKey &key);

}  // namespace quellar
