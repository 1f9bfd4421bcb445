#pragma once
// The commands of a sample with every item monitored, as the program builds them.

#include <QString>

#include "modem/commandset.h"

namespace quellar::test {

inline CommandSet AllCommands(const QString &tool, bool thomson = false) {
  ModemProfile profile;
  profile.Commandbox = FindToolIndex(tool);
  profile.ThomBox = thomson;
  MonitorItems items;
  items.DoSNRpertone = items.DoQLN = items.DoHlog = items.DoSignalAttn = true;
  TrafficCommandOptions traffic;
  traffic.MonitorTrafficBox = true;
  PerToneStoreOptions store;
  return *BuildCommandSet(profile, items, traffic, store);
}

}  // namespace quellar::test
