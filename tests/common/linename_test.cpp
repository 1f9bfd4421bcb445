// The name a line goes by: the setting, else its own configuration folder, else (in the
// default folder every single-line user has) the modem's address.

#include <gtest/gtest.h>

#include "common/linename.h"

namespace quellar {
namespace {

TEST(LineName, TheSettingThenTheFolderThenTheAddress) {
  struct Case {
    const char *setting, *configDir, *address, *expected;
  };
  const Case cases[] = {
      {"Büro Süd", "/home/ann/.config/quellar/home/", "192.168.1.1", "Büro Süd"},
      {"  two\nlines \t", "/home/ann/.quellar/", "", "two lines"},  // one line, trimmed
      {"", "/home/ann/.config/quellar/backup/", "192.168.1.1", "backup"},
      {"   ", "/home/ann/.config/quellar/backup", "", "backup"},
      {"", "/home/ann/.quellar/", " 192.168.1.1 ", "192.168.1.1"},
      {"", "/home/ann/.quellar/", "", ".quellar"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EffectiveLineName(QString::fromUtf8(c.setting), QString::fromUtf8(c.configDir), QString::fromUtf8(c.address)),
              QString::fromUtf8(c.expected))
        << c.setting << " | " << c.configDir;
}

TEST(LineName, LeadsATextOnlyWhenSet) {
  EXPECT_EQ(WithLineName(QStringLiteral("home"), QStringLiteral("Quellar alert")), "home - Quellar alert");
  EXPECT_EQ(WithLineName(QStringLiteral("a\r\nBcc: x"), QStringLiteral("Quellar alert")), "a Bcc: x - Quellar alert");
  EXPECT_EQ(WithLineName(QStringLiteral(" "), QStringLiteral("Quellar v1")), "Quellar v1");
}

}  // namespace
}  // namespace quellar
