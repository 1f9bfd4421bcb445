#pragma once
// A chart the snapshots and the web pages can take: it paints itself into a snapshot file, hands
// its picture over as an image for the web pictures (drawn on the main thread, encoded by the
// workers), and every change it announces counts, so a web picture is drawn again only after
// one.

#include <QObject>
#include <QString>

#include "charts/chartpicture.h"
#include "records/snapshots.h"

namespace quellar {

template <class Chart>
void PublishChart(Snapshots &snapshots, QObject *context, const QString &name, Chart *chart) {
  snapshots.SetPainter(name, [chart](const QString &file) { return chart->SaveToPNG(file); });
  snapshots.SetRenderer(name, [chart] { return ChartPicture(*chart); });
  QObject::connect(chart, &Chart::Changed, context, [&snapshots, name] { snapshots.MarkChanged(name); });
}

}  // namespace quellar
