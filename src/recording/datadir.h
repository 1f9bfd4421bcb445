#pragma once
// Where the files that ship with the program (the model lists) are found. The program may run
// from its build folder, from ./run.sh or from an installed tree; the first folder that holds
// the model list is used:
//   1. the program's own folder,
//   2. <program folder>/../share/quellar (an installed tree),
//   3. the source tree's data folder this build was made from.

#include <QString>
#include <QStringList>

namespace quellar {

// The candidate folders in the order they are tried, each with a trailing separator.
// `builtIn` is the source data folder of this build (empty: none).
QStringList DataDirCandidates(const QString &programDir, const QString &builtIn);
// The first candidate holding routers.dat; empty when none does.
QString FindDataDir(const QString &programDir, const QString &builtIn);
// The source data folder compiled into this build.
QString BuiltInDataDir();

// The user's guide (README.md) that ships with the program: beside it, in an installed tree's
// ../share/doc/quellar or ../share/quellar, or in the source tree this build was made from
// (the parent of `builtIn`). Empty when none is there.
QStringList ReadmeCandidates(const QString &programDir, const QString &builtIn);
QString FindReadme(const QString &programDir, const QString &builtIn);

}  // namespace quellar
