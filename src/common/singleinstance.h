#pragma once
// One running copy per user. The first copy holds a lock file in the configuration folder
// for as long as it runs; a second copy finds it held and closes down. A lock left behind by
// a copy that crashed is taken over, because the lock records the process that holds it.

#include <QString>
#include <memory>

class QLockFile;

namespace quellar {

inline constexpr char kAlreadyRunningCaption[] = "Already running";
inline constexpr char kAlreadyRunningText[] = "Quellar is already running. Closing down...";

class SingleInstance {
 public:
  // The lock file: "<configDir>quellar.lock" (configDir ends with a separator).
  static QString LockPath(const QString &configDir);

  explicit SingleInstance(const QString &lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance &) = delete;
  SingleInstance &operator=(const SingleInstance &) = delete;

  // True when this object holds the lock (it keeps it until destroyed). False when another
  // live copy holds it, or when the lock file cannot be created (Error() tells which).
  bool Acquire();
  bool Held() const { return held_; }
  // Empty when the lock was taken or another copy holds it; otherwise why it failed.
  QString Error() const { return error_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  QString path_;
  QString error_;
  bool held_ = false;
};

}  // namespace quellar
