#pragma once
// The settings as each part of the engine takes them: every part reads its options as a
// plain struct, and these functions fill those structs from the settings table's values.

#include <utility>
#include <vector>

#include "charts/bandchart.h"
#include "charts/linecharts.h"
#include "charts/tonecharts.h"
#include "common/snapshotpath.h"
#include "history/eshistory.h"
#include "history/tonechanges.h"
#include "modem/commandset.h"
#include "modem/modemprofile.h"
#include "parsing/bandparams.h"
#include "parsing/linestats.h"
#include "parsing/tonedata.h"
#include "recording/customcommands.h"
#include "recording/samplecycle.h"
#include "records/snapshots.h"
#include "services/alerts.h"
#include "services/uploads.h"
#include "settings/settings.h"
#include "web/webpages.h"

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
// The band margin graphs: the page, thickness, legends and snapshot options they share with
// the time graphs, and the five band colours. The band parameters' options.
void ApplyBandChartSettings(const SettingValues &v, BandCharts &charts);
BandParamsOptions BandParamsOptionsFromSettings(const SettingValues &v);

// The three upload services' switches and servers, and the webserver upload's rate. The
// folders, the test files' place and curl's limits stay as they are.
void ApplyUploadSettings(const SettingValues &v, UploadOptions &options);

// The alert and mail options.
AlertOptions AlertOptionsFromSettings(const SettingValues &v);
// The trigger whose level text this setting is (Trigger::Count for any other setting).
Trigger TriggerOfLevelText(SettingId id);
// The per-tone step's options, and the display options of the five per-tone charts (colours,
// legends, zoom, the SNR overlay, snapshot size and font).
ToneDataOptions ToneDataOptionsFromSettings(const SettingValues &v);
ToneChangeOptions ToneChangeOptionsFromSettings(const SettingValues &v);
void ApplyToneChartSettings(const SettingValues &v, ToneCharts &charts);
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
// The options of the snapshot runs: the boxes the graph and text-page tables name, the
// schedule and the clean-up. The traffic view and the web folder stay as they are.
void ApplySnapshotRunSettings(const SettingValues &v, SnapshotRunOptions &options);

// The web pages' switches, port, address and the publish and show options of their items.
// The folders and the refresh period stay as they are (they change through their handlers).
void ApplyWebPagesSettings(const SettingValues &v, WebPagesOptions &options);
// The refresh period in force: the sample period unless "Custom:" is chosen.
int WebRefreshPeriod(const SettingValues &v);
// The errored-seconds history's state between samples ([errors]), read at start and
// written back before each save of the settings.
ESState ESStateFromSettings(const SettingValues &v);
void StoreESState(const ESState &state, Settings &settings);

}  // namespace quellar
