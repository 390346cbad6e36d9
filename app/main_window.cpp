#include "app/main_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>

#include "platform/fonts.h"
#include "platform/menu_builder.h"
#include "platform/message_box.h"
#include "platform/palette.h"
#include "platform/ui_text.h"
#include "platform/url_opener.h"
#include "platform/window_system.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"
#include "settings/app_settings.h"

namespace korvo {
namespace {

// The accessible name of a button: its text without the mnemonic marker.
QString AccessibleText(const QString& text) {
  QString name = text;
  return name.remove(QLatin1Char('&'));
}

// What a box nobody may answer any more answers: the choice that starts nothing.
MsgAnswer RefusingAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
    case MsgButtons::RetryCancel:
      return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
  }
  return MsgAnswer::Cancel;
}

int TimerInterval(int timerId) {
  switch (timerId) {
    case kTimerRestart:
      return 100;
    default:
      return 10;
  }
}

}  // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : DialogBase(parent),
      services_(std::move(services)),
      controller_(std::make_unique<Controller>(*this, *services_.router, *services_.clock)),
      clientArea_(controller_->presentation().detailLines, this),
      antennaIndicator_(&clientArea_),
      batteryIndicator_(&clientArea_),
      connectionStrip_(&clientArea_),
      noticeBar_(&clientArea_),
      reloadButton_(QStringLiteral("BTN_RELOAD(&G)"), &clientArea_),
      // Not S: Alt+S opens the システム(S) menu.
      switchButton_(QStringLiteral("BTN_SWITCH(&W)"), &clientArea_),
      detailButton_(QStringLiteral("BTN_DETAIL(&D)"), &clientArea_),
      standbyButton_(Text(kButtonStandby), &clientArea_),
      rebootButton_(Text(kButtonReboot), &clientArea_),
      checkButton_(Text(kButtonCheck), &clientArea_),
      tray_(
          services_.trayIcon, [this](int commandId) { PostCommand(commandId); },
          [this] {
            return TrayPresenter::MenuState{isVisible() && !isMinimized(), !aboutOpen_};
          }),
      saveAndExit_(
          *this, services_.settingsFiles, controller_->settings(), services_.messages, tray_,
          [this] { return windowPos_; }, destroying_),
      history_(services_.historyPath, *services_.clock, controller_->settings(), tray_, *this),
      paints_(
          *this,
          {PaintScheduler::Part::Of(antennaIndicator_), PaintScheduler::Part::Of(batteryIndicator_),
           PaintScheduler::Part::Of(connectionStrip_), PaintScheduler::Part::Of(noticeBar_),
           PaintScheduler::Part::Of(clientArea_)}) {
  setWindowTitle(Text(kProgramName));
  setObjectName(QStringLiteral("MainWindow"));
  // A normal top-level window (it gets a taskbar button) with a title and a close box; its
  // fixed size leaves nothing to maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(false);
  placesWindows_ = WindowSystemPlacesWindows();
  if (!services_.minimizeTookEffect && CanConfirmMinimize()) {
    services_.minimizeTookEffect = MinimizeTookEffect;
  }
  setFont(ProgramFont("MS UI Gothic", 12));
  SetBaseUnits(BaseUnits(TemplateMetricsFont("MS UI Gothic", 12)));
  // The window is its pictures, drawn on white: it keeps that look under a dark desktop
  // theme, with a light palette complete in every role, so the menu bar and the text buttons
  // on it stay light and readable too. Its dialogs follow the desktop.
  setPalette(LightWindowPalette());
  setAutoFillBackground(true);

  menuBar_ = BuildMenuBar(IDR_MAIN_MENU, this);
  if (menuBar_ != nullptr) {
    menuBar_->setNativeMenuBar(false);
    // The drop-downs are windows of their own and would take the desktop's face, size and
    // palette: they unfold from the bar, so they get the bar's.
    for (QAction* title : menuBar_->actions()) {
      if (QMenu* menu = title->menu()) {
        menu->setFont(font());
        menu->setPalette(palette());
      }
    }
    for (QAction* action : menuBar_->findChildren<QAction*>()) {
      if (action->menu() != nullptr || action->isSeparator()) continue;
      const int id = action->data().toInt();
      connect(action, &QAction::triggered, this, [this, action, id](bool checked) {
        // Qt flips a check mark before it reports the choice; the commands read the mark as
        // it stood and set it themselves.
        if (action->isCheckable()) action->setChecked(!checked);
        OnCommand(id);
      });
    }
  }

  // Controls by number, in tab order.
  struct Item {
    int id;
    QWidget* control;
    const char* name;
  };
  const Item items[] = {
      {IDC_ANTENNA, &antennaIndicator_, "antennaIndicator"},
      {IDC_BATTERY, &batteryIndicator_, "batteryIndicator"},
      {IDC_CONNECT_STATUS, &connectionStrip_, "connectionStrip"},
      {IDC_RELOAD, &reloadButton_, "reloadButton"},
      {IDC_SWITCH, &switchButton_, "switchButton"},
      {IDC_DETAIL, &detailButton_, "detailButton"},
      {IDC_NOTICE, &noticeBar_, "noticeBar"},
      {IDC_STANDBY, &standbyButton_, "standbyButton"},
      {IDC_REBOOT, &rebootButton_, "rebootButton"},
      {IDC_CHECK, &checkButton_, "checkButton"},
  };
  for (const Item& item : items) {
    SetDlgItem(item.id, item.control);
    item.control->setObjectName(QLatin1String(item.name));
  }
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{&reloadButton_, &switchButton_, &detailButton_,
                                               &standbyButton_, &rebootButton_, &checkButton_}) {
    button->setAccessibleName(AccessibleText(button->text()));
  }
  // The picture buttons' texts are resource names, there only for their mnemonics.
  for (int id : {IDC_RELOAD, IDC_SWITCH, IDC_DETAIL}) {
    Control(id)->setAccessibleName(AccessibleButtonName(id, detailOpen()));
  }
  // The template's 43x13 units leave "休止状態(T)" and "接続確認(C)" a pixel from the frame in
  // the window's face; the three buttons share a face set a little narrower (or smaller) so
  // each text keeps the usual room inside its frame.
  const QSize pushButton = MapDialogRect(QRect(QPoint(0, 0), kPushButtonUnits)).size();
  const QFont buttonFont =
      FontToFit(font(), {standbyButton_.text(), rebootButton_.text(), checkButton_.text()},
                pushButton.width() - 2 * kPushButtonPadding);
  for (QPushButton* button : {&standbyButton_, &rebootButton_, &checkButton_}) {
    // Enter does nothing in this window, also on a focused button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFont(buttonFont);
    button->resize(pushButton);
  }
  // The template's states: the switch and the three text buttons hidden and disabled.
  for (QWidget* button : std::initializer_list<QWidget*>{&switchButton_, &standbyButton_,
                                                         &rebootButton_, &checkButton_}) {
    button->hide();
    button->setEnabled(false);
  }

  connect(&reloadButton_, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_RELOAD); });
  connect(&switchButton_, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_SWITCH); });
  connect(&rebootButton_, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_REBOOT); });
  connect(&standbyButton_, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_STANDBY); });
  connect(&checkButton_, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_CHECK); });
  connect(&detailButton_, &QAbstractButton::clicked, this, [this] { ToggleDetailArea(); });

  // Log-off or shutdown: keep position and settings; the session may still be cancelled, so
  // the window runs on.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { OnSessionEnding(); });
  }

  controller_->SetStatusObserver(this);
}

