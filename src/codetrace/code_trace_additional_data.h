// The strings, classes and functions that a trace's records point to (see docs/trace-format.md). Each is
// copied when a record first needs it, so nothing in a trace depends on what the engine frees, and the bytes
// are ready to upload at any moment. One thread at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace CT {

// A reader only ever subtracts a base from an address, so these need not be where the bytes lie in memory.
// 0 stands for nothing.
using Address = uint64_t;
inline constexpr Address kTraceBase = Address{1} << 32;
inline constexpr Address kAdditionalBase = Address{2} << 32;

struct ClassEntry {
  uint8_t type = 0;
  uint8_t padding1[7]{};
  Address name = 0;
  uint32_t flags = 0;
  uint32_t padding2 = 0;
  Address file = 0;
  uint32_t line = 0;
  uint32_t padding3 = 0;
};

struct Function {
  uint8_t type = 0;
  uint8_t padding1[7]{};
  Address name = 0;
  Address scope = 0;
  uint32_t flags = 0;
  uint32_t padding2 = 0;
  // Only a user function has the rest.
  Address file = 0;
  uint32_t line = 0;
  uint32_t padding3 = 0;
};

// Finds what was already copied. Open addressing: a lookup is on the path of every call.
class AddressIndex {
 public:
  // Several entries may have one key; `is_wanted(address)` tells them apart.
  template <typename Predicate>
  Address find(uint64_t key, Predicate is_wanted) const {
    for (size_t i = home(key);; ++i) {
      const Slot& slot = slots_[i & (slots_.size() - 1)];
      if (!slot.address || (slot.key == key && is_wanted(slot.address))) return slot.address;
    }
  }

  Address find(const void* object) const {
    return find(reinterpret_cast<uintptr_t>(object), [](Address) { return true; });
  }

  // Both return `address`, and ignore 0.
  Address add(uint64_t key, Address address);
  Address add(const void* object, Address address) {
    return add(reinterpret_cast<uintptr_t>(object), address);
  }

 private:
  struct Slot {
    uint64_t key = 0;
    Address address = 0;
  };

  static size_t home(uint64_t key) { return key * 0x9e3779b97f4a7c15 >> 32; }
  void place(Slot entry);

  std::vector<Slot> slots_ = std::vector<Slot>(64);
  size_t count_ = 0;
};

class AdditionalData {
 public:
  explicit AdditionalData(size_t limit) : limit_(limit) {}

  std::string_view bytes() const { return bytes_; }

  // Something was refused, with the address 0, because of the limit.
  bool full() const { return full_; }
  size_t limit() const { return limit_; }

  // Up to its first NUL. Equal texts have one address.
  Address string(std::string_view text);

  // The first `size` bytes of what `describe` returns, placed ahead of the items that it adds.
  template <typename Describe>
  Address item(size_t size, Describe describe) {
    const Address address = reserve(size);
    if (!address) return 0;
    const auto described = describe();
    std::memcpy(at(address), &described, size);
    return address;
  }

  // Drops the items of a record that was not written. Nothing may be added afterwards.
  void truncate(size_t size) { bytes_.resize(size); }

 private:
  Address reserve(size_t size);
  char* at(Address address) { return bytes_.data() + (address - kAdditionalBase); }

  std::string bytes_;
  AddressIndex strings_;
  size_t limit_;
  bool full_ = false;
};

}  // namespace CT
