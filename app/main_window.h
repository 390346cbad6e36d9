// The program's main window: a picture panel with the antenna and battery indicators, the
// connection strip and three picture buttons; a detail area with four lines and three
// buttons that can be shown or hidden; and a notice bar at the bottom. Below the menu bar
// the window is exactly 320x200 collapsed and 320x295 expanded.
//
// It is the controller's view: worker steps arrive through PostToUi on the UI thread, timers
// are dispatched to the controller, and the controller's presentation is what gets painted.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/history_window.h"
#include "app/window_services.h"
#include "controller/controller.h"
#include "controller/failure_messages.h"
#include "controller/history.h"
#include "controller/view.h"
#include "controls/accessibility.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/connection_strip.h"
#include "controls/notice_bar.h"
#include "controls/painted_values.h"
#include "platform/bitmap_button.h"
#include "platform/calendar_timer.h"
#include "platform/dialog_base.h"

class QMenu;
class QMenuBar;

namespace korvo {

class MainWindow;

// The area below the menu bar: it paints the panel and, while shown, the detail area, and
// holds every control at its place.
class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(MainWindow& window, QWidget* parent);

  // Whether the screen shows the detail lines as the window would paint them now (closed:
  // nothing to show).
  bool ShowsDetailLines() const;
  // Has the detail lines that the screen does not show yet painted with the window's next
  // paint, each line's band alone.
  void UpdateChangedDetailLines();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MainWindow& window_;
  std::array<PaintedValues<std::string>, 4> paintedLines_;
};

class MainWindow : public DialogBase, public View, public StatusObserver {
  Q_OBJECT

 public:
  // Places of the controls in the client area.
  static constexpr QPoint kAntennaPos{42, 40};
  static constexpr QPoint kBatteryPos{173, 65};
  static constexpr QPoint kConnectionStripPos{60, 150};
  static constexpr QPoint kReloadPos{5, 143};
  static constexpr QPoint kSwitchPos{130, 143};
  static constexpr QPoint kDetailPos{275, 143};
  static constexpr QPoint kStandbyPos{20, 250};
  static constexpr QPoint kRebootPos{120, 250};
  static constexpr QPoint kCheckPos{220, 250};
  // The push buttons' size in dialog units.
  static constexpr QSize kPushButtonUnits{43, 13};
  // Room a push button's text keeps to either side of the button (frame included).
  static constexpr int kPushButtonPadding = 6;
  // How long after a minimise request the window is looked at to see whether it went.
  static constexpr int kMinimizeCheckMs = 400;
  // The longest one keyring call may take while the settings are saved at the end.
  static constexpr int kEndKeyringTimeoutMs = 300;
  // Tops of the four detail lines, at x 10 in the detail area.
  static constexpr std::array<int, 4> kDetailLineTops{10, 25, 40, 55};
  static constexpr int kDetailLineX = 10;
  // How long a change of what the indicators, the notice or the detail lines show waits before
  // it is painted; a change undone meanwhile (the notice of a poll that was answered at once)
  // is never painted. The end of a worker run paints at once.
  static constexpr int kPaintSettleMs = 250;

  explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Loads the settings, places the window, adds the tray icon, loads the pictures
  // and starts the controller (its timers and the first status poll). Once.
  void OnInitDialog();
  // OnInitDialog, then shows the window and runs until the dialog ends; its result.
  int DoModal();

  // The menu commands and the tray icon's commands.
  void OnCommand(int commandId);
  void ToggleDetailArea();
  // Shows the window normally, raised and active (a minimise still being checked is dropped).
  void BringWindowBack();
  // Position and settings into the settings file, the tray icon removed.
  void SaveSettingsAndRemoveIcon();
  // The desktop session is ending: position and settings are saved.
  void OnSessionEnding();
  // A signal ends the program (the session ending, `kill`): the end of the exit command, but a
  // save that fails is told by a desktop notification, as nobody may be there to answer a box.
  void OnEndSignal();
  // The options flow: the dialog, in set-up mode the router's new password, the save, a poll.
  bool RunOptionsDialog() override;
  // True when the first submenu's item has its check mark.
  bool IsMenuChecked(int commandId) const;