MainWindow::~MainWindow() {
  destroying_.store(true);
  if (initialised_) {
    saveAndExit_.SaveAtWindowEnd();
    tray_.Remove();
  }
  // Waits for runs still going; none of them reaches this window afterwards. The pieces go
  // after it: the history still takes what a run's end step tells it until then.
  controller_.reset();
}

void MainWindow::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  setWindowIcon(ProgramIcon());

  const QRect desktop = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->availableGeometry()
                            : QRect(0, 0, 1024, 768);
  AppSettings& settings = controller_->settings();
  settings = LoadSettings(services_.settingsFiles, desktop.width(), desktop.height());
  saveAndExit_.SettingsLoaded();
  // Where the window system places windows itself, the position stays as loaded, to be
  // saved back unchanged for the next session that can use it.
  if (placesWindows_) move(settings.window_pos_x, settings.window_pos_y);
  windowPos_ = QPoint(settings.window_pos_x, settings.window_pos_y);
  history_.Open();

  clientArea_.SetDetailFont(ProgramFont(LoadString(kFaceDetailLines), 12, true));
  if (tray_.Add(controller_->presentation().tipText)) {
    // No tray at all: said once. The box is posted, so start-up (the layout, the first poll)
    // does not wait for it to be answered.
    PostToUi([this] { ShowMessage(kMsgNoTray, MsgButtons::Ok, MsgIcon::Warning); });
  }
  ToggleDetailArea();  // starts collapsed
  LoadPictures();
  // The final size and places at once, so the first frame is already right; the layout tick
  // then sets the menu check marks and the start-up entry.
  PlaceControls();
  TellKeyProblem();
  controller_->Start();
}

