// Text that must not outlive its use in memory: the router's passwords and everything built
// from them (the Authorization header, the forms that carry a password, whole requests).
//
// Its bytes live in heap blocks of their own that are overwritten with zeros (sodium_memzero)
// before they are freed, whether the text goes out of scope, is assigned another or grows
// past its block. A SecretString never changes once made, so its copies share one block: a
// settings record copied for a worker thread adds no copy of the password, and the block is
// wiped when the last copy goes. Neither type turns into a std::string by itself; view()
// hands out a view, and a caller that copies it takes care of that copy.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace korvo {

class SecretString;

// What a secret text is made from or compared with: literals, std::string, views.
template <typename T>
concept PlainText = std::convertible_to<const T&, std::string_view>;

// A text being built: owns one block, never shared; appending past the block's end moves the
// text to a larger block and wipes the old one.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(size_t capacity);
  ~SecretBuffer();
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  SecretBuffer& append(std::string_view text);
  SecretBuffer& append(const SecretString& text);
  template <PlainText T>
  SecretBuffer& append(const T& text) {
    return append(std::string_view(text));
  }
  // Shorter: the cut bytes are wiped. Longer: zero bytes are added.
  void resize(size_t size);
  // Room for `capacity` bytes without another move.
  void reserve(size_t capacity);

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_ == nullptr ? "" : data_, size_}; }

  // The text built, in the same block (no copy is made); the buffer is empty afterwards.
  SecretString Finish() &&;

 private:
  void Release();

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class SecretString {
 public:
  SecretString() = default;
  // Copies `text` into a block of its own; the caller's bytes are the caller's to wipe.
  explicit SecretString(std::string_view text);
  // The same, implicitly: a literal or a std::string where a secret is wanted.
  template <PlainText T>
  SecretString(const T& text) : SecretString(std::string_view(text)) {}  // NOLINT

  // Lets go of the text: wiped here when this was its last copy.
  void clear() { *this = SecretString(); }

  std::string_view view() const { return {data(), size_}; }
  const char* data() const { return block_ ? block_.get() : ""; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const SecretString& a, const SecretString& b) {
    return a.view() == b.view();
  }
  template <PlainText T>
  friend bool operator==(const SecretString& a, const T& b) {
    return a.view() == std::string_view(b);
  }

 private:
  friend class SecretBuffer;
  SecretString(std::shared_ptr<const char> block, size_t size)
      : block_(std::move(block)), size_(size) {}

  std::shared_ptr<const char> block_;
  size_t size_ = 0;
};

// Zeroes the processor's vector registers, which a copy, comparison or cipher of a secret
// leaves its bytes in (the dynamic linker saves them all to the stack when it binds a symbol).
// Done by Finish() and when a block is freed; for other code that handled a secret's bytes.
void ClearSecretRegisters();

namespace secret_testing {
// Called with every block just before it is freed, after it was wiped: `bytes` and `size`
// cover the whole block. For tests that check the wiping; nullptr (the default) for none.
using ReleaseObserver = void (*)(const char* bytes, size_t size);
void SetReleaseObserver(ReleaseObserver observer);
}  // namespace secret_testing

}  // namespace korvo
