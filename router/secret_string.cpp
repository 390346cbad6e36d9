/*
 * Keeps secret text in heap blocks that are wiped before they are freed. A SecretBuffer owns one
 * growing block; Finish hands that same block, uncopied, to a SecretString, whose shared pointer
 * wipes it when the last owner goes. Both ways out end in FreeBlock, so a block must travel with
 * its full capacity.
 */
#include "router/secret_string.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace korvo {
namespace {

std::atomic<secret_testing::ReleaseObserver> releaseObserver{nullptr};

char* AllocateBlock(size_t capacity) {
  return capacity == 0 ? nullptr : new char[capacity]();
}

// Wipes the whole capacity, not just the bytes in use. sodium_memzero is used because a compiler
// may drop a plain memset before delete. The observer runs between wipe and delete, so it can
// still read the block.
void FreeBlock(char* block, size_t capacity) {
  if (block == nullptr) return;
  sodium_memzero(block, capacity);
  if (const secret_testing::ReleaseObserver observer = releaseObserver.load()) {
    observer(block, capacity);
  }
  delete[] block;
}

// Frees a shared block once its last SecretString has gone.
struct BlockRelease {
  size_t capacity;
  void operator()(const char* block) const { FreeBlock(const_cast<char*>(block), capacity); }
};

}  // namespace

namespace secret_testing {
void SetReleaseObserver(ReleaseObserver observer) {
  releaseObserver.store(observer);
}
}  // namespace secret_testing

SecretBuffer::SecretBuffer(size_t capacity) : data_(AllocateBlock(capacity)), capacity_(capacity) {}

SecretBuffer::~SecretBuffer() {
  Release();
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  // A self-move would otherwise free the block it is about to take.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void SecretBuffer::Release() {
  FreeBlock(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void SecretBuffer::reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  // The new block is allocated first: if that throws, the buffer is unchanged. The old one is
  // wiped by FreeBlock after the copy.
  char* block = AllocateBlock(capacity);
  if (size_ > 0) std::memcpy(block, data_, size_);
  FreeBlock(data_, capacity_);
  data_ = block;
  capacity_ = capacity;
}

SecretBuffer& SecretBuffer::append(std::string_view text) {
  if (text.empty()) return *this;
  // Grows at least twofold: with 6 of 8 bytes used, 5 more need 11, so 16 are reserved.
  if (size_ + text.size() > capacity_) reserve(std::max(size_ + text.size(), capacity_ * 2));
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
  return *this;
}

SecretBuffer& SecretBuffer::append(const SecretString& text) {
  return append(text.view());
}

void SecretBuffer::resize(size_t size) {
  if (size > capacity_) reserve(size);
  if (size < size_) {
    // Shrinking wipes the cut tail at once: from 10 to 4, bytes 4 to 9.
    sodium_memzero(data_ + size, size_ - size);
  } else if (size > size_) {
    std::memset(data_ + size_, 0, size - size_);
  }
  size_ = size;
}

SecretString SecretBuffer::Finish() && {
  if (data_ == nullptr) return SecretString();
  const size_t size = std::exchange(size_, 0);
  const size_t capacity = std::exchange(capacity_, 0);
  // The block is the shared pointer's at once: were its own bookkeeping not to be had, it
  // frees (and wipes) the block itself before it throws.
  std::shared_ptr<const char> block(std::exchange(data_, nullptr), BlockRelease{capacity});
  return SecretString(std::move(block), size);
}

SecretString::SecretString(std::string_view text) {
  if (text.empty()) return;
  // Sized exactly, so append never has to reallocate.
  SecretBuffer buffer(text.size());
  buffer.append(text);
  *this = std::move(buffer).Finish();
}

}  // namespace korvo
