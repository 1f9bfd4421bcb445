#pragma once
// The settings as each part of the engine takes them: every part reads its options as a
// plain struct, and these functions fill those structs from the settings table's values.

#include <utility>
#include <vector>

#include "charts/linecharts.h"
#include "modem/commandset.h"
#include "modem/modemprofile.h"
#include "recording/samplecycle.h"
#include "parsing/linestats.h"
#include "records/snapshotpath.h"
#include "recording/customcommands.h"
#include "settings/settings.h"

namespace quellar {

ModemProfile ProfileFromSettings(const SettingValues &v);
// Empty when the login page in force has an address and a tool, so recording can start;
// otherwise the message that asks for them.
QString LoginProblem(const SettingValues &v);
MonitorItems MonitorItemsFromSettings(const SettingValues &v);
SampleCycleOptions CycleOptionsFromSettings(const SettingValues &v);
// Applies the graph options to the time graphs: page length, thickness, colours, legends,
// clipping, logarithmic axes, per-sample or per-minute plotting, snapshot size and font.
void ApplyChartSettings(const SettingValues &v, LineCharts &charts);

// The statistics format: Thomson when the model is one, the "adslphxcmd" format when the
// normal login page's tool is that one, else the Broadcom format (a custom prefix included),
// whichever login page is in force.
StatsFormat StatsFormatFromSettings(const SettingValues &v);

// The pages of the window that the show options switch, each with whether it is shown: the
// event log page ([misc] "Eventlog") and the graph and table pages of "Items to Monitor".
std::vector<std::pair<QString, bool>> PageVisibility(const SettingValues &v);

// The "Custom Commands" page.
CustomCommandOptions CustomCommandOptionsFromSettings(const SettingValues &v);

// Fills the snapshot fields of options (the event log's own fields stay).
void ApplySnapshotSettings(const SettingValues &v, SnapshotOptions &options);

}  // namespace quellar
