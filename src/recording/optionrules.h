#pragma once
// The rules that tie options to each other, whoever changes them (a page, a load, the
// engine): pairs that exclude each other, an autosaved graph that keeps its page, the SNR per
// tone choice and its two ways of showing, and the data store's per-tone tables that need
// their graphs. A refused change is undone at once and said through Message. Nothing is
// enforced while the settings file is read: the file's values stand as written.
//
// Runs on the main thread, from Settings::Changed.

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

 private:
  void Changed(SettingId id);
  void Tell(const QString &text);

  Settings &s_;
};

}  // namespace quellar
