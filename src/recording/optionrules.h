#pragma once
// The rules that tie options to each other, whoever changes them (a page, a load, the
// engine): pairs that exclude each other, an autosaved graph that keeps its page, the SNR per
// tone choice and its two ways of showing, the data store's per-tone tables that need
// their graphs, and the login and upload fields that go into a protocol line (no control
// characters). A refused change is undone at once and said through Message (a control
// character also in the log). Nothing is enforced while the settings file is read: the
// file's values stand as written (and are refused where they are used).
//
// Runs on the main thread, from Settings::Changed.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace quellar {

class Settings;
enum class SettingId : int;

class OptionRules : public QObject {
  Q_OBJECT

 public:
  explicit OptionRules(Settings &settings, QObject *parent = nullptr);

  // A refused change: what the user is told.
  std::function<void(const QString &text)> Message;
  // A refusal the event log keeps too.
  std::function<void(const QString &text)> Log;

 private:
  void Changed(SettingId id);
  void Tell(const QString &text);
  // A protocol field changed to a value with a control character: put back as it was.
  bool RefuseControlCharacters(SettingId id);

  Settings &s_;
  QHash<int, QString> accepted_;  // each protocol field's last value without control characters
};

}  // namespace quellar
