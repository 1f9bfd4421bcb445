#include "common/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace quellar {

QString SingleInstance::LockPath(const QString &configDir) {
  return configDir + QStringLiteral("quellar.lock");
}

SingleInstance::SingleInstance(const QString &lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)), path_(lockPath) {
  // A copy may run for months: only a dead holder makes the lock stale, never its age.
  lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire() {
  if (held_) return true;
  error_.clear();
  QDir().mkpath(QFileInfo(path_).absolutePath());
  held_ = lock_->tryLock(0);
  if (!held_ && lock_->error() != QLockFile::LockFailedError)
    error_ = QStringLiteral("Unable to create the lock file ") + path_;
  return held_;
}

}  // namespace quellar
