/*
 * Makes the picture a chart publishes and encodes it as PNG bytes in memory. ChartPicture returns
 * the drawing as it is, or stretched to the snapshot size. EncodeChartPng converts to 32-bit RGB
 * and gives libpng a write callback that appends to a QByteArray. It picks the row filter and zlib
 * strategy from PngRows and writes each row straight from the image's scan lines. Any libpng error
 * jumps back to the setjmp point, which frees the structures and returns an empty array.
 */
#include "charts/chartpicture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace quellar {

QImage ChartPicture(QImage drawn, bool scaleSnap, int snapWidth, int snapHeight) {
  if (drawn.isNull() || !scaleSnap) return drawn;
  if (snapWidth <= 0 || snapHeight <= 0) return {};
  return drawn.scaled(snapWidth, snapHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {
// libpng's write callback: the io pointer is the QByteArray passed to png_set_write_fn, so each
// chunk libpng emits is appended to it.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}
void NoFlush(png_structp) {}
}  // namespace

QByteArray EncodeChartPng(const QImage &source, int level, PngRows rows) {
  if (source.isNull()) return {};
  // 0xffRRGGBB words: B, G, R, X in memory on this little-endian machine; libpng is told to
  // swap to RGB and drop the X, so rows go in without a copy.
  const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  // A later libpng error jumps back here with a nonzero setjmp result and takes the cleanup
  // branch; a null info skips setjmp through short-circuit and is cleaned up the same way.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  out.reserve(qsizetype(image.width()) * image.height() / 8);
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  switch (rows) {
    case PngRows::Adaptive: break;
    case PngRows::Sub: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); break;
    case PngRows::SubRle:
      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
      png_set_compression_strategy(png, Z_RLE);
      break;
    case PngRows::None: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); break;
    case PngRows::Up: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP); break;
  }
  png_write_info(png, info);
  // These are set after the header is written and act on the rows only: each 4-byte input pixel is
  // read as B, G, R, filler, the filler is dropped and the rest reordered to the RGB the header
  // declares.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace quellar