int MainWindow::DoModal() {
  bool ended = false;
  QEventLoop loop;
  const QMetaObject::Connection finished = connect(this, &QDialog::finished, &loop, [&] {
    ended = true;
    loop.quit();
  });
  OnInitDialog();
  show();
  if (!ended) loop.exec();
  disconnect(finished);
  return result();
}

void MainWindow::LoadPictures() {
  clientArea_.LoadPictures();
  reloadButton_.LoadBitmaps("BTN_RELOAD_U", "BTN_RELOAD_D", "BTN_RELOAD_F", "BTN_RELOAD_X");
  switchButton_.LoadBitmaps("BTN_SWITCH_U", "BTN_SWITCH_D", "BTN_SWITCH_F", "BTN_SWITCH_X");
  if (detailOpen()) {
    detailButton_.LoadBitmaps("BTN_DETAIL_U2", "BTN_DETAIL_D", "BTN_DETAIL_F2", "BTN_DETAIL_X");
  } else {
    detailButton_.LoadBitmaps("BTN_DETAIL_U", "BTN_DETAIL_D", "BTN_DETAIL_F", "BTN_DETAIL_X");
  }
  for (BitmapButton* button : {&reloadButton_, &switchButton_, &detailButton_}) {
    button->SizeToContent();
  }
}

QSize MainWindow::ClientSize() const {
  const QRect& panel = clientArea_.panelRect();
  const int height = panel.height() + (detailOpen() ? clientArea_.detailRect().height() : 0) +
                     noticeBar_.backgroundRect.height();
  return {panel.width(), height};
}

void MainWindow::ResizeToClient() {
  const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
  const QSize client = ClientSize();
  if (menuBar_ != nullptr) menuBar_->setGeometry(0, 0, client.width(), menuHeight);
  clientArea_.setGeometry(0, menuHeight, client.width(), client.height());
  setFixedSize(client.width(), menuHeight + client.height());
}

void MainWindow::PlaceControls() {
  ResizeToClient();
  antennaIndicator_.move(kAntennaPos);
  batteryIndicator_.move(kBatteryPos);
  reloadButton_.move(kReloadPos);
  switchButton_.move(kSwitchPos);
  detailButton_.move(kDetailPos);
  standbyButton_.move(kStandbyPos);
  rebootButton_.move(kRebootPos);
  checkButton_.move(kCheckPos);
  connectionStrip_.move(kConnectionStripPos);
  const int barTop =
      clientArea_.panelRect().height() + (detailOpen() ? clientArea_.detailRect().height() : 0);
  const QRect& bar = noticeBar_.backgroundRect;
  noticeBar_.setGeometry(bar.left(), barTop, bar.width(), bar.height());
  SyncDetailLabels();
}

bool MainWindow::ArrangeLayout() {
  PlaceControls();
  const bool usable = !size().isEmpty() && clientArea_.height() > 0;

  const AppSettings& settings = controller_->settings();
  const bool startup = settings.app_startup == 1;
  SetMenuCheck(ID_TOGGLE_STARTUP, startup);
  if (services_.updateStartupShortcut) services_.updateStartupShortcut(startup);
  SetMenuCheck(ID_TOGGLE_KEEP_TASK, settings.app_keep_task == 1);
  SetMenuCheck(ID_TOGGLE_DESKTOP_NOTIFICATIONS, settings.app_notify == 1);
  return usable;
}

