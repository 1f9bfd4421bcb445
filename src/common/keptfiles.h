#pragma once
// The files Quellar keeps in its configuration folder, and the rules that keep them there:
// the folder holds the settings, the password key and the trusted host keys, so none of its
// files is ever served, uploaded or replaced by a download, whatever folder a setting names.
//
//  - a folder that is the configuration folder (by any spelling or link) or one that holds
//    it is never the webserver folder or the download folder (HoldsConfigFolder);
//  - a file of a kept name is never served, uploaded or downloaded over (IsKeptFileName,
//    IsPrivateFileName), also when it lies in some other folder.
//
// Ground floor: every room that publishes or fetches files asks here.

#include <QFileDevice>
#include <QString>
#include <QStringView>
#include <span>

namespace quellar {

// The names of the files kept in the configuration folder (the settings, the password key,
// the lock, the trusted SSH host keys, the error history and the traffic totals).
std::span<const char *const> KeptFileNames();

// True for a kept name, and for its temporary or set-aside copies ("quellar.ini.bad",
// "quellar.key.Ab12Cd"): never the name of a file that comes from outside.
bool IsKeptFileName(QStringView name);

// True for a kept file that never leaves the machine: every kept name except "traffic.txt",
// which is also the name of the traffic page the web pages publish from their own folder.
bool IsPrivateFileName(QStringView name);

// True when folder exists and is configFolder itself (by any spelling, through any link) or
// a folder that holds it. A folder that does not exist yet can be neither.
bool HoldsConfigFolder(const QString &folder, const QString &configFolder);

// The mode of a folder Quellar makes for its pictures, pages and data: rwxrwxr-x.
inline constexpr QFileDevice::Permissions kNewFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Creates folder with missing parents. The folder itself gets permissions only when this
// call made it: a folder that was already there (the configuration folder, say) keeps the
// mode its owner gave it.
bool MakeFolder(const QString &folder, QFileDevice::Permissions newFolderPermissions = kNewFolderPermissions);

}  // namespace quellar
