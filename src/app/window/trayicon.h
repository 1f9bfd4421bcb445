#pragma once
// The images of the tray icon: a round light in the colour the recording state names
// ("BLUE", "BROWN", "TRANSPARENT", "RED", "GREEN"). The window also takes it as its icon.

#include <QIcon>
#include <QString>

namespace quellar::app {

// An unknown name gives the "BLUE" image.
QIcon TrayImage(const QString &name);

}  // namespace quellar::app
