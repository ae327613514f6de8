#include "codetrace/code_trace_additional_data.h"

#include <type_traits>
#include <utility>

namespace CT {

// No byte of these is the compiler's own padding, which would be sent uninitialised.
static_assert(sizeof(ClassEntry) == 40 && std::has_unique_object_representations_v<ClassEntry>);
static_assert(sizeof(Function) == 48 && std::has_unique_object_representations_v<Function>);

Address AddressIndex::add(uint64_t key, Address address) {
  if (!address) return 0;
  if (++count_ * 2 > slots_.size()) {
    for (const Slot& slot : std::exchange(slots_, std::vector<Slot>(slots_.size() * 4))) {
      if (slot.address) place(slot);
    }
  }
  place({key, address});
  return address;
}

void AddressIndex::place(Slot entry) {
  size_t i = home(entry.key);
  while (slots_[i & (slots_.size() - 1)].address) ++i;
  slots_[i & (slots_.size() - 1)] = entry;
}

Address AdditionalData::string(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const uint64_t hash = std::hash<std::string_view>()(text);
  if (const Address known = strings_.find(hash, [&](Address copy) { return at(copy) == text; })) return known;

  const Address address = reserve(text.size() + 1);
  if (address) text.copy(at(address), text.size());
  return strings_.add(hash, address);
}

Address AdditionalData::reserve(size_t size) {
  const size_t offset = bytes_.size();
  if (size > limit_ - offset) {
    full_ = true;
    return 0;
  }
  bytes_.resize(offset + size);
  return kAdditionalBase + offset;
}

}  // namespace CT
