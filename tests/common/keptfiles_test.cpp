// The names of the files the configuration folder keeps: every file a room of the engine
// keeps there is on the list (a renamed one would otherwise be served and uploaded), with
// the copies that lie beside it; other names are not.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/keptfiles.h"
#include "common/singleinstance.h"
#include "history/errorhistory.h"
#include "history/eshistory.h"
#include "modem/sshhostkeys.h"
#include "settings/passwordcipher.h"
#include "traffic/trafficaccount.h"

namespace quellar {
namespace {

TEST(KeptFiles, EveryFileTheRoomsKeepIsOnTheList) {
  const QString names[] = {QStringLiteral("quellar.ini"),
                           QLatin1String(kPasswordKeyFileName),
                           QFileInfo(SingleInstance::LockPath(QStringLiteral("/c/"))).fileName(),
                           QLatin1String(kKnownHostsFileName),
                           QLatin1String(kErrorDaysFile),
                           QLatin1String(kESHistoryFile),
                           QLatin1String(kOldESHistoryFile),
                           QLatin1String(kESEndOfMonthFile),
                           QLatin1String(kTrafficIniFile),
                           QLatin1String(kTrafficTextFile)};
  for (const QString &name : names) {
    EXPECT_TRUE(IsKeptFileName(name)) << name.toStdString();
    EXPECT_EQ(IsPrivateFileName(name), name != QStringLiteral("traffic.txt")) << name.toStdString();
  }
}

TEST(KeptFiles, CopiesBesideThemAreKeptTooOtherNamesAreNot) {
  const std::pair<const char *, bool> cases[] = {
      {"quellar.ini.bad", true},  {"quellar.ini.bad2", true}, {"quellar.key.Ab12Cd", true},
      {"known_hosts.bad", true},  {"quellar.ini2", false},    {"Quellar.ini", false},
      {"myquellar.ini", false},   {"snrm.png", false},        {"es_data.txt.bak", true},
      {"traffic.txt.x", true},    {"", false}};
  for (const auto &[name, kept] : cases) EXPECT_EQ(IsKeptFileName(QString::fromLatin1(name)), kept) << name;
}

}  // namespace
}  // namespace quellar