void MainWindow::ToggleDetailArea() {
  const bool open = !detailOpen();
  clientArea_.SetDetailOpen(open);
  const QRect& panel = clientArea_.panelRect();
  for (QWidget* button :
       std::initializer_list<QWidget*>{&standbyButton_, &rebootButton_, &checkButton_}) {
    button->setVisible(open);
    if (open && controller_->status().longFailure) button->setEnabled(false);
  }
  if (open) {
    noticeBar_.move(panel.left(), panel.height() + clientArea_.detailRect().height());
    detailButton_.LoadBitmaps("BTN_DETAIL_U2", "BTN_DETAIL_D", "BTN_DETAIL_F2", "BTN_DETAIL_X");
  } else {
    noticeBar_.move(panel.left(), panel.height());
    detailButton_.LoadBitmaps("BTN_DETAIL_U", "BTN_DETAIL_D", "BTN_DETAIL_F", "BTN_DETAIL_X");
  }
  // Before the pictures are loaded the window keeps its size; the layout sets it.
  if (clientArea_.picturesLoaded()) ResizeToClient();
  clientArea_.update();
  detailButton_.setAccessibleName(AccessibleButtonName(IDC_DETAIL, open));
  SyncDetailLabels();
}

void MainWindow::SyncDetailLabels() {
  detailLabels_.Update(controller_->presentation().detailLines, clientArea_.detailShown(),
                       clientArea_.detailOrigin(), ClientArea::kDetailLineX,
                       ClientArea::kDetailLineTops, clientArea_.detailFont());
}

void MainWindow::SyncControls() {
  const Presentation& p = controller_->presentation();
  RadioAntenna& antenna = antennaIndicator_.model();
  antenna.level = p.antenna.level;
  antenna.connected = p.antenna.connected;
  antenna.unavailable = p.antenna.unavailable;
  Battery& battery = batteryIndicator_.model();
  battery.level = p.battery.level;
  battery.percent = p.battery.percent;
  battery.charging = p.battery.charging;
  battery.unavailable = p.battery.unavailable;
  connectionStrip_.state = p.state;
  noticeBar_.text = QString::fromStdString(p.text);
}

MainWindow::ShownValues MainWindow::CurrentShownValues() const {
  const RadioAntenna& antenna = antennaIndicator_.model();
  const Battery& battery = batteryIndicator_.model();
  return {antenna.level,       antenna.connected,      antenna.unavailable,
          battery.level,       battery.percent,        battery.charging,
          battery.unavailable, connectionStrip_.state, noticeBar_.text};
}

void MainWindow::RedrawControls() {
  const ShownValues before = CurrentShownValues();
  SyncControls();
  if (CurrentShownValues() != before) {
    // Screen readers hear a change when it is made, as they read the values when asked.
    for (QWidget* control : std::initializer_list<QWidget*>{&antennaIndicator_, &batteryIndicator_,
                                                            &connectionStrip_, &noticeBar_}) {
      AnnounceAccessibleChanges(control);
    }
  }
  // The places and sizes are right at once; only the painting waits.
  antennaIndicator_.resize(antennaIndicator_.model().PictureSize());
  batteryIndicator_.resize(batteryIndicator_.model().PictureSize());
  connectionStrip_.resize(connectionStrip_.PictureSize());
  noticeBar_.resize(noticeBar_.backgroundRect.size());
  paints_.Schedule();
}

void MainWindow::InvalidateDetail() {
  SyncDetailLabels();
  paints_.Schedule();
}

void MainWindow::ShowControl(int id, bool show) {
  if (QWidget* control = Control(id)) control->setVisible(show);
}

void MainWindow::EnableControl(int id, bool enable) {
  if (QWidget* control = Control(id)) control->setEnabled(enable);
}

void MainWindow::FocusControl(int id) {
  if (QWidget* control = Control(id)) control->setFocus(Qt::OtherFocusReason);
}

