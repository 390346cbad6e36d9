// Reading the full status page line by line: decoding alone, tokenizing and scraping alone,
// and the whole page read as the router client does it. Reports bytes/s of the EUC-JP page
// and the heap allocations per page read (expected: none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "base/encodings.h"
#include "router/form_parser.h"
#include "router/page_state.h"
#include "router/page_tokenizer.h"
#include "router/status_scraper.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// GCC inlines these into the library's new/delete pairs and then misreads malloc/free as a
// mismatch with the replaced operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace korvo {
namespace {

struct Page {
  std::vector<std::string> raw;      // EUC-JP lines as the HTTP reader hands them over
  std::vector<std::string> decoded;  // the same lines in UTF-8
  size_t bytes = 0;
};

// Split at LF, at most 4094 bytes a line, as the HTTP reader does.
const Page& StatusPage() {
  static const Page page = [] {
    Page p;
    std::ifstream in(std::string(KORVO_TEST_DATA_DIR) + "/status_full.html", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t pos = 0; pos < text.size();) {
      const size_t lf = text.find('\n', pos);
      size_t end = lf == std::string::npos ? text.size() : lf + 1;
      end = std::min(end, pos + 4094);
      p.raw.push_back(text.substr(pos, end - pos));
      pos = end;
    }
    std::array<char, kDecodedLineSize> out;
    for (const std::string& line : p.raw) {
      const int n = DecodeEucJp(line.c_str(), out.data());
      p.decoded.emplace_back(out.data(), n < 0 ? 0 : static_cast<size_t>(n));
      p.bytes += line.size();
    }
    return p;
  }();
  return page;
}

// Allocations are counted inside each page read only, not in the benchmark's own bookkeeping.
void ReportPage(benchmark::State& state, const Page& page, long pageAllocations) {
  const auto pages = static_cast<int64_t>(state.iterations());
  state.SetBytesProcessed(pages * static_cast<int64_t>(page.bytes));
  state.counters["allocs/page"] =
      benchmark::Counter(static_cast<double>(pageAllocations) / static_cast<double>(pages));
}

void BM_DecodeStatusPage(benchmark::State& state) {
  const Page& page = StatusPage();
  std::array<char, kDecodedLineSize> out;
  long pageAllocations = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    for (const std::string& line : page.raw) {
      benchmark::DoNotOptimize(DecodeEucJp(line.c_str(), line.size(), out.data()));
    }
    benchmark::ClobberMemory();
    pageAllocations += allocations.load(std::memory_order_relaxed) - before;
  }
  ReportPage(state, page, pageAllocations);
}
// With --benchmark_repetitions, the slowest and fastest run besides mean and median.
void Spread(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics(
      "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_DecodeStatusPage)->Apply(Spread);

void BM_TokenizeAndScrapeStatusPage(benchmark::State& state) {
  const Page& page = StatusPage();
  FormParser forms;
  StatusScraper scraper(forms);
  PageTokenizer tokenizer;
  RouterStatus status;
  for (std::string* text : {&status.firmware_version, &status.connection_text, &status.wan_address,
                            &status.domain_name, &status.wifi_wan_link}) {
    text->reserve(64);
  }
  scraper.SetTarget(&status);
  long pageAllocations = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    tokenizer.Reset(&scraper);
    for (const std::string& line : page.decoded) {
      benchmark::DoNotOptimize(tokenizer.TokenizeLine(line.c_str(), line.size()));
    }
    benchmark::DoNotOptimize(status.radio_level);
    pageAllocations += allocations.load(std::memory_order_relaxed) - before;
  }
  ReportPage(state, page, pageAllocations);
}
BENCHMARK(BM_TokenizeAndScrapeStatusPage)->Apply(Spread);

void BM_ReadStatusPage(benchmark::State& state) {
  const Page& page = StatusPage();
  PageState pageState;
  RouterStatus status;
  for (std::string* text : {&status.firmware_version, &status.connection_text, &status.wan_address,
                            &status.domain_name, &status.wifi_wan_link}) {
    text->reserve(64);
  }
  long pageAllocations = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    pageState.PreparePermitCheck();
    pageState.SetStatusTarget(&status);
    pageState.BeginPage();
    for (const std::string& line : page.raw) {
      if (pageState.FeedLine(line.c_str(), line.size()) != kLinkOk) {
        state.SkipWithError("the status page did not read");
        return;
      }
    }
    pageState.SetStatusTarget(nullptr);
    benchmark::DoNotOptimize(ValidateStatus(status, pageState.permit()));
    pageAllocations += allocations.load(std::memory_order_relaxed) - before;
  }
  ReportPage(state, page, pageAllocations);
}
BENCHMARK(BM_ReadStatusPage)->Apply(Spread);

}  // namespace
}  // namespace korvo

BENCHMARK_MAIN();
