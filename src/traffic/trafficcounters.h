#pragma once
// Reading an interface's byte counters from the traffic command's output. Three layouts: the
// BusyBox ifconfig block ("RX bytes:N ... TX bytes:N"), a /proc/net/dev line ("iface: rx
// ... tx ...", also what "ip iflist" prints on modems that are not Thomson), and the Thomson
// interface list (figures rounded to KB/MB/GB under an "Interface ... RX ... TX" header).
// A pure function of the text: no state, no logging.

#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace quellar {

enum class TrafficLayout { Ifconfig, NetDev, ThomsonList };

struct TrafficSource {
  TrafficLayout Layout = TrafficLayout::Ifconfig;
  // The interface as chosen ("ppp***" looks for "ppp"). For the Thomson list an empty name
  // means the external interface: the first line naming "Internet" or "wan".
  QString Interface;
  bool Reverse = false;  // "Reverse RX/TX" (ifconfig only)
};

struct TrafficCounters {
  int64_t Received = 0;  // the interface's RX: the user's download
  int64_t Sent = 0;      // TX: the user's upload
};

// Lines are numbered from 0 and line 0 (the echoed command) is never examined. nullopt when
// the interface or its counters are not found.
std::optional<TrafficCounters> ReadTrafficCounters(const QStringList &lines, const TrafficSource &source);

// The layout a command's output is read with.
TrafficLayout LayoutOfCommand(const QString &command, bool thomson);
// A guess from the text alone (for saved outputs): the interface list by its header, ifconfig
// by "RX bytes", else /proc/net/dev.
TrafficLayout GuessTrafficLayout(const QStringList &lines);

}  // namespace quellar
