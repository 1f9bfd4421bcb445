#include "web/picturewriter.h"

#include <QFileDevice>
#include <QSaveFile>

#include "charts/chartpicture.h"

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

// Writes the picture beside file and renames it into place, unless a newer picture for the
// same file has been handed in meanwhile. False when it could not be written.
bool PictureWriter::Land(const QString &file, const QByteArray &png, uint64_t sequence) {
  if (png.isEmpty()) return false;
  QSaveFile out(file);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) return false;
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
  std::lock_guard lock(mutex_);
  if (latest_[file] != sequence) {
    out.cancelWriting();
    return true;  // superseded, not failed
  }
  return out.commit();
}

}  // namespace quellar
