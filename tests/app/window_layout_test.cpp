// The window at its start size, 862 x 628, as a user first meets it: every page reachable
// through tabs that all fit (no scroll arrows, no shortened captions), every control of every
// page at least at its minimum size (tall pages scroll), and pages whose sub-pages are all
// switched off hidden with them.
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include "windowfixture.h"

namespace quellar::test {
namespace {

bool Shown(QWidget *page) { return TabsOf(page)->isTabVisible(TabsOf(page)->indexOf(page)); }

// Whether the page and every page that holds it have their tabs.
bool Reachable(QWidget *page) {
  for (QWidget *w = page; w; w = w->parentWidget())
    if (QTabWidget *tabs = TabsOf(w); tabs && !tabs->isTabVisible(tabs->indexOf(w))) return false;
  return true;
}

// The pages of a page set and of all sets below it that have no sub-pages of their own.
void LeafPages(QTabWidget *tabs, QList<QWidget *> &out) {
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget *page = tabs->widget(i);
    QTabWidget *sub = nullptr;
    for (QTabWidget *t : page->findChildren<QTabWidget *>()) {
      // The nearest tab widget inside the page: no other page lies between them.
      bool direct = true;
      for (QWidget *w = t->parentWidget(); w && w != page; w = w->parentWidget())
        if (TabsOf(w)) direct = false;
      if (direct) sub = t;
    }
    if (sub)
      LeafPages(sub, out);
    else
      out << page;
  }
}

class StartSizeTest : public WindowTest {
 protected:
  StartSizeTest() {
    window->setGeometry(app::kStartupBounds);
    window->show();
    QCoreApplication::processEvents();
  }
  // Brings a page to the front and lets the layouts settle.
  void Visit(QWidget *page) {
    window->ShowPage(page->objectName());
    QCoreApplication::processEvents();
  }
};

TEST_F(StartSizeTest, EveryControlOfEveryPageGetsItsMinimumSize) {
  ASSERT_EQ(window->size(), QSize(862, 628));
  QList<QWidget *> pages;
  LeafPages(Find<QTabWidget>(QStringLiteral("PageControl1")), pages);
  ASSERT_GT(pages.size(), 50);
  int checked = 0;
  for (QWidget *page : pages) {
    if (!Reachable(page)) continue;
    Visit(page);
    ASSERT_TRUE(page->isVisible()) << page->objectName().toStdString();
    for (QWidget *w : page->findChildren<QWidget *>()) {
      if (!w->isVisible() || qobject_cast<QScrollBar *>(w) || w->objectName().startsWith(u"qt_")) continue;
      if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
      const QSize hint = w->minimumSizeHint(), size = w->size();
      EXPECT_TRUE((hint.width() <= 0 || size.width() >= hint.width()) && (hint.height() <= 0 || size.height() >= hint.height()))
          << page->objectName().toStdString() << ": " << w->metaObject()->className() << " "
          << w->objectName().toStdString() << " is " << size.width() << "x" << size.height() << ", needs "
          << hint.width() << "x" << hint.height();
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
}

TEST_F(StartSizeTest, EveryPageSetShowsAllItsTabsWithTheirWholeCaptions) {
  QList<QWidget *> pages;
  LeafPages(Find<QTabWidget>(QStringLiteral("PageControl1")), pages);
  QSet<QTabBar *> seen;
  for (QWidget *page : pages) {
    if (!Reachable(page)) continue;
    Visit(page);
    for (QTabWidget *tabs = TabsOf(page); tabs; tabs = TabsOf(tabs->parentWidget())) {
      QTabBar *bar = tabs->tabBar();
      seen << bar;
      // Every tab at its full size within the bar: nothing behind arrows, no caption cut short.
      EXPECT_LE(bar->sizeHint().width(), bar->width()) << tabs->objectName().toStdString();
      EXPECT_LE(bar->width(), tabs->width()) << tabs->objectName().toStdString();
      for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        EXPECT_LE(bar->tabRect(i).right(), bar->width()) << tabs->tabText(i).toStdString();
      }
      // The tab of the page in front lies in view.
      EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->currentIndex()))) << tabs->objectName().toStdString();
    }
  }
  // The configuration's page set among them, with its eleven pages.
  auto *config = Find<QTabWidget>(QStringLiteral("ConfigurationTabPages"));
  ASSERT_TRUE(config);
  EXPECT_TRUE(seen.contains(config->tabBar()));
  EXPECT_EQ(config->count(), 11);
}

// A page with sub-pages goes with the last of them and comes back with the first one shown.
TEST_F(WindowTest, APageWhoseSubPagesAreAllHiddenIsHidden) {
  QWidget *errors = Find(QStringLiteral("ErrorTab"));
  auto *sub = Find<QTabWidget>(QStringLiteral("ErrorTabPages"));
  ASSERT_TRUE(errors && sub);
  // None of the error graphs or pages is recorded by default.
  for (int i = 0; i < sub->count(); ++i) ASSERT_FALSE(sub->isTabVisible(i)) << sub->tabText(i).toStdString();
  EXPECT_FALSE(Shown(errors));

  settings.SetDoSES(true);
  EXPECT_TRUE(Shown(errors));
  EXPECT_EQ(sub->currentWidget(), Find(QStringLiteral("SEStab")));
  settings.SetDoCRC(true);
  settings.SetDoSES(false);
  EXPECT_TRUE(Shown(errors));
  settings.SetDoCRC(false);
  EXPECT_FALSE(Shown(errors));
  settings.SetDoFEC(true);
  EXPECT_TRUE(Shown(errors));
  EXPECT_EQ(sub->currentWidget(), Find(QStringLiteral("FECTab")));

  // A page hidden by its own item stays hidden whatever its sub-pages do.
  QWidget *bands = Find(QStringLiteral("SNRMperbandTab"));
  settings.SetDoSNRMperband(false);
  EXPECT_FALSE(Shown(bands));
  settings.SetDoSNRMperband(true);
  EXPECT_TRUE(Shown(bands));
  // The SNR page: its two graphs off, then the margin graph back.
  QWidget *snr = Find(QStringLiteral("SNRTabSheet"));
  settings.SetDoMargin(false);
  settings.SetSNRseparate(false);
  EXPECT_FALSE(Shown(snr));
  settings.SetDoMargin(true);
  EXPECT_TRUE(Shown(snr));
  EXPECT_EQ(Find<QTabWidget>(QStringLiteral("SNRTabSheetPages"))->currentWidget(), Find(QStringLiteral("SNRMTab")));
}

}  // namespace
}  // namespace quellar::test
