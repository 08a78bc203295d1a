// The texts of a model: appended once into large blocks and never moved or freed one by one, so a
// pointer handed out stays valid while the model lives and a model of millions of values costs a
// few allocations. Short texts that repeat (declared types, actions, origins) are interned: equal
// texts then share one copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace modelhost {

class TextArena {
 public:
  // Names a text of the arena: its block and offset. Fits 61 bits, so that a cell can hold it.
  using Handle = std::uint64_t;

  TextArena();
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // Copies text (which may hold zero bytes; readers of the C string see it up to the first one).
  // Each text is stored with its length before it and a zero byte after it.
  Handle Add(std::string_view text);
  // The handle of an equal text added through Intern before, else a new copy.
  Handle Intern(std::string_view text);

  // The text, NUL-terminated; valid while the arena lives.
  const char* CString(Handle handle) const {
    return m_blocks[handle >> kOffsetBits].get() + (handle & kOffsetMask);
  }
  std::string_view View(Handle handle) const {
    const char* p = CString(handle);
    std::uint32_t size;
    std::memcpy(&size, p - sizeof size, sizeof size);
    return {p, size};
  }

  // Bytes held in blocks, for the benchmarks.
  std::size_t Capacity() const { return m_capacity; }

 private:
  static constexpr int kOffsetBits = 32;
  static constexpr Handle kOffsetMask = (Handle{1} << kOffsetBits) - 1;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Reserves size bytes that never move; big texts get a block of their own.
  char* Reserve(std::size_t size, Handle& handle);

  std::vector<std::unique_ptr<char[]>> m_blocks;
  std::size_t m_current = 0;  // the block being filled
  std::size_t m_used = 0;     // bytes used in it
  std::size_t m_capacity = 0;
  std::unordered_map<std::string_view, Handle> m_interned;
};

}  // namespace modelhost
