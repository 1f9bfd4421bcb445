/*
 * Loads the model lists that ship beside the program and turns picks and option changes on the
 * login pages into changes of plain settings structs. The two binary files are split into
 * fixed-size records by ReadRecords and decoded field by field with RecordReader; RecordWriter
 * writes the same layout in the same field order. LoadModelLists builds the records and the
 * matching list items once. The pick reactions then use a list index to find the record and copy
 * its fields into ModemProfile or TrafficCommandOptions. The login-page reactions and
 * ViewLoginPages derive linked options and control states from the current profile alone.
 */
#include "modem/modellists.h"

#include <QDir>
#include <QFile>

#include "common/eventlog.h"

namespace quellar {

namespace {

// Binary records: a text field of `size` bytes is one length byte and size - 1 bytes of text.
class RecordWriter {
 public:
  explicit RecordWriter(int size) { out_.reserve(size); }
  // Writes the length byte, the text and zero padding up to exactly `size` bytes, so "admin" in a
  // 17-byte field is 5, five text bytes and 11 zeros. A text that does not fit writes nothing and
  // clears ok_, which makes Done fail.
  void Text(const QString &s, int size) {
    const QByteArray b = s.toUtf8();
    if (b.size() > size - 1) {
      ok_ = false;
      return;
    }
    out_.append(static_cast<char>(b.size()));
    out_.append(b);
    out_.append(size - 1 - b.size(), '\0');
  }
  void Flag(bool f) { out_.append(f ? '\1' : '\0'); }
  // Yields the bytes only when every field fitted and the total matches the record size. For a
  // router record that is 5 × 17 + 1 + 9 + 11 = 106; for a special record it is 25 + 25 + 17 + 10
  // × 25 + 10 × 25 + 19 = 586.
  std::optional<QByteArray> Done(int size) const {
    return ok_ && out_.size() == size ? std::optional(out_) : std::nullopt;
  }

 private:
  QByteArray out_;
  bool ok_ = true;
};

class RecordReader {
 public:
  explicit RecordReader(QByteArrayView in) : in_(in) {}
  // The whole field must lie inside the input before its length byte is read. The position always
  // moves by the full field size, whatever the text length.
  QString Text(int size) {
    if (pos_ + size > in_.size()) return Fail();
    const int n = static_cast<unsigned char>(in_[pos_]);
    if (n > size - 1) return Fail();
    const QString s = QString::fromUtf8(in_.sliced(pos_ + 1, n));
    pos_ += size;
    return s;
  }
  bool Flag() {
    // The comma expression records the failure and returns false.
    if (pos_ >= in_.size()) return Fail(), false;
    return in_[pos_++] != 0;
  }
  // Holds only when nothing failed, every byte was consumed and the input had exactly the record
  // size.
  bool Ok(int size) const { return ok_ && pos_ == size && in_.size() == size; }

