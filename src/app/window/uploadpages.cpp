/*
 * Wires the three upload tabs to the engine's uploader. For each kTabs entry the constructor finds
 * that tab's widgets by prefix plus a fixed suffix, sets their input validators and connects the
 * reveal-password toggle, curl browse button, test button and result-label colour. The curl
 * location is one value shared by all tabs, so SetCurlLocation writes it to the uploader and to
 * every tab's field.
 */
#include "app/window/uploadpages.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "common/displayvalues.h"
#include "recording/engine.h"
#include "services/uploads.h"

namespace quellar::app {

namespace {

struct Tab {
  UploadService service;
  const char *prefix;
  const char *testButton;
  bool portFilter;  // the data store's port field takes any text
};
constexpr Tab kTabs[] = {
    {UploadService::DataStore, "DS", "TestUploadButton", false},
    {UploadService::Webserver, "WS", "WSTestUploadButton", true},
    {UploadService::Snapshots, "SS", "SSTestUploadButton", true},
};

// Builds a widget's object name, e.g. "WS" + "FTPPort" gives "WSFTPPort"; it must match a name in
// root_.
QString Name(const char *prefix, const char *rest) { return QLatin1String(prefix) + QLatin1String(rest); }

}  // namespace

UploadPages::UploadPages(QWidget *root, Engine &engine, QObject *parent)
    : QObject(parent), root_(root), engine_(engine) {
  const auto edit = [this](const QString &name) { return root_->findChild<QLineEdit *>(name); };
  for (const Tab &t : kTabs) {
    for (const char *field : {"UploadURL", "UploadDir"}) {
      QLineEdit *e = edit(Name(t.prefix, field));
      // The pattern allows any text without spaces, including empty; the edit owns the validator.
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), e));
    }
    if (t.portFilter) {
      QLineEdit *port = edit(Name(t.prefix, "FTPPort"));
      // Digits only, and an empty field is still accepted.
      port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), port));
    }
    QLineEdit *password = edit(Name(t.prefix, "UploadPassword"));
    connect(root_->findChild<QAbstractButton *>(Name(t.prefix, "RevealFTPpassword")), &QAbstractButton::toggled,
            password, [password](bool reveal) { password->setEchoMode(reveal ? QLineEdit::Normal : QLineEdit::Password); });
    connect(root_->findChild<QAbstractButton *>(Name(t.prefix, "CurlButton")), &QAbstractButton::clicked, this, [this] {
      const QString file = QFileDialog::getOpenFileName(root_, QStringLiteral("Location of curl executable"),
                                                        engine_.Uploader().CurlLocation);
      // A cancelled dialog returns an empty name, which leaves the location unchanged.
      if (!file.isEmpty()) SetCurlLocation(file);
    });
    const UploadService service = t.service;
    connect(root_->findChild<QAbstractButton *>(QLatin1String(t.testButton)), &QAbstractButton::clicked, this,
            [this, service] { engine_.Uploader().TestUploadButtonClick(service); });
    // The result label is green for a success and red for a failure.
    auto *label = root_->findChild<QLabel *>(Uploads::ResultLabel(service));
    const QString colourName = Uploads::ResultColourName(service);
    // Changed fires for every display value, so only this tab's colour name restyles the label;
    // with the label as context, the connection ends when the label is destroyed.
    connect(&engine_.Display(), &DisplayValues::Changed, label, [label, colourName](const QString &name, const QString &text) {
      if (name == colourName) label->setStyleSheet(QStringLiteral("color: %1").arg(text));
    });
  }
  // Fills all three curl fields with the stored location when the window is built.
  SetCurlLocation(engine_.Uploader().CurlLocation);
}

void UploadPages::SetCurlLocation(const QString &file) {
  engine_.Uploader().CurlLocation = file;
  for (const Tab &t : kTabs) root_->findChild<QLineEdit *>(Name(t.prefix, "CurlLocation"))->setText(file);
}

}  // namespace quellar::app
