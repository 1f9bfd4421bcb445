/*
 * Builds the single configure command of the "Advanced Tweaks" page from range-checked choices,
 * and checks a free custom command before it may be sent as one line. BuildTweakCommand checks the
 * choices and the profile's tool prefix before any text is assembled. It takes the --snr number
 * from SnrTargetValue. OffsetLabelText only formats the slider's label.
 */
#include "modem/tweakcommand.h"

#include "modem/commandset.h"

namespace quellar {

namespace {

bool HasControlCharacter(const QString &text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

bool HasLineBreak(const QString &text) {
  for (const QChar c : text)
    if (c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85)) return true;
  return false;
}

}  // namespace

int SnrTargetValue(int position) {
  // Worked: position 7 gives 35/3 = 11, so 111; position -61 gives -305/3 = -101, so -1, which is
  // sent as 65535.
  int value = (position * 5) / 3 + 100;  // C++ division truncates towards zero
  // Position -60 gives -300/3 + 100 = 0, which is sent as 1.
  if (value == 0) value = 1;
  if (value < 0) value += 65536;
  return value;
}

QString OffsetLabelText(int position) {
  if (position == 0) return QStringLiteral("0 dB");
  // Positions are tenths of a dB: -5 becomes "-0.5 dB" and 60 becomes "+6.0 dB".
  QString text = QString::number(position / 10.0, 'f', 1);
  if (position > 0) text.prepend(u'+');
  return text + QStringLiteral(" dB");
}

TweakCommand BuildTweakCommand(const ModemProfile &profile, const TweakChoices &choices) {
  TweakCommand out;
  // The checks run in this order and only the first failure is reported; a refused result keeps an
  // empty Command and AnyOption false.
  if (choices.SNRMbar < kSnrmBarMin || choices.SNRMbar > kSnrmBarMax) {
    out.Refusal = QStringLiteral("The target SNRM offset must lie between -15.0 and +15.0 dB");
    return out;
  }
  for (const int toggle : choices.Toggle) {
    if (toggle != 0 && toggle != 1) {
      out.Refusal = QStringLiteral("Each tweak option must be On or Off");
      return out;
    }
  }
  if (const QString problem = ToolPrefixProblem(profile); !problem.isEmpty()) {
    out.Refusal = problem;
    return out;
  }
  // Because of the trim, surrounding whitespace such as a trailing newline is dropped rather than
  // refused.
  const QString prefix = ActiveToolPrefix(profile).trimmed();
  // The custom prefix is typed by the user: it names the tool and never ends the line.
  if (HasControlCharacter(prefix)) {
    out.Refusal = QStringLiteral("The command prefix must not contain line breaks or control characters");
    return out;
  }
  QString command = prefix + QStringLiteral(" configure");
  const bool annexM = profile.SpecialLogin ? profile.SAnnexM : profile.Annexm;
  if (annexM) command += QStringLiteral(" --mod m");
  if (choices.DoSNRM) {
    command += QStringLiteral(" --snr ") + QString::number(SnrTargetValue(choices.SNRMbar));
    out.AnyOption = true;
  }
  for (int k = 0; k < kTweakOptionCount; ++k) {
    if (!choices.Include[size_t(k)]) continue;
    // Toggle 0 sends " on" and 1 sends " off"; with Annex M, position 7 and bitswap included as
    // On, the command is "<prefix> configure --mod m --snr 111 --bitswap on".
    command += QStringLiteral(" --") + QLatin1String(kTweakOptionWords[size_t(k)]) +
               (choices.Toggle[size_t(k)] == 0 ? QStringLiteral(" on") : QStringLiteral(" off"));
    out.AnyOption = true;
  }
  out.Command = command;
  return out;
}

QString CustomCliCommandProblem(const QString &command) {
  if (command.trimmed().isEmpty()) return QStringLiteral("No custom CLI command has been entered");
  // The command is not trimmed for this test, so a trailing newline is refused, as are U+0085,
  // U+2028 and U+2029.
  if (HasLineBreak(command))
    return QStringLiteral("The custom CLI command must be a single line: line breaks are not allowed");
  // A tab inside the command is refused here.
  if (HasControlCharacter(command)) return QStringLiteral("The custom CLI command must not contain control characters");
  return {};
}

}  // namespace quellar
