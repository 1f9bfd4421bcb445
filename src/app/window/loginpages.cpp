/*
 * Binds the two login forms to a ModemProfile and reacts to the user's login choices. Three tables
 * map each control's object name to a profile member, and Profile() and SetProfile() walk them to
 * read and write the forms. Every reaction has the same shape: read the profile, let a modem-layer
 * function change it, then write it back with SetProfile, which ends by recomputing what is
 * enabled and masked through ApplyView. Choices that also switch options on other pages read those
 * settings into a LinkedOptions, let the modem layer change it, and store it back.
 */
#include "app/window/loginpages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QValidator>
#include <tuple>
#include <utility>

#include "modem/modellists.h"
#include "settings/settings.h"

namespace quellar::app {

namespace {

// The profile's fields as the pages' controls hold them. `special` says which page.
template <class T>
struct Field {
  // False means the control sits on the normal page and true means the special page; Profile and
  // SetProfile pick the page from this flag.
  bool special;
  const char *name;
  // A pointer to the profile member, so one loop can read or write any field of type T.
  T ModemProfile::*field;
};
// Names must match the designer object names. A control that cannot be found is skipped, leaving
// the profile's default value in Profile() and nothing written in SetProfile().
constexpr Field<QString> kTextFields[] = {
    {false, "IPedit", &ModemProfile::IPedit},
    {false, "PortEdit", &ModemProfile::PortEdit},
    {false, "Nameedit", &ModemProfile::Nameedit},
    {false, "Passwordedit", &ModemProfile::Passwordedit},
    {false, "Shellcommand", &ModemProfile::Shellcommand},
    {false, "CustomPrefixEdit", &ModemProfile::CustomPrefixEdit},
    {true, "SIPEdit", &ModemProfile::SIPEdit},
    {true, "SPortEdit", &ModemProfile::SPortEdit},
    {true, "SCustomPrefixEdit", &ModemProfile::SCustomPrefixEdit},
};

// Each name is looked up as a QAbstractButton, so a check box or a radio button both work; only
// the checked state is carried.
constexpr Field<bool> kFlagFields[] = {
    {false, "RevealBox", &ModemProfile::RevealBox},   {false, "Secondstage", &ModemProfile::Secondstage},
    {false, "ThomBox", &ModemProfile::ThomBox},       {false, "IsHG622Box", &ModemProfile::IsHG622Box},
    {false, "Annexm", &ModemProfile::Annexm},         {false, "DisableSpecial", &ModemProfile::DisableSpecial},
    {true, "SpecialLogin", &ModemProfile::SpecialLogin}, {true, "SAnnexM", &ModemProfile::SAnnexM},
    {true, "InsertDelayBox", &ModemProfile::InsertDelayBox}, {true, "RevealBoxS", &ModemProfile::RevealBoxS},
};

// The stored value is the combo's index, not its text, so the items must stay in the order of the
// model lists the constructor loads.
constexpr Field<int> kChoiceFields[] = {
    {false, "RouterBox", &ModemProfile::RouterBox},
    {false, "Commandbox", &ModemProfile::Commandbox},
    {true, "SRouterBox", &ModemProfile::SRouterBox},
    {true, "SCommandBox", &ModemProfile::SCommandBox},
};

// Script rows are numbered from one on the form, so row 0 of "Prompt" becomes "Prompt1" and row 2
// of "Response" becomes "Response3".
QString RowName(const char *column, int row) { return QLatin1String(column) + QString::number(row + 1); }

// Lets through only the characters a field accepts (typed or pasted).
class CharFilter : public QValidator {
 public:
  // The function pointer decides character by character; it is kept as is and called on every
  // edit.
  CharFilter(bool (*accepts)(QChar), QObject *parent) : QValidator(parent), accepts_(accepts) {}
  // The whole input is checked, so a paste holding one rejected character is refused entirely; an
  // empty input passes, and Intermediate is never returned.
  State validate(QString &input, int &) const override {
    for (QChar c : input)
      if (!accepts_(c)) return Invalid;
    return Acceptable;
  }

