#include "base/secret_string.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace korvo {
namespace {

std::atomic<secret_testing::ReleaseObserver> releaseObserver{nullptr};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The vector registers a copy or a comparison of a secret went through keep its bytes until
// something else is loaded into them, and they are saved to memory by more than the kernel:
// the dynamic linker's lazy binding stores every one of them on the stack (xsave). Zeroing
// them after the secret was handled leaves nothing there to be saved.
__attribute__((target("avx512f"))) void ZeroUpperVectorRegisters() {
  asm volatile(
      "vpxord %%zmm16, %%zmm16, %%zmm16\n\t"
      "vpxord %%zmm17, %%zmm17, %%zmm17\n\t"
      "vpxord %%zmm18, %%zmm18, %%zmm18\n\t"
      "vpxord %%zmm19, %%zmm19, %%zmm19\n\t"
      "vpxord %%zmm20, %%zmm20, %%zmm20\n\t"
      "vpxord %%zmm21, %%zmm21, %%zmm21\n\t"
      "vpxord %%zmm22, %%zmm22, %%zmm22\n\t"
      "vpxord %%zmm23, %%zmm23, %%zmm23\n\t"
      "vpxord %%zmm24, %%zmm24, %%zmm24\n\t"
      "vpxord %%zmm25, %%zmm25, %%zmm25\n\t"
      "vpxord %%zmm26, %%zmm26, %%zmm26\n\t"
      "vpxord %%zmm27, %%zmm27, %%zmm27\n\t"
      "vpxord %%zmm28, %%zmm28, %%zmm28\n\t"
      "vpxord %%zmm29, %%zmm29, %%zmm29\n\t"
      "vpxord %%zmm30, %%zmm30, %%zmm30\n\t"
      "vpxord %%zmm31, %%zmm31, %%zmm31\n\t"
      :
      :
      : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25",
        "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

__attribute__((target("avx"))) void ZeroAvxRegisters() {
  asm volatile("vzeroall"
               :
               :
               : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                 "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

void ZeroSseRegisters() {
  asm volatile(
      "pxor %%xmm0, %%xmm0\n\t"
      "pxor %%xmm1, %%xmm1\n\t"
      "pxor %%xmm2, %%xmm2\n\t"
      "pxor %%xmm3, %%xmm3\n\t"
      "pxor %%xmm4, %%xmm4\n\t"
      "pxor %%xmm5, %%xmm5\n\t"
      "pxor %%xmm6, %%xmm6\n\t"
      "pxor %%xmm7, %%xmm7\n\t"
      "pxor %%xmm8, %%xmm8\n\t"
      "pxor %%xmm9, %%xmm9\n\t"
      "pxor %%xmm10, %%xmm10\n\t"
      "pxor %%xmm11, %%xmm11\n\t"
      "pxor %%xmm12, %%xmm12\n\t"
      "pxor %%xmm13, %%xmm13\n\t"
      "pxor %%xmm14, %%xmm14\n\t"
      "pxor %%xmm15, %%xmm15\n\t"
      :
      :
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

// Read once at start-up: a guarded first use would call into the C++ library, whose lazy
// binding would save the very registers about to be zeroed.
struct VectorFeatures {
  bool avx512 = false;
  bool avx = false;
  VectorFeatures() {
    __builtin_cpu_init();
    avx512 = __builtin_cpu_supports("avx512f");
    avx = __builtin_cpu_supports("avx");
  }
};
const VectorFeatures vectorFeatures;

void ZeroVectorRegisters() {
  if (vectorFeatures.avx512) ZeroUpperVectorRegisters();
  if (vectorFeatures.avx) {
    ZeroAvxRegisters();
  } else {
    ZeroSseRegisters();
  }
}
#else
void ZeroVectorRegisters() {}
#endif

char* AllocateBlock(size_t capacity) {
  return capacity == 0 ? nullptr : new char[capacity]();
}

void FreeBlock(char* block, size_t capacity) {
  if (block == nullptr) return;
  // First: the wiping is a call into libsodium, which may be bound only now.
  ZeroVectorRegisters();
  sodium_memzero(block, capacity);
  ZeroVectorRegisters();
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

void ClearSecretRegisters() {
  ZeroVectorRegisters();
}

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
  char* block = AllocateBlock(capacity);
  if (size_ > 0) std::memcpy(block, data_, size_);
  FreeBlock(data_, capacity_);
  data_ = block;
  capacity_ = capacity;
}

SecretBuffer& SecretBuffer::append(std::string_view text) {
  if (text.empty()) return *this;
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
  ZeroVectorRegisters();  // what the building copied through them
  std::shared_ptr<const char> block(std::exchange(data_, nullptr), BlockRelease{capacity});
  return SecretString(std::move(block), size);
}

SecretString::SecretString(std::string_view text) {
  if (text.empty()) return;
  SecretBuffer buffer(text.size());
  buffer.append(text);
  *this = std::move(buffer).Finish();
}

}  // namespace korvo
