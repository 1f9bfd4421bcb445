#pragma once
// `quellar parse --traffic IFACE FILE`: the byte counters of one interface in a saved output
// of the traffic command (ifconfig, /proc/net/dev or the Thomson interface list; the layout
// is recognised from the text), as one JSON line.

#include <QStringList>

#include "parsing/parsecommand.h"

namespace quellar {

// args: the words after "parse", starting with "--traffic".
ParseCommandResult RunTrafficParse(const QStringList &args);

}  // namespace quellar
