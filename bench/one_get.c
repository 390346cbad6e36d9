/* The floor for one status read: a static C program that does one plain HTTP/1.0 GET with
 * Basic auth and writes the response body to standard output, nothing more. korvo-wimax
 * status is measured against it.
 *
 *   one_get ADDRESS:PORT PATH USER:PASSWORD
 *
 * ADDRESS is a dotted IPv4 literal (no name lookup: the benchmark talks to 127.0.0.1).
 * Exit 0 on a 200 answer, 1 on any other answer or a failure. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void Base64(const char* in, size_t length, char* out) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 2 < length; i += 3) {
    unsigned v =
        (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    *out++ = kDigits[v >> 18];
    *out++ = kDigits[v >> 12 & 63];
    *out++ = kDigits[v >> 6 & 63];
    *out++ = kDigits[v & 63];
  }
  if (i < length) {
    unsigned v = (unsigned char)in[i] << 16;
    if (i + 1 < length) v |= (unsigned char)in[i + 1] << 8;
    *out++ = kDigits[v >> 18];
    *out++ = kDigits[v >> 12 & 63];
    *out++ = i + 1 < length ? kDigits[v >> 6 & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
}

static int WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n <= 0) return -1;
    data += n;
    length -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: one_get ADDRESS:PORT PATH USER:PASSWORD\n");
    return 1;
  }
  char host[64];
  const char* colon = strrchr(argv[1], ':');
  if (!colon || (size_t)(colon - argv[1]) >= sizeof host) {
    fprintf(stderr, "one_get: %s is not ADDRESS:PORT\n", argv[1]);
    return 1;
  }
  memcpy(host, argv[1], (size_t)(colon - argv[1]));
  host[colon - argv[1]] = '\0';
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(colon + 1));
  if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
    fprintf(stderr, "one_get: %s is not an IPv4 address\n", host);
    return 1;
  }

  size_t credentialsLength = strlen(argv[3]);
  if (credentialsLength > 256) return 1;
  char credentials[348];
  Base64(argv[3], credentialsLength, credentials);
  char request[1024];
  int requestLength = snprintf(
      request, sizeof request,
      "GET %s HTTP/1.0\r\nHost: %s\r\nAuthorization: Basic %s\r\nConnection: close\r\n\r\n",
      argv[2], argv[1], credentials);
  if (requestLength <= 0 || (size_t)requestLength >= sizeof request) return 1;

  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
    perror("one_get: connect");
    return 1;
  }
  if (WriteAll(fd, request, (size_t)requestLength) != 0) return 1;

  /* The whole answer, then its body. */
  static char answer[1 << 20];
  size_t have = 0;
  for (;;) {
    if (have == sizeof answer) return 1;
    ssize_t n = read(fd, answer + have, sizeof answer - have);
    if (n < 0) return 1;
    if (n == 0) break;
    have += (size_t)n;
  }
  close(fd);
  const char* end = memmem(answer, have, "\r\n\r\n", 4);
  if (!end || have < 12 || memcmp(answer + 8, " 200", 4) != 0) {
    fprintf(stderr, "one_get: no 200 answer\n");
    return 1;
  }
  const char* body = end + 4;
  return WriteAll(STDOUT_FILENO, body, have - (size_t)(body - answer)) == 0 ? 0 : 1;
}
