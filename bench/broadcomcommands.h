#pragma once
// The commands a Broadcom-style modem is asked in one whole sample, for the session benchmarks.

#include "modem/commandset.h"

namespace quellar::bench {

inline void UseBroadcomCommands(CommandSet &c) {
  const QString prefix = QStringLiteral("xdslcmd info --");
  c.StatsCommand = prefix + "stats";
  c.BitsCommand = prefix + "Bits";
  c.TrafficCommand = QStringLiteral("ifconfig");
  c.SnrCommand = prefix + "SNR";
  c.QlnCommand = prefix + "QLN";
  c.HlogCommand = prefix + "Hlog";
  c.PbParamsCommand = prefix + "pbParams";
  c.LinediagCommand = prefix + "linediag";
  c.VendorCommand = prefix + "vendor";
  c.VectoringCommand = prefix + "vectoring";
  c.UptimeCommand = QStringLiteral("cat /proc/uptime");
  c.VersionCommand = QStringLiteral("xdslcmd --version");
}

}  // namespace quellar::bench
