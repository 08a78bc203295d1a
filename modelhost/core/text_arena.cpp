/*
 * Appends each text as a 4-byte length, its bytes and a zero byte into 1 MiB blocks; a handle
 * holds the block index above 32 bits and the offset below.
 */
#include "modelhost/core/text_arena.h"

#include <stdexcept>

namespace modelhost {

TextArena::TextArena() = default;

char* TextArena::Reserve(std::size_t size, Handle& handle) {
  // A text over a quarter block gets a block of its own at offset zero; the current block keeps
  // its room.
  if (size > kBlockSize / 4) {
    // A big text gets a block of its own; the block being filled stays the current one.
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    m_capacity += size;
    handle = static_cast<Handle>(m_blocks.size() - 1) << kOffsetBits;
    return m_blocks.back().get();
  }
  if (m_blocks.empty() || m_used + size > kBlockSize) {
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    m_capacity += kBlockSize;
    m_current = m_blocks.size() - 1;
    m_used = 0;
  }
  handle = (static_cast<Handle>(m_current) << kOffsetBits) | m_used;
  char* p = m_blocks[m_current].get() + m_used;
  m_used += size;
  return p;
}

TextArena::Handle TextArena::Add(std::string_view text) {
  if (text.size() > UINT32_MAX - sizeof(std::uint32_t) - 1)
    throw std::length_error("a text of 4 GiB or more cannot be kept");
  const auto size = static_cast<std::uint32_t>(text.size());
  Handle handle = 0;
  char* p = Reserve(sizeof size + text.size() + 1, handle);
  std::memcpy(p, &size, sizeof size);
  if (!text.empty()) std::memcpy(p + sizeof size, text.data(), text.size());
  p[sizeof size + text.size()] = '\0';
  // The handle points past the length, where View reads it back.
  return handle + sizeof size;
}

TextArena::Handle TextArena::Intern(std::string_view text) {
  if (auto it = m_interned.find(text); it != m_interned.end()) return it->second;
  const Handle handle = Add(text);
  // The key views the arena's copy, so it outlives the caller's text.
  m_interned.emplace(View(handle), handle);
  return handle;
}

}  // namespace modelhost