  // View
  void ShowControl(int id, bool show) override;
  void EnableControl(int id, bool enable) override;
  void FocusControl(int id) override;
  MsgAnswer ShowMessage(StringId stringId, MsgButtons buttons, MsgIcon icon) override;
  // Both note what changed and leave the painting to PaintChanges, after kPaintSettleMs.
  void InvalidateDetail() override;
  void RedrawControls() override;
  // Paints, in one pass, the controls and detail lines whose values differ from what the
  // screen shows; nothing when it shows them all.
  void PaintChanges();
  // Whether a paint of changes waits for its settle time.
  bool PaintPending() const { return paintSettle_.isActive(); }
  // The band of detail line `index` in the client area, as it is painted.
  QRect DetailLineRect(std::size_t index) const;
  void UpdateTrayIcon(const std::string& tip, int iconId) override;
  void OpenUrl(const std::string& url) override;
  void PostCommand(int commandId) override;
  void EndDialog() override;
  bool ArrangeLayout() override;
  void SetTimerRunning(int timerId, bool running) override;
  void ArmSecondTimer(std::optional<int64_t> second) override;
  void PostToUi(std::function<void()> task) override;
  // Runs the tasks PostToUi queued; invoked on the UI thread.
  Q_INVOKABLE void RunPostedTasks();

  // StatusObserver: the history, and desktop notifications when they are switched on.
  void OnPollSucceeded(int64_t time, const StatusSummary& status) override;
  void OnPollFailed(int64_t time) override;
  void OnLowBattery(int32_t percent) override;
  void OnStatusLost() override;
  void OnStatusRecovered() override;
  // A router name that resolved outside the local network is told, once.
  void OnRunEnded(WorkerOperation operation, LinkResult result,
                  const LinkFailure& failure) override;

  Controller& controller() { return *controller_; }
  HistoryStore& history() { return *history_; }
  // The history window once it was opened, else nullptr.
  HistoryWindow* historyWindow() const { return historyWindow_.data(); }
  ClientArea& clientArea() { return clientArea_; }
  QMenuBar* menuBar() const { return menuBar_; }
  QMenu* trayMenu() const { return trayMenu_.get(); }
  // The client area's size for the current state of the detail area.
  QSize ClientSize() const;

  // Window members.
  QPixmap panelBitmap;
  QRect panelRect;
  QPixmap detailBitmap;
  QRect detailRect;
  QFont detailFont;
  bool detailOpen = true;
  // The settle time of painted changes (kPaintSettleMs unless a test wants another).
  int paintSettleMs = kPaintSettleMs;
  bool aboutClosed = true;
  QPoint windowPos;
  // Whether this desktop minimises: learnt from the first minimise request. Where it does
  // not (sway and other wlroots compositors, a window manager without minimise), taking the
  // window away hides it to the tray instead.
  enum class MinimizeSupport { Unknown, Works, Missing };
  MinimizeSupport minimizeSupport = MinimizeSupport::Unknown;
  // The window is ending: open dialogs and boxes have been closed and no new ones are shown.
  bool ending() const { return ending_; }

 protected:
  void OnTimer(int id) override;
  void accept() override;  // Enter: nothing
  void reject() override;  // Escape is swallowed before; the close box and Alt+F4 come here
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class ClientArea;

