#pragma once
// The texts the window shows (labels, text views, lists), held by the engine under the name of
// the control that shows them. The window binds a widget to the value of its objectName; a
// headless run can print any of them. Set only on the main thread.

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>

namespace quellar {

class DisplayValues : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  QString Text(const QString &name) const { return values_.value(name); }
  bool Has(const QString &name) const { return values_.contains(name); }
  // Sets a value; Changed is emitted only when the text differs.
  void Set(const QString &name, const QString &text);
  void SetVisible(const QString &name, bool visible);
  bool Visible(const QString &name) const { return !hidden_.contains(name); }
  QStringList Names() const { return values_.keys(); }

 signals:
  void Changed(const QString &name, const QString &text);
  void VisibilityChanged(const QString &name, bool visible);

 private:
  QHash<QString, QString> values_;
  QSet<QString> hidden_;
};

}  // namespace quellar
