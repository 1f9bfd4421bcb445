#pragma once
// The "Alerts" option page: its input rules (level fields take a number in the user's
// notation, the port field digits only), the port that picks the encryption, the sender
// that becomes the user name, "Reveal password", and the "Test" button. The option binder
// carries the values into the settings; the engine's alerts do the rest.

#include <QObject>
#include <functional>

class QWidget;

namespace quellar::app {

class AlertsPage : public QObject {
  Q_OBJECT

 public:
  explicit AlertsPage(QWidget *page, QObject *parent = nullptr);

  // "Test" was pressed.
  std::function<void()> TestRequested;

  // The encryption choices as the port text wants them; byUser also picks the choice.
  void PortChanged(bool byUser);

 private:
  QWidget *page_;
};

}  // namespace quellar::app