  void OnCancel();
  void AddTrayIcon();
  void UpdateTrayMenu();
  void ShowAboutDialog();
  void ToggleStartup();
  void ToggleKeepTask();
  bool SetMenuCheck(int commandId, bool checked);
  void OpenOnlineHelp();
  void RestoreOrMinimize();
  void TakeWindowAway();
  void HideToTray();
  // Closes the dialogs and message boxes open on this window, as their close boxes would.
  void CloseOpenDialogs();
  // The settings saved with a short keyring time-out, so a slow keyring cannot hold the end.
  SaveResult SaveSettingsAtEnd();
  void PlaceControls();
  void ResizeToClient();
  void LoadPictures();
  void PaintClient(QPainter& painter);
  // The detail lines' labels follow the painted lines and the detail area.
  void SyncDetailLabels();
  // Copies what the controller decided into the indicator controls.
  void SyncControls();
  // What the indicator controls show, as far as their values decide it.
  struct ShownValues {
    int32_t antennaLevel;
    bool antennaConnected;
    bool antennaUnavailable;
    int32_t batteryLevel;
    int32_t batteryPercent;
    bool batteryCharging;
    bool batteryUnavailable;
    int32_t connectState;
    QString notice;
    bool operator==(const ShownValues&) const = default;
  };
  ShownValues CurrentShownValues() const;
  // Whether the screen shows what the window would paint now.
  bool ScreenIsCurrent() const;
  // Starts the settle time of a paint when something differs from the screen, and drops a
  // waiting paint when nothing does any more.
  void SchedulePaint();
  QWidget* Control(int id) const { return GetDlgItem(id); }
  void OpenHistory();
  void ShowHistoryWindow();
  void RefreshHistoryWindow();
  void CompactHistoryAside();
  void FinishHistory();
  void ToggleDesktopNotifications();
  void SendDesktopNotification(const QString& text);
  // Saves: the settings as they stand, with what became of the administrator password noted;
  // whether a result leaves nothing unsaved that matters; a failure told with saving again
  // offered (true: save again); a failure told on the desktop.
  SaveResult SaveNow();
  bool SavedEnough(const SaveResult& result) const;
  bool OfferToSaveAgain(const SaveResult& result, SaveMoment moment);
  void SendSaveFailureDesktopNotification(const SaveResult& result);
  // The options flow's save: a failure is told and saving again offered; false when the
  // settings stay unsaved.
  bool SaveWhileRunning();
  // The save at the exit, before the window goes; false while another end is saving.
  bool SaveBeforeEnd();
  // A stored password that could not be opened is told once, after start-up.
  void TellKeyProblem();
  MsgAnswer ShowFilled(const FilledMessage& message, MsgButtons buttons, MsgIcon icon);

  WindowServices services_;
  QMenuBar* menuBar_ = nullptr;
  std::unique_ptr<QMenu> trayMenu_;
  ClientArea clientArea_;
  AntennaIndicator antennaIndicator;
  BatteryIndicator batteryIndicator;
  ConnectionStrip connectionStrip;
  NoticeBar noticeBar;
  BitmapButton reloadButton;
  BitmapButton switchButton;
  BitmapButton detailButton;
  QPushButton standbyButton;
  QPushButton rebootButton;
  QPushButton checkButton;
  // The detail lines are painted by the window; these labels carry them for screen readers.
  DetailLineLabels detailLabels_{&clientArea_};
  bool initialised_ = false;
  bool trayMissing_ = false;  // kMsgNoTray was shown: the window is never hidden
  // Wayland neither reports nor takes a window's position: the loaded one is kept.
  bool placesWindows_ = true;
  bool ending_ = false;
  // Counts the requests that take the window away or bring it back; a minimise check that
  // finds a later request made meanwhile has nothing to decide.
  int windowRequest_ = 0;
  // The administrator password changed since the file last took it.
  bool rtPwUnsaved_ = false;
  bool keyProblemTold_ = false;
  bool endSaving_ = false;              // the exit save runs (its box may be open)
  bool endSaved_ = false;               // the exit saved, or the user let it go unsaved
  bool unattendedEnd_ = false;          // a signal ends the program: no box waits for an answer
  std::string lastDesktopSaveFailure_;  // the save failure last told on the desktop
  NotLocalMessageDue notLocalMessageDue_;
  std::atomic<bool> destroying_{false};
  // Tasks from worker threads wait here; the mutex makes the hand-over visible to race checkers
  // too, which do not see the locking inside Qt's event queue.
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  QTimer paintSettle_;
  // What the tray icon was last given.
  int trayIconId_ = 0;
  std::string trayTip_;
  std::unique_ptr<HistoryStore> history_;
  QPointer<HistoryWindow> historyWindow_;
  std::thread compactor_;  // a compaction of the history file while the program runs
  std::shared_ptr<std::atomic<bool>> compactorDone_;
  // The one-second tick, armed for the whole second the controller waits for.
  CalendarTimer secondTimer_{[this] { OnTimer(kTimerSecond); }};
  // Last: destroyed first, so no worker step reaches a half-destroyed window.
  std::unique_ptr<Controller> controller_;
};

}  // namespace korvo
