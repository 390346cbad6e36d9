// The program's main window: a picture panel with the antenna and battery indicators, the
// connection strip and three picture buttons; a detail area with four lines and three
// buttons that can be shown or hidden; and a notice bar at the bottom. Below the menu bar
// the window is exactly 320x200 collapsed and 320x295 expanded.
//
// It is the controller's view: worker steps arrive through PostToUi on the UI thread, timers
// are dispatched to the controller, and the controller's presentation is what gets painted.
// The window keeps its layout, controls, menus and the dispatch of commands; its pieces with
// one job each are the client area (app/client_area.h), the tray presenter
// (app/tray_presenter.h), the saves and the end (app/save_and_exit.h), the history and its
// desktop notifications (app/history_feature.h) and the paint scheduler
// (app/paint_scheduler.h).
#pragma once

#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/client_area.h"
#include "app/history_feature.h"
#include "app/paint_scheduler.h"
#include "app/save_and_exit.h"
#include "app/tray_presenter.h"
#include "app/window_services.h"
#include "controller/controller.h"
#include "controller/failure_messages.h"
#include "controller/view.h"
#include "controls/accessibility.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/connection_strip.h"
#include "controls/notice_bar.h"
#include "platform/bitmap_button.h"
#include "platform/calendar_timer.h"
#include "platform/dialog_base.h"

class QMenu;
class QMenuBar;

namespace korvo {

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

  // Whether this desktop minimises: learnt from the first minimise request. Where it does
  // not (sway and other wlroots compositors, a window manager without minimise), taking the
  // window away hides it to the tray instead.
  enum class MinimizeSupport { Unknown, Works, Missing };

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
  // Both note what changed and leave the painting to the paint scheduler.
  void InvalidateDetail() override;
  void RedrawControls() override;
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
  // The run's result is painted at once; a router name that resolved outside the local
  // network is told, once.
  void OnRunEnded(WorkerOperation operation, LinkResult result,
                  const LinkFailure& failure) override;

  // The pieces and the state the tests look at.
  Controller& controller() { return *controller_; }
  ClientArea& clientArea() { return clientArea_; }
  PaintScheduler& paints() { return paints_; }
  const HistoryFeature& history() const { return history_; }
  QMenuBar* menuBar() const { return menuBar_; }
  QMenu* trayMenu() const { return tray_.menu(); }
  // The client area's size for the current state of the detail area.
  QSize ClientSize() const;
  bool detailOpen() const { return clientArea_.detailOpen(); }
  // Where the window is, as the settings will keep it.
  QPoint windowPos() const { return windowPos_; }
  bool aboutOpen() const { return aboutOpen_; }
  MinimizeSupport minimizeSupport() const { return minimizeSupport_; }
  // The window is ending: open dialogs and boxes have been closed and no new ones are shown.
  bool ending() const { return saveAndExit_.ending(); }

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
  // The close box: hidden to the tray when the program is kept there, else the end.
  void HideOrEnd();
  void ShowAboutDialog();
  void ToggleStartup();
  void ToggleKeepTask();
  void ToggleDesktopNotifications();
  bool SetMenuCheck(int commandId, bool checked);
  void OpenOnlineHelp();
  void RestoreOrMinimize();
  void TakeWindowAway();
  void HideToTray();
  void PlaceControls();
  void ResizeToClient();
  void LoadPictures();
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
  QWidget* Control(int id) const { return GetDlgItem(id); }
  // A stored password that could not be opened is told once, after start-up.
  void TellKeyProblem();
  MsgAnswer ShowFilled(const FilledMessage& message, MsgButtons buttons, MsgIcon icon);

  WindowServices services_;
  // Set as the window starts to go: posted tasks, timers and boxes do nothing any more.
  std::atomic<bool> destroying_{false};
  // First of the pieces: they work on its settings and presentation. Destroyed first, so no
  // worker step reaches a half-destroyed window.
  std::unique_ptr<Controller> controller_;
  QMenuBar* menuBar_ = nullptr;
  ClientArea clientArea_;
  AntennaIndicator antennaIndicator_;
  BatteryIndicator batteryIndicator_;
  ConnectionStrip connectionStrip_;
  NoticeBar noticeBar_;
  BitmapButton reloadButton_;
  BitmapButton switchButton_;
  BitmapButton detailButton_;
  QPushButton standbyButton_;
  QPushButton rebootButton_;
  QPushButton checkButton_;
  // The detail lines are painted by the client area; these labels carry them for screen
  // readers.
  DetailLineLabels detailLabels_{&clientArea_};
  TrayPresenter tray_;
  SaveAndExit saveAndExit_;
  HistoryFeature history_;
  PaintScheduler paints_;
  bool initialised_ = false;
  // Wayland neither reports nor takes a window's position: the loaded one is kept.
  bool placesWindows_ = true;
  QPoint windowPos_;
  bool aboutOpen_ = false;
  MinimizeSupport minimizeSupport_ = MinimizeSupport::Unknown;
  // Counts the requests that take the window away or bring it back; a minimise check that
  // finds a later request made meanwhile has nothing to decide.
  int windowRequest_ = 0;
  bool keyProblemTold_ = false;
  NotLocalMessageDue notLocalMessageDue_;
  // Tasks from worker threads wait here; the mutex makes the hand-over visible to race checkers
  // too, which do not see the locking inside Qt's event queue.
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  // The one-second tick, armed for the whole second the controller waits for.
  CalendarTimer secondTimer_{[this] { OnTimer(kTimerSecond); }};
};

}  // namespace korvo
