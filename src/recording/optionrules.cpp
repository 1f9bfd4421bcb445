#include "recording/optionrules.h"

#include "common/safetext.h"
#include "settings/settings.h"

namespace quellar {

namespace {

// Options of which at most one may be on: checking one unchecks the other.
struct ExclusivePair {
  SettingId a, b;
};
constexpr ExclusivePair kExclusive[] = {
    {SettingId::DailyBox, SettingId::CategoryBox},
    {SettingId::SnapallBox, SettingId::SnapAllConfiguredBox},
    {SettingId::AllActiveWeb, SettingId::AllConfiguredWeb},
    {SettingId::StartminimisedBox, SettingId::StartMaximisedBox},
};

// A graph's autosave box and the option that shows its page: an autosaved graph needs its
// page, so checking the box shows the page and the page cannot be hidden while it is checked.
struct AutosavedGraph {
  SettingId autosave, show;
  const char *name;  // as the refusal names the graph
};
constexpr AutosavedGraph kAutosaved[] = {
    {SettingId::SNRsnap, SettingId::DoMargin, "SNR margin"},
    {SettingId::SNRMpbSnap, SettingId::DoSNRMperband, "SNRM per band"},
    {SettingId::Speedsnap, SettingId::DoSpeed, "Connection speed"},
    {SettingId::Bitsnap, SettingId::DoBitloading, "Bitloading"},
    {SettingId::CRCsnap, SettingId::DoCRC, "CRC"},
    {SettingId::SESsnap, SettingId::DoSES, "SES"},
    {SettingId::FECsnap, SettingId::DoFEC, "FEC"},
    {SettingId::ESSnap, SettingId::DoES, "ES per hour"},
    {SettingId::SNRptsnap, SettingId::DoSNRpertone, "SNR"},
    {SettingId::Swapptsnap, SettingId::DoBitswaps, "Bitswaps per tone"},
    {SettingId::Swappmsnap, SettingId::DoSwapspermin, "Bitswaps per min"},
    {SettingId::QLNsnap, SettingId::DoQLN, "QLN"},
    {SettingId::HLogsnap, SettingId::DoHlog, "HLog"},
};

// A per-tone table the data store keeps needs its graph's data.
struct StoredTable {
  SettingId store, show;
  const char *name;  // the data store option's caption
};
constexpr StoredTable kStored[] = {
    {SettingId::DSbits, SettingId::DoBitloading, "Bitloading"},
    {SettingId::DSsnr, SettingId::DoSNRpertone, "SNR per tone"},
};

// Fields that go into a line of a protocol or into curl's configuration: a control character
// in one would end the line and turn the rest into a command. Refused as typed; a value
// read from the settings file is refused where it is used.
struct LineField {
  SettingId id;
  const char *caption;  // as the refusal names the field
};
constexpr LineField kLineFields[] = {
    {SettingId::Nameedit, "The modem/router login name"},
    {SettingId::Passwordedit, "The modem/router password"},
    {SettingId::DSUploadURL, "The Data Store upload server"},
    {SettingId::DSUploadDir, "The Data Store upload folder"},
    {SettingId::DSFTPPort, "The Data Store upload port"},
    {SettingId::DSUploadUsername, "The Data Store upload user name"},
    {SettingId::DSUploadPassword, "The Data Store upload password"},
    {SettingId::DSCAFileEdit, "The Data Store CA certificates file"},
    {SettingId::WSUploadURL, "The Webserver upload server"},
    {SettingId::WSUploadDir, "The Webserver upload folder"},
    {SettingId::WSFTPPort, "The Webserver upload port"},
    {SettingId::WSUploadUsername, "The Webserver upload user name"},
    {SettingId::WSUploadPassword, "The Webserver upload password"},
    {SettingId::WSCAFileEdit, "The Webserver CA certificates file"},
    {SettingId::SSUploadURL, "The Snapshots upload server"},
    {SettingId::SSUploadDir, "The Snapshots upload folder"},
    {SettingId::SSFTPPort, "The Snapshots upload port"},
    {SettingId::SSUploadUsername, "The Snapshots upload user name"},
    {SettingId::SSUploadPassword, "The Snapshots upload password"},
    {SettingId::SSCAFileEdit, "The Snapshots CA certificates file"},
};

bool On(const Settings &s, SettingId id) { return s.Get(id).toBool(); }

}  // namespace

OptionRules::OptionRules(Settings &settings, QObject *parent) : QObject(parent), s_(settings) {
  for (const LineField &f : kLineFields) accepted_[int(f.id)] = s_.Get(f.id).toString();
  connect(&s_, &Settings::Changed, this, &OptionRules::Changed);
}

bool OptionRules::RefuseControlCharacters(SettingId id) {
  for (const LineField &f : kLineFields) {
    if (id != f.id) continue;
    const QString value = s_.Get(id).toString();
    if (!HasControlCharacter(value)) {
      accepted_[int(id)] = value;
      return false;
    }
    if (s_.Loading()) return false;
    const QString text = ControlCharacterRefusal(QLatin1String(f.caption));
    if (Log) Log(text);
    Tell(text);
    s_.Set(id, accepted_.value(int(id)));
    return true;
  }
  return false;
}

void OptionRules::Tell(const QString &text) {
  if (Message) Message(text);
}

void OptionRules::Changed(SettingId id) {
  if (id == SettingId::Count || RefuseControlCharacters(id) || s_.Loading()) return;
  const bool on = On(s_, id);

  for (const ExclusivePair &p : kExclusive) {
    if (on && id == p.a) s_.Set(p.b, false);
    if (on && id == p.b) s_.Set(p.a, false);
  }

  for (const AutosavedGraph &g : kAutosaved) {
    if (id == g.autosave && on) s_.Set(g.show, true);
  }

  // Hiding a graph: refused while the data store keeps its table or while it is autosaved.
  if (!on) {
    for (const StoredTable &t : kStored) {
      if (id == t.show && On(s_, t.store)) {
        s_.Set(id, true);
        Tell(QStringLiteral("DataStore option \"%1\" is enabled, so cannot disable this option")
                 .arg(QLatin1String(t.name)));
        return;
      }
    }
    for (const AutosavedGraph &g : kAutosaved) {
      if (id == g.show && On(s_, g.autosave)) {
        s_.Set(id, true);
        Tell(QStringLiteral("The %1 graph is set to autosave. The corresponding tab must remain visible while "
                            "this option is in place.")
                 .arg(QLatin1String(g.name)));
        return;
      }
    }
  }

  // SNR per tone is shown over the bit loading, as a graph of its own, or both; it is on
  // exactly while one of the two is.
  if (id == SettingId::DoSNRpertone) {
    if (!on) {
      s_.SetSNRwithbitloading(false);
      s_.SetSNRseparate(false);
    } else if (!s_.SNRwithbitloading() && !s_.SNRseparate()) {
      s_.SetSNRseparate(true);
    }
  } else if (id == SettingId::SNRwithbitloading || id == SettingId::SNRseparate) {
    s_.SetDoSNRpertone(s_.SNRwithbitloading() || s_.SNRseparate());
  }
}

}  // namespace quellar
