#pragma once
// The 141 text slots of one sample as the data store writes them (slots are numbered 1..141).
// The parsers fill them, the data store writes them; both sides see only this record.

#include <QString>
#include <array>

namespace quellar {

class DataStoreRecord {
 public:
  static constexpr int kSlots = 141;
  DataStoreRecord() { Reset(); }
  // Start of a data-saving sample: every slot "0", slot 81 "-1".
  void Reset() {
    for (QString &slot : slots_) slot = QStringLiteral("0");
    slots_[81] = QStringLiteral("-1");
  }
  QString &operator[](int slot) {
    Q_ASSERT(slot >= 1 && slot <= kSlots);
    return slots_[size_t(slot)];
  }
  const QString &operator[](int slot) const {
    Q_ASSERT(slot >= 1 && slot <= kSlots);
    return slots_[size_t(slot)];
  }

 private:
  std::array<QString, kSlots + 1> slots_;
};

}  // namespace quellar
