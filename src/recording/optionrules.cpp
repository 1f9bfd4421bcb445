#include "recording/optionrules.h"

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

bool On(const Settings &s, SettingId id) { return s.Get(id).toBool(); }

}  // namespace

OptionRules::OptionRules(Settings &settings, QObject *parent) : QObject(parent), s_(settings) {
  connect(&s_, &Settings::Changed, this, &OptionRules::Changed);
}

void OptionRules::Tell(const QString &text) {
  if (Message) Message(text);
}

void OptionRules::Changed(SettingId id) {
  if (s_.Loading() || id == SettingId::Count) return;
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
