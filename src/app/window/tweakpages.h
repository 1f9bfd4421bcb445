#pragma once
// The "Advanced Tweaks" and "Custom Commands" pages, and the controls of other pages that
// the login choices enable or show (a Thomson modem has no bit swaps, say).
//
// The tweak page hands the user's choices to the engine's LineTweaks and shows what it
// answers; the custom commands page keeps the six occasion boxes of each command in step with
// the setting that stores them as six characters. Both only show engine state.

#include <QObject>

class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class TweakPages : public QObject {
  Q_OBJECT

 public:
  // root holds both pages (and the other option pages whose controls the login choices
  // enable); build it before this.
  TweakPages(QWidget *root, Engine &engine, QObject *parent = nullptr);

  // The login choices' enabled and shown controls on every option page.
  void ApplyLoginView();

 private:
  void ConnectTweaksPage();
  void ConnectCustomPage();
  void PushChoices();
  void ShowTweakState();
  void CustomBoxChange(bool on);

  QWidget *root_;
  Engine &engine_;
};

}  // namespace quellar::app
