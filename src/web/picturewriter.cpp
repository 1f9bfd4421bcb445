#include "web/picturewriter.h"

#include <QFileDevice>

#include "charts/chartpicture.h"
#include "settings/atomicfile.h"

namespace quellar {

PictureWriter::PictureWriter(std::function<void(const QString &)> failed) : failed_(std::move(failed)) {
  pool_.setMaxThreadCount(2);
  pool_.setExpiryTimeout(-1);  // idle workers sleep until the next picture, with no timer
}

PictureWriter::~PictureWriter() { WaitForDone(); }

void PictureWriter::WaitForDone() { pool_.waitForDone(); }

void PictureWriter::Write(const QString &file, QImage image) {
  uint64_t sequence = 0;
  {
    std::lock_guard lock(mutex_);
    sequence = ++sequence_;
    latest_[file] = sequence;
  }
  ++pending_;
  pool_.start([this, file, image = std::move(image), sequence] {
    const QByteArray png = EncodeChartPng(image);
    if (!Land(file, png, sequence) && failed_)
      QMetaObject::invokeMethod(&context_, [this, file] { failed_(file); }, Qt::QueuedConnection);
    --pending_;
  });
}

// Puts the picture in place, unless a newer picture for the same file has been handed in
// meanwhile. False when it could not be written. The workers encode side by side; the short
// write and rename go one at a time, which also keeps them off each other's hidden file.
bool PictureWriter::Land(const QString &file, const QByteArray &png, uint64_t sequence) {
  if (png.isEmpty()) return false;
  std::lock_guard lock(mutex_);
  if (latest_[file] != sequence) return true;  // superseded, not failed
  return ReplaceFileUnsynced(file, png,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
}

}  // namespace quellar
