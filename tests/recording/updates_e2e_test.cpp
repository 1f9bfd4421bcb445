// The update check at start-up, through the engine, against a small update site on loopback:
// a program started once the check interval has passed asks the site and offers the newer
// version; the time of that check is kept in quellar.ini, so a start within the interval asks
// nothing, and neither does one with automatic checks switched off.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "recording/engine.h"
#include "recording/engine_rig.h"
#include "services/updatecheck.h"
#include "support/httpsite.h"

namespace quellar {
namespace {

TEST(UpdatesEngine, StartUpAsksTheSiteOnlyOnceTheCheckIsDue) {
  test::HttpSite site;
  ASSERT_FALSE(site.url.isEmpty()) << "the test web site (python3) did not start";
  site.Version(QStringLiteral("99.0"));
  site.Put("files/CHANGELOG", "99.0: everything new\n");
  QTemporaryDir dir;
  {
    EventLog scratch;
    Settings settings(dir.path() + u'/');
    settings.SetUpdateSiteEdit(site.url);
    ASSERT_TRUE(SaveSettings(settings, dir.path() + "/quellar.ini", scratch).written);
  }
  struct Case {
    const char *what;
    int hoursLater;  // since the first start
    bool automatic;  // "Automatically check for updates"
    bool asks;
  };
  const Case cases[] = {
      {"never checked before", 0, true, true},
      {"two hours after that check", 2, true, false},
      {"a day and an hour after it", 25, true, true},
      {"three days on, automatic checks off", 97, false, false},
  };
  TestClock clock;
  const QDateTime first = clock.Now();
  qsizetype requests = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(first.addSecs(c.hoursLater * 3600LL));
    if (!c.automatic) {
      EventLog scratch;
      Settings settings(dir.path() + u'/');
      LoadSettings(settings, dir.path() + "/quellar.ini", scratch);
      settings.SetCheckUpdateBox(false);
      ASSERT_TRUE(SaveSettings(settings, dir.path() + "/quellar.ini", scratch).written);
    }
    Engine engine(EngineOptions{dir.path(), {}, &clock});
    bool offered = false;
    QObject::connect(&engine.Updates(), &UpdateService::UpgradeOffered, [&] { offered = true; });
    engine.Load();
    if (c.asks) {
      ASSERT_TRUE(WaitFor([&] { return offered && engine.Updates().Running() == 0; })) << engine.Log().Text().toStdString();
      EXPECT_TRUE(engine.Display().Visible("UpgradeTab"));
      EXPECT_EQ(engine.Display().Text("Changelog"), "99.0: everything new");
      EXPECT_EQ(site.Paths().mid(requests), (QStringList{"/files/VERSION", "/files/CHANGELOG"}));
    } else {
      EXPECT_EQ(engine.Updates().Running(), 0);  // nothing was started
      EXPECT_FALSE(engine.Display().Visible("UpgradeTab"));
      EXPECT_EQ(site.Paths().size(), requests);
    }
    requests = site.Paths().size();
    engine.Shutdown();
  }
}

}  // namespace
}  // namespace quellar
