#pragma once
// What `quellar parse` makes of the per-tone and identity outputs: which output a text is
// (decided from its content), and the JSON of each kind other than the statistics.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "parsing/linestats.h"

namespace quellar {

// The kinds `quellar parse` knows, in the words of its "kind" field.
const QStringList &OutputKinds();

// The kind of output a text holds: a per-tone table by its "Tone number" header (or the
// echoed command), then the band parameters by their band status row or plan, then the vendor, version, line diagnostics, vectoring and uptime outputs
// by their labels; anything else is "stats".
QString DetectOutputKind(const QString &text);

// The statistics layout a text is printed in: Thomson/Technicolor by its prompt ("{user}=>"),
// its echoed "xdsl info" or its own labels ("Payload rate", "Up time (Days"); adslphxcmd by
// its tool name; anything else the xdslcmd family.
StatsFormat DetectStatsFormat(const QString &text);

// The JSON of one output of a kind other than "stats". Per-tone kinds: "values" as
// [tone, value] pairs in tone order and "tones"; identity kinds: the fields they fill;
// "pbparams": "bandPlan" (band name: [first, last] tone) and "bands" (band name: its values).
// Empty with *error set when the output holds nothing of its kind.
std::optional<QJsonObject> KindJson(const QString &kind, const QString &text, QString *error);

}  // namespace quellar
