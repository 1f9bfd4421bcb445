#pragma once
// The "Normal Login" and "Special Login" pages: the modem profile they show, their
// reactions to the user's choices (picking a model, the shell and reveal boxes, special
// login on and off, the reset button), and the lock while recording. The reactions work on
// the ModemProfile that the pages show; the option binder carries the results into the
// settings.

#include <QObject>
#include <QString>
#include <functional>

#include "modem/modemprofile.h"

class QWidget;

namespace quellar {
class EventLog;
class Settings;
struct ModelLists;
}  // namespace quellar

namespace quellar::app {

inline constexpr char kLockNoticeText[] = "To change the login details,\nfirst stop or pause recording";

class LoginPages : public QObject {
  Q_OBJECT

 public:
  // normal and special are the two pages' forms; the model choices offer the lists' models,
  // and the options of other pages that a login choice switches are set in settings.
  LoginPages(QWidget *normal, QWidget *special, EventLog &log, const ModelLists &lists, Settings &settings,
             QObject *parent = nullptr);

  ModemProfile Profile() const;
  void SetProfile(const ModemProfile &profile);
  // The pages' enabled and shown controls, as the current choices want them.
  void ApplyView();
  // While recording the login fields are locked and the notices say why.
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }

  // Shows a note to the user (title, text); a message box unless replaced.
  std::function<void(const QString &, const QString &)> ShowNote;

 private:
  void Connect();
  void RouterPicked(int index);
  void SRouterPicked(int index);
  void ResetClicked();
  void CommandChosen();
  void ThomsonChosen();

  QWidget *normal_;
  QWidget *special_;
  EventLog &log_;
  const ModelLists &lists_;
  Settings &settings_;
  bool locked_ = false;
  bool updating_ = false;  // SetProfile is writing the controls
};

}  // namespace quellar::app
