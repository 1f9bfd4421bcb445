#include "common/textlines.h"

namespace quellar {

namespace {

// Calls line(start, length) for each line and says whether the text ended with a line end.
template <class F>
bool ForEachLine(QStringView text, F line) {
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    line(start, i - start);
    if (c == u'\r') {
      // CR LF and CR CR LF are one line end; a CR followed by anything else ends a line alone.
      qsizetype j = i;
      while (j + 1 < n && text[j + 1] == u'\r') ++j;
      if (j + 1 < n && text[j + 1] == u'\n') i = j + 1;
    }
    start = i + 1;
  }
  if (start < n) {
    line(start, n - start);
    return false;
  }
  return n > 0;
}

}  // namespace

QStringList SplitTextLines(QStringView text) {
  QStringList lines;
  ForEachLine(text, [&](qsizetype at, qsizetype length) { lines << text.mid(at, length).toString(); });
  return lines;
}

QString WithLineFeeds(QStringView text) {
  if (!text.contains(u'\r')) return text.toString();
  QString out;
  out.reserve(text.size());
  bool first = true;
  const bool ended = ForEachLine(text, [&](qsizetype at, qsizetype length) {
    if (!first) out += u'\n';
    first = false;
    out += text.mid(at, length);
  });
  if (ended) out += u'\n';
  return out;
}

}  // namespace quellar