MsgAnswer MainWindow::ShowMessage(StringId stringId, MsgButtons buttons, MsgIcon icon) {
  // Once the end is under way a step still gets its answer, in order, but no box holds the
  // end up.
  if (saveAndExit_.ending()) return RefusingAnswer(buttons);
  return services_.messages->Show(this, stringId, buttons, icon);
}

void MainWindow::UpdateTrayIcon(const std::string& tip, int iconId) {
  tray_.Show(tip, iconId);
}

void MainWindow::OpenUrl(const std::string& url) {
  services_.urls->Open(QString::fromStdString(url));
}

void MainWindow::PostCommand(int commandId) {
  PostToUi([this, commandId] { OnCommand(commandId); });
}

void MainWindow::EndDialog() {
  if (saveAndExit_.End()) QDialog::reject();
}

void MainWindow::SetTimerRunning(int timerId, bool running) {
  if (running) {
    if (!IsTimerRunning(timerId)) SetTimer(timerId, TimerInterval(timerId));
  } else {
    KillTimer(timerId);
  }
}

void MainWindow::ArmSecondTimer(std::optional<int64_t> second) {
  if (!second.has_value()) {
    secondTimer_.Disarm();
    return;
  }
  // The controller's clock may run apart from the calendar (tests): the wait is what it has
  // left to reach `second`, laid onto the calendar. Read in this order the calendar is never
  // behind the controller's clock, so the tick never comes before the second has begun.
  const int64_t clockNow = services_.clock->NowMilliseconds();
  const int64_t calendarNow = CalendarTimer::NowMilliseconds();
  secondTimer_.ArmAt(calendarNow + (*second * 1000 - clockNow));
}

void MainWindow::PostToUi(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(postedMutex_);
    posted_.push_back(std::move(task));
  }
  // Queued on the window: a wake-up still waiting when the window goes away is dropped with it.
  QMetaObject::invokeMethod(this, "RunPostedTasks", Qt::QueuedConnection);
}

void MainWindow::RunPostedTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> hold(postedMutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    if (!destroying_.load()) task();
  }
}

void MainWindow::OnPollSucceeded(int64_t time, const StatusSummary& status) {
  history_.OnPollSucceeded(time, status);
}

void MainWindow::OnPollFailed(int64_t time) {
  history_.OnPollFailed(time);
}

void MainWindow::OnLowBattery(int32_t percent) {
  history_.OnLowBattery(percent);
}

void MainWindow::OnStatusLost() {
  history_.OnStatusLost();
}

void MainWindow::OnStatusRecovered() {
  history_.OnStatusRecovered();
}

void MainWindow::OnTimer(int id) {
  if (!destroying_.load()) controller_->OnTimer(id);
}

void MainWindow::accept() {}

void MainWindow::reject() {
  HideOrEnd();
}

void MainWindow::HideOrEnd() {
  // Without a tray a hidden window could not be reached again.
  if (controller_->settings().app_keep_task != 0 && !tray_.missing()) {
    hide();
  } else {
    EndDialog();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Hiding or ending is HideOrEnd's decision; Qt's own close would count as the last window
  // closing.
  event->ignore();
  HideOrEnd();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      DialogBase::keyPressEvent(event);
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  DialogBase::moveEvent(event);
  if (placesWindows_ && !isMinimized()) windowPos_ = pos();
}

void MainWindow::changeEvent(QEvent* event) {
  DialogBase::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    tray_.UpdateMenu();
    if (!isMinimized()) paints_.PaintNow();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  DialogBase::showEvent(event);
  tray_.UpdateMenu();
  // What changed while the window was hidden is painted as it comes back.
  paints_.PaintNow();
}

void MainWindow::hideEvent(QHideEvent* event) {
  DialogBase::hideEvent(event);
  tray_.UpdateMenu();
}

void MainWindow::OnSessionEnding() {
  // The icon stays: the log-off may still be cancelled, and a window kept in the tray would
  // otherwise be out of reach. The session will not wait for a box.
  saveAndExit_.SaveAtSessionEnd();
}

void MainWindow::OnEndSignal() {
  saveAndExit_.MarkUnattended();
  OnCommand(ID_EXIT);
}

}  // namespace korvo
