// The main window's memory over many polls: what a poll shows is painted, announced and given
// to the tray icon without leaving anything behind.
#include <gtest/gtest.h>

#include <malloc.h>
#include <QCoreApplication>
#include <QEvent>
#include <QSystemTrayIcon>

#include "platform/tray_icon.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

// Under a sanitizer its own allocator holds the memory, and malloc's statistics say nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVO_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef KORVO_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

namespace korvo {
namespace {

size_t AllocatedBytes() {
#ifdef KORVO_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The values a poll brings, changing at every poll in everything the window paints: the
// battery's picture and caption, the radio bars, the connection strip, a detail line, the
// tray icon and its tooltip.
StatusSummary PollValues(int poll) {
  StatusSummary s;
  s.battery_bars = 3 + poll % 6;
  s.battery_percent = poll % 7 == 0 ? -1 : 30 + poll % 60;
  s.connection_type = 1 + poll % 2;
  s.connection_text = poll % 2 == 0 ? "WiMAX" : "公衆無線LAN";
  s.radio_level = 1 + poll % 5;
  s.wan_address = "10.64.12." + std::to_string(poll % 200);
  s.domain_name = "example.jp";
  s.wifi_wan_link = "ok";
  s.firmware_version = "1.0." + std::to_string(poll % 3);
  return s;
}

// Counts paint events of the widget it watches.
class Paints : public QObject {
 public:
  explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

TEST(MainWindowMemory, PollsLeaveNoMemoryBehind) {
  test::EnsureApplication();
  // The program's own icon (the recorder keeps every call), outliving the window.
  QtTrayIcon tray;
  test::WindowHarness harness;
  harness.otherTrayIcon = &tray;
  MainWindow& window = harness.Open();
  ASSERT_TRUE(harness.Settle());
  window.ToggleDetailArea();  // the detail lines are painted too
  window.show();
  test::ProcessPending();
  Controller& controller = window.controller();

  // The steps a poll's publishing takes on the UI thread, then its paint.
  const auto poll = [&](int i) {
    controller.statusForTest().shown = PollValues(i);
    controller.UpdateStatusView();
    controller.UpdateNotice();
    window.paints().PaintNow();
    QCoreApplication::processEvents();
  };
  // The first rounds fill the caches (pictures, glyphs, the painter's buffers).
  for (int i = 0; i < 200; ++i) poll(i);
  Paints battery(window.GetDlgItem(IDC_BATTERY));
  const size_t before = AllocatedBytes();
  for (int i = 200; i < 2200; ++i) poll(i);
  const size_t after = AllocatedBytes();
  // A leak of 32 bytes a poll would already break this bound.
  EXPECT_LT(after > before ? after - before : 0, 64u * 1024u) << before << " -> " << after;
  EXPECT_EQ(battery.count, 2000) << "every poll painted";
  EXPECT_EQ(tray.tray().toolTip(), QString::fromStdString(controller.presentation().tipText));
}

}  // namespace
}  // namespace korvo
