// Writing a whole buffer: through writes a signal cuts short, and failing as the descriptor
// fails.
#include "base/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace korvo {
namespace {

std::atomic<int> interruptsHandled{0};
void Interrupt(int) {
  ++interruptsHandled;
}

// Whether the pipe has no room left.
bool PipeFull(int writeEnd) {
  pollfd p{writeEnd, POLLOUT, 0};
  return poll(&p, 1, 0) == 0;
}

// Whether the thread `tid` of this process waits inside write().
bool WaitsInWrite(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return static_cast<bool>(in >> number) && number == SYS_write;
}

// A signal that reaches the writer while it waits on a full pipe ends that write early: with
// EINTR when the call had written nothing yet, else with the bytes written so far. The whole
// buffer still arrives, in order.
TEST(WriteAllTest, WholeBufferThroughInterruptedWrites) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  // Full before the writer starts, so that its first call writes nothing.
  const std::string filler(static_cast<size_t>(capacity), 'f');
  ASSERT_EQ(write(fds[1], filler.data(), filler.size()), capacity);
  ASSERT_TRUE(PipeFull(fds[1]));
  ASSERT_EQ(fcntl(fds[1], F_SETFL, 0), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, 0), 0);
  std::string data(static_cast<size_t>(capacity) * 4 + 123, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);

  struct sigaction interrupt {};
  interrupt.sa_handler = Interrupt;  // without SA_RESTART: the write returns
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &before), 0);

  std::atomic<pid_t> writerTid{0};
  std::atomic<bool> finished{false};
  bool written = false;
  int error = 0;
  std::thread writer([&] {
    writerTid = gettid();
    written = WriteAll(fds[1], data);
    error = errno;
    close(fds[1]);  // the reader's end of file, however the write ended
    finished = true;
  });
  const auto interruptBlockedWrite = [&] {
    while (!finished && (writerTid == 0 || !PipeFull(fds[1]) || !WaitsInWrite(writerTid))) {
      std::this_thread::yield();
    }
    if (finished) return;
    // Handled before the pipe changes, so the write it ends is the one that was waiting.
    const int handled = interruptsHandled;
    pthread_kill(writer.native_handle(), SIGUSR1);
    while (interruptsHandled == handled) std::this_thread::yield();
  };
  char buffer[4096];
  const auto readSome = [&](std::string* into, size_t most) {
    const ssize_t n = read(fds[0], buffer, std::min(most, sizeof buffer));
    if (n > 0) into->append(buffer, static_cast<size_t>(n));
    return n;
  };

  interruptBlockedWrite();  // nothing written in this call: EINTR
  std::string got;
  std::string filled;
  while (filled.size() < filler.size()) {
    ASSERT_GT(readSome(&filled, filler.size() - filled.size()), 0);
  }
  interruptBlockedWrite();  // a call that has written a part: it returns short
  while (readSome(&got, sizeof buffer) > 0) {
  }
  writer.join();
  sigaction(SIGUSR1, &before, nullptr);
  close(fds[0]);

  EXPECT_EQ(filled, filler);
  EXPECT_TRUE(written) << std::strerror(error);
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data) << "the bytes arrived changed or out of order";
}

TEST(WriteAllTest, FailsAsTheDescriptorFails) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
  int noReader[2];
  ASSERT_EQ(pipe2(noReader, O_CLOEXEC), 0);
  close(noReader[0]);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const struct {
    const char* name;
    int fd;
    int error;
  } cases[] = {
      {"no reader", noReader[1], EPIPE},
      {"a full device", full, ENOSPC},
      {"open for reading only", readOnly, EBADF},
      {"closed", -1, EBADF},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_FALSE(WriteAll(c.fd, "some bytes")) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  close(noReader[1]);
  close(full);
  close(readOnly);
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace korvo
