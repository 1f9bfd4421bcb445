// The settings file as a user, an older version or a damaged disk may leave it: the input is
// quellar.ini. It is loaded as at start-up (no folder or key file made), shown as
// `--show-settings` shows it, and saved; the saved text must load again to the same settings.
#include <cstddef>
#include <cstdint>

#include "common/eventlog.h"
#include "fuzzfiles.h"
#include "settings/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quellar;
  static const fuzz::ScratchFolder folder;
  folder.Put({kSettingsFileName}, data, size);
  const QString path = folder.Path() + QLatin1String(kSettingsFileName);
  EventLog log;
  LoadOptions options;
  options.createFolders = false;
  Settings settings(folder.Path());
  LoadSettings(settings, path, log, options);
  ShowSettingsLines(settings, path);
  QByteArray saved;
  SaveHooks hooks;
  hooks.writeFile = [&saved](const QString &, const QByteArray &text) {
    saved = text;
    return true;
  };
  if (!SaveSettings(settings, path, log, hooks).written) return 0;
  folder.Write(QLatin1String(kSettingsFileName), saved);
  Settings again(folder.Path());
  LoadSettings(again, path, log, options);
  if (ShowSettingsLines(again, path) != ShowSettingsLines(settings, path)) __builtin_trap();
  return 0;
}
