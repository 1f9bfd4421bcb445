#pragma once
// The readable source of the shipped model lists (data/models.txt) and the files made from it.
//
// Format: blocks that start with a line "[router]", "[special]" or "[traffic]", followed by
// "key = value" lines (value trimmed; "#" at the start of a line begins a comment).
//   [router]  maker, model, address, login, password, needs shell (yes/no), shell, tool
//   [special] maker, model, address, prompt1..prompt10, response1..response10, tool
//   [traffic] name, command, interface, other, reverse (Y or N)
// Records keep the order of the file. Keys left out are empty.

#include <QByteArray>
#include <QString>
#include <optional>

namespace quellar::tools {

struct ModelListFiles {
  QByteArray Routers;         // routers.dat
  QByteArray SpecialRouters;  // specialrouters.dat
  QByteArray RouterTraffic;   // routertraffic.csv
};

// Builds the three files from the source text; nullopt with `error` ("line N: ...") when a
// line cannot be understood or a value does not fit its field.
std::optional<ModelListFiles> BuildModelListFiles(const QString &source, QString &error);

}  // namespace quellar::tools
