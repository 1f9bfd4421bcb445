#pragma once
// Text that arrives with whatever line ends its source used: a modem's CR LF (or CR CR LF
// from some terminals), a file's LF, an old tool's lone CR. Everything Quellar shows or
// writes of such text uses one line end, LF, so a saved page never mixes them.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quellar {

// The lines of text without their ends. CR LF, CR CR LF, LF and a lone CR each end a line;
// a text that ends with a line end has no empty last line.
QStringList SplitTextLines(QStringView text);

// The same text with LF at every line end (a last line keeps or lacks its end as it was).
QString WithLineFeeds(QStringView text);

}  // namespace quellar
