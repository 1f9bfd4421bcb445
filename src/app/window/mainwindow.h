#pragma once
// The main window: the recording controls, the graph, text and option pages, the status
// strip and the tray icon over one Engine. It shows what the engine displays and drives the
// sampling cycle; the recording itself lives in the engine.

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "app/window/optionpages.h"
#include "app/window/startup.h"

class QMenu;
class QSystemTrayIcon;
class QPlainTextEdit;
class QUrl;

namespace Ui {
class MainForm;
}

namespace quellar {
class Engine;
enum class SettingId : int;
}  // namespace quellar

namespace quellar::app {

class BandPages;
class GraphPages;
class LoginPages;
class OptionBinder;

// The options the window reads, named after the controls that edit them; the window keeps
// them in step with the engine's settings.
struct WindowOptions {
  bool ConfirmCloseBox = true;     // "Confirm close of program"
  bool MinimiseoncloseBox = false;  // "Exit button minimises program"
  bool MinimisetotrayBox = false;   // "Minimise to system tray"
  bool ShowHintsBox = true;         // "Show popup hints"
  QRect RestoreBounds = kStartupBounds;
};

// The window's questions and messages; message boxes unless replaced (tests answer them).
struct WindowDialogs : OptionDialogs {
  std::function<bool(const QString &title, const QString &text)> Confirm;
  std::function<void(const QString &title, const QString &text)> Inform;
  // Opens a web page or file in the user's browser or viewer; false when that failed.
  std::function<bool(const QUrl &url)> OpenUrl;
};

inline constexpr char kCloseTitle[] = "Close program";
inline constexpr char kCloseQuestion[] = "Do you want to close the program?";

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The option pages show the engine's settings and model lists: create the window after
  // Engine::Load.
  explicit MainWindow(Engine &engine, QWidget *parent = nullptr);
  ~MainWindow() override;

  WindowOptions Options;
  WindowDialogs Dialogs;

  // Shows the window as the plan says and arms the two start-up timers.
  void Start(const StartupPlan &plan);
  // The login page in force when its address is empty, else the SNR margin graph.
  void ShowHomePage();
  // Brings the page of that object name to the front, with the pages that hold it.
  void ShowPage(const QString &name);
  LoginPages &Login() { return *login_; }
  QSystemTrayIcon *Tray() const { return tray_; }  // null without a system tray
  QMenu *TrayMenu() const { return trayMenu_; }
  QString TrayHint() const { return trayHint_; }  // the tray icon's hint, kept without a tray too
  bool QuitRequested() const { return quitRequested_; }

  // The controls' actions.
  void StartButtonClick();
  void StopbuttonClick(bool pause);
  void ExitbuttonClick(bool fromTray);
  void MinimiseItemClick();
  void TrayIcon1Click();
  void RestoreButtonClick();
  // "Help" and "Visit the program website": the update site's home page, or the user's guide
  // installed with the program when no site is set.
  void HelpbuttonClick();
  void Timer4Timer();  // about 1 s after start: a minimised window goes to the tray
  void Timer5Timer();  // about 3 s after start: recording starts when asked
  // Puts text on the clipboard; a failure is logged.
  void CopyToClipboard(const QString &text);

 signals:
  void SnapallRequested();
  // A graph page's snapshot button (its object name).
  void SnapshotRequested(const QString &button);
  // The shutdown has run: the program may end.
  void ShutDown();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildPages();
  void BuildTrafficPage();
  void BuildTray();
  void ConnectControls();
  void BuildTonePages();
  void ConnectEventLog(QPlainTextEdit *view);
  void ConnectUpdatePages();
  void ApplyRecordingDisplay();
  // "Save/Restore XML": the save buttons, the file choice, restore and return to normal.
  void ConnectSaveXmlPage();
  void SyncOptions(SettingId id);
  void SaveTextPageOf(const QString &button);
  bool FormCloseQuery();
  bool FormClose();
  void Shutdown();
  // The window's size and place, kept for the next start.
  void StoreGeometry();
  void HideToTray();

  Engine &engine_;
  std::unique_ptr<Ui::MainForm> ui_;
  BandPages *bands_ = nullptr;
  GraphPages *graphs_ = nullptr;
  LoginPages *login_ = nullptr;
  OptionBinder *binder_ = nullptr;
  QSystemTrayIcon *tray_ = nullptr;
  QMenu *trayMenu_ = nullptr;
  QString trayHint_;
  StartupPlan plan_;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  bool closingRun_ = false;  // the "Before closing down" session is out
};

}  // namespace quellar::app
