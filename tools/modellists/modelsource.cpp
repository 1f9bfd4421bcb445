/*
 * Turns the readable model-list source into the three model-list files. BuildModelListFiles splits
 * the text on '\n' and feeds each line, with its 1-based number, to Builder::Line. A "[...]"
 * header first has Close encode the record gathered so far and append it to its file, then opens
 * the new block. "key = value" lines fill fields of that block's record through Field. The first
 * failing line stops the build, and a last Close after the loop writes the final block.
 */
#include "modelsource.h"

#include <QStringList>
#include <map>
#include <vector>

#include "modem/modellists.h"

namespace quellar::tools {

namespace {

enum class Block { None, Router, Special, Traffic };

struct Builder {
  ModelListFiles files;
  QString error;
  Block block = Block::None;
  // Close runs only at the next header or at the end of the text, so its errors are reported at
  // the block's header line, kept here.
  int blockLine = 0;
  RouterRecord router;
  SpecialRouterRecord special;
  TrafficRouterRecord traffic;

  bool Fail(int line, const QString &what) {
    error = QStringLiteral("line %1: %2").arg(line).arg(what);
    return false;
  }

  // Field of the current block named `key`, or nullptr.
  QString *Field(const QString &key) {
    // The table is rebuilt on each call. With Block::None it stays empty, so any key before the
    // first header fails as an unknown key.
    std::vector<std::pair<QString, QString *>> fields;
    switch (block) {
      case Block::Router:
        fields = {{"maker", &router.Maker},       {"model", &router.Model},
                  {"address", &router.IPAddress}, {"login", &router.LoginName},
                  {"password", &router.Password}, {"shell", &router.ShellCommand},
                  {"tool", &router.Tool}};
        break;
      case Block::Special:
        fields = {{"maker", &special.Maker},
                  {"model", &special.Model},
                  {"address", &special.IPAddress},
                  {"tool", &special.Tool}};
        // k = 0 maps "prompt1" to Prompt[0] and "response1" to Response[0], up to kScriptRows of
        // each.
        for (int k = 0; k < kScriptRows; ++k) {
          fields.emplace_back(QStringLiteral("prompt%1").arg(k + 1), &special.Prompt[k]);
          fields.emplace_back(QStringLiteral("response%1").arg(k + 1), &special.Response[k]);
        }
        break;
      case Block::Traffic:
        fields = {{"name", &traffic.Name},
                  {"command", &traffic.Command},
                  {"interface", &traffic.Interface},
                  {"other", &traffic.OtherInterface},
                  {"reverse", &traffic.Reverse}};
        break;
      case Block::None:
        break;
    }
    for (const auto &[name, field] : fields)
      if (name == key) return field;
    return nullptr;
  }

  // Writes the block that has just ended.
  bool Close() {
    switch (block) {
      case Block::Router:
        // An empty optional from the encoder means a value does not fit its field.
        if (auto bytes = EncodeRouterRecord(router)) {
          files.Routers += *bytes;
          break;
        }
        return Fail(blockLine, QStringLiteral("a value is too long for routers.dat"));
      case Block::Special:
        if (auto bytes = EncodeSpecialRouterRecord(special)) {
          files.SpecialRouters += *bytes;
          break;
        }
        return Fail(blockLine, QStringLiteral("a value is too long for specialrouters.dat"));
      case Block::Traffic: {
        // The block is accepted only if the line holds exactly four commas and parsing it back
        // gives the same record.
        const QString line = TrafficRouterLine(traffic);
        // The file has no quoting: what the reader would not give back cannot be stored.
        if (ParseTrafficRouterLine(line) != traffic || line.count(u',') != 4)
          return Fail(blockLine, QStringLiteral("a value is too long or holds a comma"));
        files.RouterTraffic += line.toUtf8() + '\n';
        break;
      }
      case Block::None:
        break;
    }
    // Reset even after a Block::None close, so keys left out of the next block are empty.
    router = {};
    special = {};
    traffic = {};
    return true;
  }

  bool Line(int number, QStringView raw) {
    const QStringView line = raw.trimmed();
    // The comment test uses the untrimmed line, so only a '#' in the very first column starts a
    // comment. Blank and whitespace-only lines are skipped.
    if (line.isEmpty() || raw.startsWith(u'#')) return true;
    // The previous block is written before the header name is checked. Names must match exactly,
    // so "[ router ]" is unknown.
    if (line.startsWith(u'[')) {
      if (!Close()) return false;
      static const std::map<QString, Block> kBlocks = {{"[router]", Block::Router},
                                                       {"[special]", Block::Special},
                                                       {"[traffic]", Block::Traffic}};
      const auto it = kBlocks.find(line.toString());
      if (it == kBlocks.end())
        return Fail(number, QStringLiteral("unknown block ") + line.toString());
      block = it->second;
      blockLine = number;
      return true;
    }
    // The split is at the first '=', so "a = b=c" gives key "a" and value "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return Fail(number, QStringLiteral("expected \"key = value\""));
    const QString key = line.left(eq).trimmed().toString();
    const QString value = line.mid(eq + 1).trimmed().toString();
    // "needs shell" is known only in router blocks. Elsewhere Field does not know it and the line
    // fails.
    if (block == Block::Router && key == u"needs shell") {
      if (value != u"yes" && value != u"no")
        return Fail(number, QStringLiteral("needs shell is yes or no"));
      router.NeedsShell = value == u"yes";
      return true;
    }
    QString *field = Field(key);
    if (!field) return Fail(number, QStringLiteral("unknown key \"%1\"").arg(key));
    *field = value;
    return true;
  }
};

}  // namespace

std::optional<ModelListFiles> BuildModelListFiles(const QString &source, QString &error) {
  Builder b;
  b.files.RouterTraffic = QByteArray(kTrafficRouterHeader) + '\n';
  // A trailing '\r' from CR LF text is removed by the trimming in Line.
  const QStringList lines = source.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    if (!b.Line(i + 1, lines[i])) {
      error = b.error;
      return std::nullopt;
    }
  }
  // Writes the last block, which no following header closes.
  if (!b.Close()) {
    error = b.error;
    return std::nullopt;
  }
  return b.files;
}

}  // namespace quellar::tools
