#pragma once
// The name a line goes by when one person watches several: the [webserver] "Line name"
// setting. It is the "line" label of every metric, so that one Prometheus tells the lines
// apart; when the user has set it, it also leads the window caption, the web pages' titles
// and the alert mails' subject.

#include <QString>

namespace quellar {

// The "line" label: the setting when it is not blank; otherwise the configuration folder's
// name (one folder per line, as the per-line service unit runs it), except for the default
// folder "~/.quellar/", where the modem's address names the line (the folder's name when
// there is no address either).
QString EffectiveLineName(const QString &setting, const QString &configDir, const QString &modemAddress);

// text led by the line's name ("name - text"), or text as it is when no name is set. The name
// is put on one line (a caption, title or subject has no room for a line break).
QString WithLineName(const QString &lineName, const QString &text);

}  // namespace quellar