 private:
  bool (*accepts_)(QChar);
};

// Copies out only the settings that CommandboxChange and ThomBoxChange may change, so those
// functions work on a plain struct rather than on the settings object.
LinkedOptions ReadLinked(const Settings &s) {
  LinkedOptions l;
  l.Store.DSsnr = s.DSsnr();
  l.Store.DShlog = s.DShlog();
  l.Store.DSqln = s.DSqln();
  l.DoSaveData = s.DoSaveData();
  l.ShowMaxUpBox = s.ShowMaxUpBox();
  l.ShowMaxDownBox = s.ShowMaxDownBox();
  l.Swappmsnap = s.Swappmsnap();
  l.Swapptsnap = s.Swapptsnap();
  l.BitswapSaveBox = s.BitswapSaveBox();
  l.BitswapSaveEBox = s.BitswapSaveEBox();
  return l;
}

// Writes back every field, changed or not, mirroring ReadLinked field for field; a field added to
// one must be added to the other.
void WriteLinked(Settings &s, const LinkedOptions &l) {
  s.SetDSsnr(l.Store.DSsnr);
  s.SetDShlog(l.Store.DShlog);
  s.SetDSqln(l.Store.DSqln);
  s.SetDoSaveData(l.DoSaveData);
  s.SetShowMaxUpBox(l.ShowMaxUpBox);
  s.SetShowMaxDownBox(l.ShowMaxDownBox);
  s.SetSwappmsnap(l.Swappmsnap);
  s.SetSwapptsnap(l.Swapptsnap);
  s.SetBitswapSaveBox(l.BitswapSaveBox);
  s.SetBitswapSaveEBox(l.BitswapSaveEBox);
}

}  // namespace

LoginPages::LoginPages(QWidget *normal, QWidget *special, EventLog &log, const ModelLists &lists,
                       Settings &settings, QObject *parent)
    : QObject(parent), normal_(normal), special_(special), log_(log), lists_(lists), settings_(settings) {
  // The default note is a modal information box over the login form's window; a caller may replace
  // it, for example to keep a test from blocking.
  ShowNote = [this](const QString &title, const QString &text) {
    QMessageBox::information(normal_->window(), title, text);
  };
  // The designer items are replaced, so a combo index equals the index into the model list; both
  // model boxes are expected to exist on their pages.
  auto *routers = normal_->findChild<QComboBox *>(QStringLiteral("RouterBox"));
  routers->clear();
  routers->addItems(lists_.RouterBox);
  auto *sRouters = special_->findChild<QComboBox *>(QStringLiteral("SRouterBox"));
  sRouters->clear();
  sRouters->addItems(lists_.SRouterBox);
  const std::tuple<QWidget *, const char *, bool (*)(QChar)> filtered[] = {
      {normal_, "IPedit", IPeditAccepts},
      {normal_, "PortEdit", PortEditAccepts},
      {special_, "SIPEdit", IPeditAccepts},
      {special_, "SPortEdit", PortEditAccepts},
  };
  // Attaches a character filter to each address and port field found; the filter is parented to
  // the edit, so the edit owns it.
  for (auto [page, name, accepts] : filtered)
    if (auto *e = page->findChild<QLineEdit *>(QLatin1String(name))) e->setValidator(new CharFilter(accepts, e));
  // Connects first, then unlocks and applies the view, so the forms start unlocked and with
  // controls enabled to match the loaded profile.
  Connect();
  SetLocked(false);
  ApplyView();
}

ModemProfile LoginPages::Profile() const {
  ModemProfile p;
  const auto page = [this](bool special) { return special ? special_ : normal_; };
  for (const Field<QString> &f : kTextFields)
    if (auto *e = page(f.special)->findChild<QLineEdit *>(QLatin1String(f.name))) p.*f.field = e->text();
  for (const Field<bool> &f : kFlagFields)
    if (auto *b = page(f.special)->findChild<QAbstractButton *>(QLatin1String(f.name))) p.*f.field = b->isChecked();
  for (const Field<int> &f : kChoiceFields)
    if (auto *c = page(f.special)->findChild<QComboBox *>(QLatin1String(f.name))) p.*f.field = c->currentIndex();
  if (auto *s = special_->findChild<QSpinBox *>(QStringLiteral("DelayTimeEdit"))) p.DelayTimeEdit = s->value();
  // Prompt and Response rows are read in pairs by row index, up to kScriptRows rows on the special
  // page.
  for (int k = 0; k < kScriptRows; ++k) {
    if (auto *e = special_->findChild<QLineEdit *>(RowName("Prompt", k))) p.Prompt[k] = e->text();
    if (auto *e = special_->findChild<QLineEdit *>(RowName("Response", k))) p.Response[k] = e->text();
  }
  return p;
}

void LoginPages::SetProfile(const ModemProfile &p) {
  // std::exchange keeps the caller's flag, so a SetProfile reached from inside another SetProfile
  // does not clear the guard too early.
  const bool wasUpdating = std::exchange(updating_, true);
  const auto page = [this](bool special) { return special ? special_ : normal_; };
  // Only text that differs is written, so a field that already matches keeps its cursor and undo
  // history.
  const auto setText = [](QLineEdit *e, const QString &text) {
    if (e && e->text() != text) e->setText(text);
  };
  for (const Field<QString> &f : kTextFields)
    setText(page(f.special)->findChild<QLineEdit *>(QLatin1String(f.name)), p.*f.field);
  for (const Field<bool> &f : kFlagFields)
    if (auto *b = page(f.special)->findChild<QAbstractButton *>(QLatin1String(f.name))) b->setChecked(p.*f.field);
  for (const Field<int> &f : kChoiceFields)
    if (auto *c = page(f.special)->findChild<QComboBox *>(QLatin1String(f.name))) c->setCurrentIndex(p.*f.field);
  if (auto *s = special_->findChild<QSpinBox *>(QStringLiteral("DelayTimeEdit"))) s->setValue(p.DelayTimeEdit);
  for (int k = 0; k < kScriptRows; ++k) {
    setText(special_->findChild<QLineEdit *>(RowName("Prompt", k)), p.Prompt[k]);
    setText(special_->findChild<QLineEdit *>(RowName("Response", k)), p.Response[k]);
  }
  // ApplyView runs once more after every field is written, because a toggle handler fired during
  // the writes saw a half-written profile.
  updating_ = wasUpdating;
  ApplyView();
}

void LoginPages::ApplyView() {
  // The view is derived from the profile the forms hold right now, with default traffic options.
  const LoginPageView v = ViewLoginPages(Profile(), TrafficCommandOptions{}, false);
  const auto enable = [](QWidget *page, std::initializer_list<const char *> names, bool on) {
    for (const char *name : names)
      if (auto *w = page->findChild<QWidget *>(QLatin1String(name))) w->setEnabled(on);
  };
  enable(normal_, {"Secondstage"}, v.SecondstageEnabled);
  enable(normal_, {"Shellcommand", "ShellLabel"}, v.ShellcommandEnabled);
  enable(normal_, {"CustomPrefixEdit", "CustomPrefixLabel"}, v.CustomPrefixEnabled);
  enable(special_, {"SCustomPrefixEdit", "SCustomPrefixLabel"}, v.SCustomPrefixEnabled);
  enable(normal_, {"DisableSpecial"}, v.DisableSpecialEnabled);
  if (auto *e = normal_->findChild<QLineEdit *>(QStringLiteral("Passwordedit")))
    e->setEchoMode(v.PasswordMasked ? QLineEdit::Password : QLineEdit::Normal);
  // Only the second response row is masked, and only when the view asks for it.
  if (auto *e = special_->findChild<QLineEdit *>(QStringLiteral("Response2")))
    e->setEchoMode(v.ResponseMasked ? QLineEdit::Password : QLineEdit::Normal);
  if (auto *w = normal_->findChild<QWidget *>(QStringLiteral("SpecialNotice"))) w->setVisible(v.SpecialNoticeVisible);
}

void LoginPages::SetLocked(bool locked) {
  locked_ = locked;
  // Each page has its own container of login fields and its own lock notice; the container is
  // disabled and the notice shown together.
  for (auto [page, fields, notice] : {std::tuple{normal_, "LoginFields", "LockNotice"},
                                      std::tuple{special_, "SLoginFields", "SLockNotice"}}) {
    if (auto *w = page->findChild<QWidget *>(QLatin1String(fields))) w->setEnabled(!locked);
    if (auto *w = page->findChild<QWidget *>(QLatin1String(notice))) w->setVisible(locked);
  }
}

void LoginPages::Connect() {
  // Any change of these, a load included, changes what the pages enable and mask.
  for (const char *name : {"Secondstage", "RevealBox", "ThomBox"})
    connect(normal_->findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::toggled, this,
            [this] { ApplyView(); });
  connect(special_->findChild<QAbstractButton *>(QStringLiteral("RevealBoxS")), &QAbstractButton::toggled, this,
          [this] { ApplyView(); });
  for (auto [page, name] : {std::pair{normal_, "Commandbox"}, std::pair{special_, "SCommandBox"}})
    connect(page->findChild<QComboBox *>(QLatin1String(name)), &QComboBox::currentIndexChanged, this,
            [this] { ApplyView(); });
  // Guarded by updating_ because SetProfile checking this box emits toggled too; without the
  // guard, a load would re-run the special-login change and write the profile again from inside
  // itself.
  connect(special_->findChild<QAbstractButton *>(QStringLiteral("SpecialLogin")), &QAbstractButton::toggled, this,
          [this] {
            if (updating_) return;
            ModemProfile p = Profile();
            SpecialLoginChange(p);
            SetProfile(p);
          });
  // clicked is not emitted by setChecked, so this handler needs no guard. It also runs
  // SpecialLoginChange, because disabling special login can change the special-login flag.
  connect(normal_->findChild<QAbstractButton *>(QStringLiteral("DisableSpecial")), &QAbstractButton::clicked, this,
          [this] {
            ModemProfile p = Profile();
            DisableSpecialChange(p);
            SpecialLoginChange(p);
            SetProfile(p);
          });

  // The user's own choices: these also switch options on other pages.
  connect(normal_->findChild<QComboBox *>(QStringLiteral("RouterBox")), &QComboBox::activated, this,
          &LoginPages::RouterPicked);
  // activated fires only on the user's choice, not when SetProfile sets the index, so loading a
  // profile does not re-run the model change.
  connect(special_->findChild<QComboBox *>(QStringLiteral("SRouterBox")), &QComboBox::activated, this,
          &LoginPages::SRouterPicked);
  connect(normal_->findChild<QComboBox *>(QStringLiteral("Commandbox")), &QComboBox::activated, this,
          &LoginPages::CommandChosen);
  connect(normal_->findChild<QAbstractButton *>(QStringLiteral("ThomBox")), &QAbstractButton::clicked, this,
          &LoginPages::ThomsonChosen);
  connect(normal_->findChild<QAbstractButton *>(QStringLiteral("ResetLoginButton")), &QAbstractButton::clicked,
          this, &LoginPages::ResetClicked);
}

// The "note shown" flag is read from the settings, possibly changed by RouterBoxChange, and stored
// back. Because SetProfile does not fire the activated or clicked handlers, the command and
// Thomson reactions are run here explicitly, and the note comes last, after the forms are settled.
void LoginPages::RouterPicked(int index) {
  ModemProfile p = Profile();
  bool noteShown = settings_.HG635MessageDone();
  const bool showNote = RouterBoxChange(lists_, index, p, noteShown, log_);
  settings_.SetHG635MessageDone(noteShown);
  SetProfile(p);
  CommandChosen();
  ThomsonChosen();
  if (showNote) ShowNote(QString::fromUtf8(kHG635NoteTitle), QString::fromUtf8(kHG635NoteText));
}

void LoginPages::SRouterPicked(int index) {
  ModemProfile p = Profile();
  SRouterBoxChange(lists_, index, p);
  SetProfile(p);
}

// After the reset, the special-login change and the Thomson reaction run as if the user had made
// those choices.
void LoginPages::ResetClicked() {
  ModemProfile p = Profile();
  ResetLoginButtonClick(lists_, p);
  SpecialLoginChange(p);
  SetProfile(p);
  ThomsonChosen();
}

void LoginPages::CommandChosen() {
  LinkedOptions linked = ReadLinked(settings_);
  CommandboxChange(Profile(), linked);
  WriteLinked(settings_, linked);
}

void LoginPages::ThomsonChosen() {
  LinkedOptions linked = ReadLinked(settings_);
  // These traffic options are thrown away; only the linked settings are written.
  TrafficCommandOptions traffic;  // the traffic page sets its own part (TrafficPage)
  ThomBoxChange(Profile(), traffic, linked);
  WriteLinked(settings_, linked);
}

}  // namespace quellar::app
