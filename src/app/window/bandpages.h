#pragma once
// The window's share of the band parameters: the "SNRM per Band" page with the two band
// margin graphs on an "Upstream" and a "Downstream" page, their band choices U0..U4 / D0..D4
// and camera buttons, and the two small windows of the margin extremes ("Max and Min SNRM
// values", "Highest and lowest SNRM per band values"). Everything they show is a display
// value of the engine; their buttons call it.

#include <QObject>
#include <functional>

class QDialog;
class QTabWidget;
class QWidget;

namespace quellar {
class Engine;
}

namespace quellar::app {

class BandPages : public QObject {
  Q_OBJECT

 public:
  // Adds the page to graphTabs and makes the two windows as children of window (before the
  // window binds its display values, so that they are bound too).
  BandPages(QTabWidget *graphTabs, Engine &engine, QWidget *window);

  // A camera button of the page was pressed (its object name).
  std::function<void(const QString &button)> SnapshotRequested;

  QDialog *MaxMinForm() const { return maxMin_; }      // TMaxminform
  QDialog *PbMaxMinForm() const { return pbMaxMin_; }  // TpbMaxMinForm
  void ShowMaxMinForm();
  void ShowPbMaxMinForm();

 private:
  void BuildPage(QTabWidget *graphTabs);
  void BuildMaxMinForm(QWidget *window);
  void BuildPbMaxMinForm(QWidget *window);
  void EnableBandChoices();

  Engine &engine_;
  QWidget *page_ = nullptr;
  QDialog *maxMin_ = nullptr;
  QDialog *pbMaxMin_ = nullptr;
};

}  // namespace quellar::app
