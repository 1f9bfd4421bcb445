#pragma once
// The web pictures' second half: PNG encoding and the file's replacement, on worker threads,
// so the main thread only draws. Each picture goes to a hidden file beside its name and is
// renamed over it once complete (ReplaceFileUnsynced), so a web client sees the old picture
// or the new one, never part of one. A picture handed in for a file supersedes one still on its way there: the
// older never lands after the newer.
//
// Two workers (the encoding of one picture is single-threaded; two keep both cores of a small
// machine busy after a sample) that wait without a timeout while there is nothing to do, so
// they cost nothing between samples. A failed write is told on the main thread.

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace quellar {

class PictureWriter {
 public:
  // failed(file) runs on the thread that made the writer when a picture could not be written.
  explicit PictureWriter(std::function<void(const QString &file)> failed);
  ~PictureWriter();
  PictureWriter(const PictureWriter &) = delete;
  PictureWriter &operator=(const PictureWriter &) = delete;

  // Encodes image and puts it in place as file (mode 0644), off this thread.
  void Write(const QString &file, QImage image);
  // Pictures handed in and not yet in place (or given up).
  bool Pending() const { return pending_.load() > 0; }
  // Blocks until every picture handed in is in place or given up.
  void WaitForDone();

 private:
  bool Land(const QString &file, const QByteArray &png, uint64_t sequence);

  std::function<void(const QString &)> failed_;
  QObject context_;  // failures come back to the maker's thread through it
  QThreadPool pool_;
  std::atomic<int> pending_{0};
  std::mutex mutex_;
  std::map<QString, uint64_t> latest_;  // the newest picture handed in per file
  uint64_t sequence_ = 0;
};

}  // namespace quellar