 private:
  // Moving to the end makes every later Text or Flag call fail as well, so one bad field empties
  // the rest.
  QString Fail() {
    ok_ = false;
    pos_ = in_.size();
    return {};
  }
  QByteArrayView in_;
  qsizetype pos_ = 0;
  bool ok_ = true;
};

// RouterBoxChange compares these joined items (for example "Huawei HG622") to set the model flags.
QString ItemOf(const QString &maker, const QString &model) { return maker + u' ' + model; }

// Every record of a binary model file, or nullopt when the file cannot be read whole.
template <typename Record, typename Decode>
std::optional<std::vector<Record>> ReadRecords(const QString &path, int size, Decode decode) {
  // Any bad record rejects the whole file. An empty file passes the size check and gives an empty
  // list, not nullopt.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError || data.size() % size != 0) return std::nullopt;
  std::vector<Record> records;
  records.reserve(data.size() / size);
  for (qsizetype at = 0; at < data.size(); at += size) {
    auto r = decode(QByteArrayView(data).sliced(at, size));
    if (!r) return std::nullopt;
    records.push_back(std::move(*r));
  }
  return records;
}

// Exact, case-sensitive match against the item texts; -1 when no item matches.
int IndexOfItem(const auto &items, const QString &text) {
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (text == QLatin1String(items[i])) return i;
  return -1;
}

// Offered as the only traffic profile when no profile could be loaded.
const TrafficRouterRecord kCustomTrafficProfile{QStringLiteral("Custom"), {}, {}, {}, {}};

}  // namespace

// ---- Record formats ------------------------------------------------------------------------

std::optional<QByteArray> EncodeRouterRecord(const RouterRecord &r) {
  RecordWriter w(kRouterRecordSize);
  for (const QString *s : {&r.Maker, &r.Model, &r.IPAddress, &r.LoginName, &r.Password})
    w.Text(*s, 17);
  w.Flag(r.NeedsShell);
  w.Text(r.ShellCommand, 9);
  w.Text(r.Tool, 11);
  return w.Done(kRouterRecordSize);
}

std::optional<RouterRecord> DecodeRouterRecord(QByteArrayView bytes) {
  RecordReader rd(bytes);
  RouterRecord r;
  // The field order must stay the same as in EncodeRouterRecord, or each field would be read from
  // another field's bytes.
  for (QString *s : {&r.Maker, &r.Model, &r.IPAddress, &r.LoginName, &r.Password}) *s = rd.Text(17);
  r.NeedsShell = rd.Flag();
  r.ShellCommand = rd.Text(9);
  r.Tool = rd.Text(11);
  return rd.Ok(kRouterRecordSize) ? std::optional(r) : std::nullopt;
}

std::optional<QByteArray> EncodeSpecialRouterRecord(const SpecialRouterRecord &r) {
  RecordWriter w(kSpecialRouterRecordSize);
  w.Text(r.Maker, 25);
  w.Text(r.Model, 25);
  w.Text(r.IPAddress, 17);
  for (const QString &s : r.Prompt) w.Text(s, 25);
  for (const QString &s : r.Response) w.Text(s, 25);
  w.Text(r.Tool, 19);
  return w.Done(kSpecialRouterRecordSize);
}

std::optional<SpecialRouterRecord> DecodeSpecialRouterRecord(QByteArrayView bytes) {
  RecordReader rd(bytes);
  SpecialRouterRecord r;
  r.Maker = rd.Text(25);
  r.Model = rd.Text(25);
  r.IPAddress = rd.Text(17);
  for (QString &s : r.Prompt) s = rd.Text(25);
  for (QString &s : r.Response) s = rd.Text(25);
  r.Tool = rd.Text(19);
  return rd.Ok(kSpecialRouterRecordSize) ? std::optional(r) : std::nullopt;
}

std::optional<TrafficRouterRecord> ParseTrafficRouterLine(QStringView line) {
  std::array<QString, 5> fields;
  qsizetype from = 0;
  for (int i = 0; i < 4; ++i) {
    const qsizetype comma = line.indexOf(u',', from);
    if (comma < 0) return std::nullopt;
    // Each field is cut to its capacity, so "A,ifconfig,br0,,YES" yields Reverse "Y".
    fields[i] = line.mid(from, comma - from).left(kTrafficFieldCapacity[i]).toString();
    from = comma + 1;
  }
  // No quoting: whatever follows the fourth comma is the last field.
  fields[4] = line.mid(from).left(kTrafficFieldCapacity[4]).toString();
  return TrafficRouterRecord{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

QString TrafficRouterLine(const TrafficRouterRecord &r) {
  return QStringList{r.Name, r.Command, r.Interface, r.OtherInterface, r.Reverse}.join(u',');
}

// ---- Loading -------------------------------------------------------------------------------

ModelLists LoadModelLists(const QString &folder, EventLog &log) {
  const QDir dir(folder);
  ModelLists lists;

  // The special list always has its heading and separator, so that its positions (special
  // models, separator, normal models) mean the same whichever files are present.
  lists.SRouterBox << QLatin1String(kSelectModelItem);
  // A missing special file still leaves the heading and the separator, so normal models in
  // SRouterBox start right after the separator.
  const QString specialPath = dir.filePath(QLatin1String(kSpecialRoutersFile));
  if (QFile::exists(specialPath)) {
    if (auto records = ReadRecords<SpecialRouterRecord>(specialPath, kSpecialRouterRecordSize,
                                                        DecodeSpecialRouterRecord)) {
      lists.SpecialRouters = std::move(*records);
      for (const auto &r : lists.SpecialRouters) lists.SRouterBox << ItemOf(r.Maker, r.Model);
    } else {
      log.LogMessage(QStringLiteral("Unable to read data from file \"%1\"")
                         .arg(QLatin1String(kSpecialRoutersFile)));
    }
  }
  lists.SRouterBox << QLatin1String(kModelSeparatorItem);

  const QString routersPath = dir.filePath(QLatin1String(kRoutersFile));
  if (QFile::exists(routersPath)) {
    // RouterBox gets its heading only when routers.dat exists; otherwise it stays empty, which
    // ResetLoginButtonClick turns into index -1.
    lists.RouterBox << QLatin1String(kSelectModelItem);
    if (auto records =
            ReadRecords<RouterRecord>(routersPath, kRouterRecordSize, DecodeRouterRecord)) {
      lists.Routers = std::move(*records);
      for (const auto &r : lists.Routers) {
        lists.RouterBox << ItemOf(r.Maker, r.Model);
        // Normal models are added to both lists, after the separator in SRouterBox.
        lists.SRouterBox << lists.RouterBox.back();
      }
    } else {
      log.LogMessage(
          QStringLiteral("Unable to read data from file \"%1\"").arg(QLatin1String(kRoutersFile)));
    }
  }

  const QString trafficPath = dir.filePath(QLatin1String(kRouterTrafficFile));
  if (QFile::exists(trafficPath)) {
    QFile file(trafficPath);
    bool ok = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (ok) {
      const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
      for (qsizetype i = 1; ok && i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) continue;  // a trailing newline, a blank line
        auto profile = ParseTrafficRouterLine(lines[i]);
        if (profile) lists.TrafficRouters.push_back(std::move(*profile));
        ok = profile.has_value();
      }
    }
    if (!ok) {
      // One broken line makes the whole file suspect: offer only the hand-made profile.
      lists.TrafficRouters.clear();
      log.LogMessage(
          QStringLiteral("File \"%1\" may be corrupted").arg(QLatin1String(kRouterTrafficFile)));
    }
  }
  // Also covers a missing or empty file, so RouterTrafficBox always has at least one item.
  if (lists.TrafficRouters.empty()) lists.TrafficRouters.push_back(kCustomTrafficProfile);
  for (const auto &p : lists.TrafficRouters) lists.RouterTrafficBox << p.Name;
  return lists;
}

// ---- Picking a model -----------------------------------------------------------------------

bool RouterBoxChange(const ModelLists &lists, int index, ModemProfile &p, bool &noteShown,
                     EventLog &log) {
  // An index outside the list changes nothing and shows no note.
  if (index < 0 || index >= lists.RouterBox.size()) return false;
  bool showNote = false;
  // Index 0 is the heading and copies nothing, but the flags below are still set from the
  // heading's text.
  if (index > 0 && index <= static_cast<int>(lists.Routers.size())) {
    const RouterRecord &r = lists.Routers[index - 1];
    p.IPedit = r.IPAddress;
    p.Nameedit = r.LoginName;
    p.Passwordedit = r.Password;
    p.PortEdit = QStringLiteral("23");
    p.Secondstage = r.NeedsShell;
    p.Shellcommand = r.ShellCommand;
    // A tool text naming no item selects tool 0 here, whereas SRouterBoxChange selects "Not
    // configured" instead.
    p.Commandbox = std::max(FindToolIndex(r.Tool), 0);
    // The note is shown once for all time, because noteShown is kept by the caller.
    if (r.Model == u"HG635" && !noteShown) {
      noteShown = true;
      showNote = true;
    }
  }
  const QString &item = lists.RouterBox[index];
  // The flags come from the item text, not from the record.
  p.ThomBox = item.startsWith(u"Technicolor");
  p.IsHG622Box = item == u"Huawei HG622" || item == u"Huawei HG635" || item == u"Huawei HG658c";
  log.LogMessage(QStringLiteral("The configured modem/router is ") + item);
  return showNote;
}

void SRouterBoxChange(const ModelLists &lists, int index, ModemProfile &p) {
  const int specials = static_cast<int>(lists.SpecialRouters.size());
  QString tool;
  // Layout, with 3 special models: index 0 is the heading, 1 to 3 are special models and 4 is the
  // separator. Index 5 is normal model 1: 5 − 4 − 1 gives Routers[0].
  if (index >= 1 && index <= specials) {
    const SpecialRouterRecord &r = lists.SpecialRouters[index - 1];
    p.Prompt = r.Prompt;
    p.Response = r.Response;
    p.SIPEdit = r.IPAddress;
    tool = r.Tool;
  } else if (index > specials + 1 &&
             index - (specials + 1) <= static_cast<int>(lists.Routers.size())) {
    // A normal model turned into a login script: name, password and the shell command.
    const RouterRecord &r = lists.Routers[index - (specials + 1) - 1];
    // All rows are cleared first so that rows left from an earlier pick do not stay in the script.
    p.Prompt = {};
    p.Response = {};
    p.Prompt[0] = p.Prompt[1] = QStringLiteral(":");
    p.Response[0] = r.LoginName;
    p.Response[1] = r.Password;
    if (r.NeedsShell) {
      p.Prompt[2] = QStringLiteral(">");
      p.Response[2] = r.ShellCommand;
    }
    p.SIPEdit = r.IPAddress;
    tool = r.Tool;
  } else {
    return;  // the heading, the separator or nothing at all
  }
  p.SPortEdit = QStringLiteral("23");
  const int found = FindToolIndex(tool);
  // A tool text naming no item leaves recording unable to start until a tool is chosen.
  p.SCommandBox = found >= 0 ? found : kToolNotConfigured;
}

void RouterTrafficBoxChange(const ModelLists &lists, int index, TrafficCommandOptions &t) {
  if (index < 0 || index >= static_cast<int>(lists.TrafficRouters.size())) return;
  const TrafficRouterRecord &r = lists.TrafficRouters[index];
  t.RouterTrafficBox = index;
  // A command or interface text that matches no item leaves the current choice as it is.
  if (const int c = IndexOfItem(kTrafficCommands, r.Command); c >= 0) t.CommandGroup = c;
  if (const int i = IndexOfItem(kInterfaces, r.Interface); i >= 0) {
    t.InterfaceGroup = i;
    // An empty field in the file keeps the interface name the user typed.
    if (i == kInterfaceOther && !r.OtherInterface.isEmpty())
      t.OtherInterfaceEdit = r.OtherInterface;
  }
  // Only the exact text "Y" turns reversal on; any other value turns it off.
  t.ReverseBox = r.Reverse == u"Y";
}

// ---- Login page reactions ------------------------------------------------------------------

void CommandboxChange(const ModemProfile &p, LinkedOptions &linked) {
  // The data store cannot read the "adslphxcmd" statistics.
  if (IsPhxFamily(p)) linked.DoSaveData = false;
  // Re-run on every tool change, because choosing adslphxcmd also locks the per-tone store
  // options.
  linked.Store.Enabled = PerToneStoreAllowed(p);
}

void ThomBoxChange(const ModemProfile &p, TrafficCommandOptions &t, LinkedOptions &linked) {
  if (p.ThomBox) {
    t.CommandGroup = kTrafficCatProcNetDev;
    linked.Store.DSsnr = linked.Store.DShlog = linked.Store.DSqln = false;
    linked.ShowMaxUpBox = linked.ShowMaxDownBox = false;
    linked.Swappmsnap = linked.Swapptsnap = false;
    linked.BitswapSaveBox = linked.BitswapSaveEBox = false;
  } else if (t.CommandGroup == kTrafficIpIflist) {
    t.CommandGroup = 0;
  }
  linked.Store.Enabled = PerToneStoreAllowed(p);
}

void SpecialLoginChange(ModemProfile &p) { p.DisableSpecial = !p.SpecialLogin; }

void DisableSpecialChange(ModemProfile &p) {
  if (p.DisableSpecial) p.SpecialLogin = false;
}

void ResetLoginButtonClick(const ModelLists &lists, ModemProfile &p) {
  // -1 when the list has no items at all, because no routers.dat was found.
  p.RouterBox = lists.RouterBox.isEmpty() ? -1 : 0;
  p.IPedit.clear();
  p.Nameedit.clear();
  p.Passwordedit.clear();
  p.Shellcommand.clear();
  p.PortEdit = QStringLiteral("23");
  p.Secondstage = p.ThomBox = p.RevealBox = p.IsHG622Box = p.SpecialLogin = false;
  p.Commandbox = kToolNotConfigured;
}

void CommandGroupSelectionChanged(const ModemProfile &p, TrafficCommandOptions &t) {
  if (p.ThomBox) t.CommandGroup = kTrafficIpIflist;
}

bool IPeditAccepts(QChar key) { return PortEditAccepts(key) || key == u'.'; }

bool PortEditAccepts(QChar key) {
  // Digits, Backspace ('\b') and Delete (0x7f).
  return (key >= u'0' && key <= u'9') || key == u'\b' || key == QChar(0x7f);
}

LoginPageView ViewLoginPages(const ModemProfile &p, const TrafficCommandOptions &t,
                             bool bandPagesExist) {
  LoginPageView v;
  v.SecondstageEnabled = !p.ThomBox;
  v.ShellcommandEnabled = !p.ThomBox && p.Secondstage;
  v.CustomPrefixEnabled = p.Commandbox == kToolCustom;
  v.SCustomPrefixEnabled = p.SCommandBox == kToolCustom;
  v.PasswordMasked = !p.RevealBox;
  v.ResponseMasked = !p.RevealBoxS;
  v.SpecialNoticeVisible = p.SpecialLogin;
  v.DisableSpecialEnabled = p.SpecialLogin;
  v.TweaksPageVisible = !p.ThomBox;
  v.GinpPageVisible = p.ThomBox;
  v.PerToneOptionsEnabled = !p.ThomBox;
  // Needs both a non-Thomson model and band pages to show.
  v.SNRMperbandEnabled = !p.ThomBox && bandPagesExist;
  v.DataSaveEnabled = !IsPhxFamily(p);
  v.PerToneStoreEnabled = PerToneStoreAllowed(p);
  // Disabled for Thomson models and whenever "ip iflist" is the chosen command.
  v.InterfaceGroupEnabled = !p.ThomBox && t.CommandGroup != kTrafficIpIflist;
  v.OtherInterfaceVisible = t.InterfaceGroup == kInterfaceOther;
  return v;
}

}  // namespace quellar
