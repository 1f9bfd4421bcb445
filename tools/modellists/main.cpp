// quellar-modellists <models.txt> <output folder>
// Writes routers.dat, specialrouters.dat and routertraffic.csv from the readable source.

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "modelsource.h"
#include "modem/modellists.h"

// Exit code 2 means wrong arguments, 1 means a read, build or write failure, and 0 means all three
// files were written.
int main(int argc, char **argv) {
  QTextStream err(stderr);
  if (argc != 3) {
    err << "usage: quellar-modellists <models.txt> <output folder>\n";
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    err << in.fileName() << ": " << in.errorString() << "\n";
    return 1;
  }
  QString error;
  // An empty result means the source was rejected, and error then holds the reason.
  const auto files = quellar::tools::BuildModelListFiles(QString::fromUtf8(in.readAll()), error);
  if (!files) {
    err << in.fileName() << ": " << error << "\n";
    return 1;
  }
  // The output folder is not created here; opening a file fails if it does not exist.
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const std::pair<const char *, const QByteArray *> outputs[] = {
      {quellar::kRoutersFile, &files->Routers},
      {quellar::kSpecialRoutersFile, &files->SpecialRouters},
      {quellar::kRouterTrafficFile, &files->RouterTraffic}};
  for (const auto &[name, bytes] : outputs) {
    QFile f(out.filePath(QLatin1String(name)));
    // Truncate replaces any earlier file, and a short write counts as a failure. Files already
    // written before a failure are left in place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(*bytes) != bytes->size()) {
      err << f.fileName() << ": " << f.errorString() << "\n";
      return 1;
    }
  }
  return 0;
}
