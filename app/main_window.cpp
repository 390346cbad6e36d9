#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/first_paint_report.h"
#include "platform/fonts.h"
#include "platform/menu_builder.h"
#include "platform/message_box.h"
#include "platform/palette.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "platform/url_opener.h"
#include "platform/window_system.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"
#include "settings/app_settings.h"
#include "settings/key_store.h"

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

ClientArea::ClientArea(MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("clientArea"));
  // The pictures cover the whole area; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientArea::paintEvent(QPaintEvent* event) {
  NoteWindowPainted();
  QPainter painter(this);
  window_.PaintClient(painter);
  const bool shown = window_.detailOpen && !window_.panelRect.isEmpty();
  const auto& lines = window_.controller().presentation.detailLines;
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (shown) {
      paintedLines_[i].Note(*event, window_.DetailLineRect(i), lines[i]);
    } else {
      paintedLines_[i].Forget();
    }
  }
}

bool ClientArea::ShowsDetailLines() const {
  if (!window_.detailOpen || window_.panelRect.isEmpty()) return true;
  const auto& lines = window_.controller().presentation.detailLines;
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (!paintedLines_[i].Shows(lines[i])) return false;
  }
  return true;
}

void ClientArea::UpdateChangedDetailLines() {
  if (!window_.detailOpen || window_.panelRect.isEmpty()) return;
  const auto& lines = window_.controller().presentation.detailLines;
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (!paintedLines_[i].Shows(lines[i])) update(window_.DetailLineRect(i));
  }
}

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : DialogBase(parent),
      services_(std::move(services)),
      clientArea_(*this, this),
      antennaIndicator(&clientArea_),
      batteryIndicator(&clientArea_),
      connectionStrip(&clientArea_),
      noticeBar(&clientArea_),
      reloadButton(QStringLiteral("BTN_RELOAD(&G)"), &clientArea_),
      // Not S: Alt+S opens the システム(S) menu.
      switchButton(QStringLiteral("BTN_SWITCH(&W)"), &clientArea_),
      detailButton(QStringLiteral("BTN_DETAIL(&D)"), &clientArea_),
      standbyButton(Text(kButtonStandby), &clientArea_),
      rebootButton(Text(kButtonReboot), &clientArea_),
      checkButton(Text(kButtonCheck), &clientArea_) {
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
      {IDC_ANTENNA, &antennaIndicator, "antennaIndicator"},
      {IDC_BATTERY, &batteryIndicator, "batteryIndicator"},
      {IDC_CONNECT_STATUS, &connectionStrip, "connectionStrip"},
      {IDC_RELOAD, &reloadButton, "reloadButton"},
      {IDC_SWITCH, &switchButton, "switchButton"},
      {IDC_DETAIL, &detailButton, "detailButton"},
      {IDC_NOTICE, &noticeBar, "noticeBar"},
      {IDC_STANDBY, &standbyButton, "standbyButton"},
      {IDC_REBOOT, &rebootButton, "rebootButton"},
      {IDC_CHECK, &checkButton, "checkButton"},
  };
  for (const Item& item : items) {
    SetDlgItem(item.id, item.control);
    item.control->setObjectName(QLatin1String(item.name));
  }
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{&reloadButton, &switchButton, &detailButton,
                                               &standbyButton, &rebootButton, &checkButton}) {
    button->setAccessibleName(AccessibleText(button->text()));
  }
  // The picture buttons' texts are resource names, there only for their mnemonics.
  for (int id : {IDC_RELOAD, IDC_SWITCH, IDC_DETAIL}) {
    Control(id)->setAccessibleName(AccessibleButtonName(id, detailOpen));
  }
  // The template's 43x13 units leave "休止状態(T)" and "接続確認(C)" a pixel from the frame in
  // the window's face; the three buttons share a face set a little narrower (or smaller) so
  // each text keeps the usual room inside its frame.
  const QSize pushButton = MapDialogRect(QRect(QPoint(0, 0), kPushButtonUnits)).size();
  const QFont buttonFont =
      FontToFit(font(), {standbyButton.text(), rebootButton.text(), checkButton.text()},
                pushButton.width() - 2 * kPushButtonPadding);
  for (QPushButton* button : {&standbyButton, &rebootButton, &checkButton}) {
    // Enter does nothing in this window, also on a focused button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFont(buttonFont);
    button->resize(pushButton);
  }
  // The template's states: the switch and the three text buttons hidden and disabled.
  for (QWidget* button : std::initializer_list<QWidget*>{&switchButton, &standbyButton,
                                                         &rebootButton, &checkButton}) {
    button->hide();
    button->setEnabled(false);
  }

  connect(&reloadButton, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_RELOAD); });
  connect(&switchButton, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_SWITCH); });
  connect(&rebootButton, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_REBOOT); });
  connect(&standbyButton, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_STANDBY); });
  connect(&checkButton, &QAbstractButton::clicked, this,
          [this] { controller_->OnButton(IDC_CHECK); });
  connect(&detailButton, &QAbstractButton::clicked, this, [this] { ToggleDetailArea(); });

  // Log-off or shutdown: keep position and settings; the session may still be cancelled, so
  // the window runs on.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { OnSessionEnding(); });
  }

  paintSettle_.setSingleShot(true);
  connect(&paintSettle_, &QTimer::timeout, this, [this] { PaintChanges(); });

  controller_ = std::make_unique<Controller>(*this, *services_.router, *services_.clock);
  controller_->statusObserver = this;
}

MainWindow::~MainWindow() {
  destroying_.store(true);
  if (initialised_) SaveSettingsAndRemoveIcon();
  // Waits for runs still going; none of them reaches this window afterwards.
  controller_.reset();
  FinishHistory();
  if (services_.trayIcon != nullptr) services_.trayIcon->SetContextMenu(nullptr);
}

void MainWindow::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  setWindowIcon(ProgramIcon());

  const QRect desktop = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->availableGeometry()
                            : QRect(0, 0, 1024, 768);
  controller_->settings = LoadSettings(services_.settingsFiles, desktop.width(), desktop.height());
  const AppSettings& settings = controller_->settings;
  // Where the window system places windows itself, the position stays as loaded, to be
  // saved back unchanged for the next session that can use it.
  if (placesWindows_) move(settings.window_pos_x, settings.window_pos_y);
  windowPos = QPoint(settings.window_pos_x, settings.window_pos_y);
  OpenHistory();

  detailFont = ProgramFont(LoadString(kFaceDetailLines), 12, true);
  AddTrayIcon();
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
  panelBitmap = LoadBitmap(IDB_PANEL);
  detailBitmap = LoadBitmap(IDB_DETAIL);
  // Rectangles in the window's (logical) pixels, whatever ratio a picture was drawn for.
  panelRect =
      panelBitmap.isNull() ? QRect(0, 0, 320, 180) : QRect(QPoint(0, 0), LogicalSize(panelBitmap));
  detailRect =
      detailBitmap.isNull() ? QRect(0, 0, 320, 95) : QRect(QPoint(0, 0), LogicalSize(detailBitmap));
  reloadButton.LoadBitmaps("BTN_RELOAD_U", "BTN_RELOAD_D", "BTN_RELOAD_F", "BTN_RELOAD_X");
  switchButton.LoadBitmaps("BTN_SWITCH_U", "BTN_SWITCH_D", "BTN_SWITCH_F", "BTN_SWITCH_X");
  if (detailOpen) {
    detailButton.LoadBitmaps("BTN_DETAIL_U2", "BTN_DETAIL_D", "BTN_DETAIL_F2", "BTN_DETAIL_X");
  } else {
    detailButton.LoadBitmaps("BTN_DETAIL_U", "BTN_DETAIL_D", "BTN_DETAIL_F", "BTN_DETAIL_X");
  }
  for (BitmapButton* button : {&reloadButton, &switchButton, &detailButton}) {
    button->SizeToContent();
  }
}

QSize MainWindow::ClientSize() const {
  const int height = panelRect.height() + (detailOpen ? detailRect.height() : 0) +
                     noticeBar.backgroundRect.height();
  return {panelRect.width(), height};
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
  antennaIndicator.move(kAntennaPos);
  batteryIndicator.move(kBatteryPos);
  reloadButton.move(kReloadPos);
  switchButton.move(kSwitchPos);
  detailButton.move(kDetailPos);
  standbyButton.move(kStandbyPos);
  rebootButton.move(kRebootPos);
  checkButton.move(kCheckPos);
  connectionStrip.move(kConnectionStripPos);
  const int barTop = panelRect.height() + (detailOpen ? detailRect.height() : 0);
  noticeBar.setGeometry(noticeBar.backgroundRect.left(), barTop, noticeBar.backgroundRect.width(),
                        noticeBar.backgroundRect.height());
  SyncDetailLabels();
}

bool MainWindow::ArrangeLayout() {
  PlaceControls();
  const bool usable = !size().isEmpty() && clientArea_.height() > 0;

  if (controller_->settings.app_startup == 1) {
    SetMenuCheck(ID_TOGGLE_STARTUP, true);
    if (services_.updateStartupShortcut) services_.updateStartupShortcut(true);
  } else {
    SetMenuCheck(ID_TOGGLE_STARTUP, false);
    if (services_.updateStartupShortcut) services_.updateStartupShortcut(false);
  }
  SetMenuCheck(ID_TOGGLE_KEEP_TASK, controller_->settings.app_keep_task == 1);
  SetMenuCheck(ID_TOGGLE_DESKTOP_NOTIFICATIONS, controller_->settings.app_notify == 1);
  return usable;
}

void MainWindow::ToggleDetailArea() {
  if (detailOpen) {
    detailOpen = false;
    for (QWidget* button :
         std::initializer_list<QWidget*>{&standbyButton, &rebootButton, &checkButton}) {
      button->hide();
    }
    noticeBar.move(panelRect.left(), panelRect.height());
    detailButton.LoadBitmaps("BTN_DETAIL_U", "BTN_DETAIL_D", "BTN_DETAIL_F", "BTN_DETAIL_X");
  } else {
    detailOpen = true;
    for (QWidget* button :
         std::initializer_list<QWidget*>{&standbyButton, &rebootButton, &checkButton}) {
      button->show();
      if (controller_->longFailure) button->setEnabled(false);
    }
    noticeBar.move(panelRect.left(), panelRect.height() + detailRect.height());
    detailButton.LoadBitmaps("BTN_DETAIL_U2", "BTN_DETAIL_D", "BTN_DETAIL_F2", "BTN_DETAIL_X");
  }
  // Before the pictures are loaded the window keeps its size; the layout sets it.
  if (!panelRect.isEmpty()) ResizeToClient();
  clientArea_.update();
  detailButton.setAccessibleName(AccessibleButtonName(IDC_DETAIL, detailOpen));
  SyncDetailLabels();
}

void MainWindow::SyncDetailLabels() {
  detailLabels_.Update(controller_->presentation.detailLines, detailOpen && !panelRect.isEmpty(),
                       QPoint(panelRect.left(), panelRect.height()), kDetailLineX, kDetailLineTops,
                       detailFont);
}

void MainWindow::PaintClient(QPainter& painter) {
  // The pictures as drawn for the ratio of the screen the window is on.
  const double ratio = PaintRatio(painter);
  if (panelBitmap.isNull()) {
    painter.fillRect(panelRect, Qt::white);
  } else {
    painter.drawPixmap(0, 0, BitmapForRatio(IDB_PANEL, panelBitmap, ratio));
  }
  if (!detailOpen) return;
  const QPoint origin(panelRect.left(), panelRect.height());
  if (detailBitmap.isNull()) {
    painter.fillRect(detailRect.translated(origin), QColor(0xF7, 0xF9, 0xFA));
  } else {
    painter.drawPixmap(origin, BitmapForRatio(IDB_DETAIL, detailBitmap, ratio));
  }
  painter.setFont(detailFont);
  painter.setPen(Qt::black);
  const int ascent = QFontMetrics(detailFont).ascent();
  const auto& lines = controller_->presentation.detailLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    painter.drawText(origin + QPoint(kDetailLineX, kDetailLineTops[i] + ascent),
                     QString::fromStdString(lines[i]));
  }
}

void MainWindow::SyncControls() {
  const Presentation& p = controller_->presentation;
  RadioAntenna& antenna = antennaIndicator.model();
  antenna.level = p.antenna.level;
  antenna.connected = p.antenna.connected;
  antenna.unavailable = p.antenna.unavailable;
  Battery& battery = batteryIndicator.model();
  battery.level = p.battery.level;
  battery.percent = p.battery.percent;
  battery.charging = p.battery.charging;
  battery.unavailable = p.battery.unavailable;
  connectionStrip.state = p.state;
  noticeBar.text = QString::fromStdString(p.text);
}

MainWindow::ShownValues MainWindow::CurrentShownValues() const {
  const RadioAntenna& antenna = antennaIndicator.model();
  const Battery& battery = batteryIndicator.model();
  return {antenna.level,       antenna.connected,     antenna.unavailable,
          battery.level,       battery.percent,       battery.charging,
          battery.unavailable, connectionStrip.state, noticeBar.text};
}

void MainWindow::RedrawControls() {
  const ShownValues before = CurrentShownValues();
  SyncControls();
  if (CurrentShownValues() != before) {
    // Screen readers hear a change when it is made, as they read the values when asked.
    for (QWidget* control : std::initializer_list<QWidget*>{&antennaIndicator, &batteryIndicator,
                                                            &connectionStrip, &noticeBar}) {
      AnnounceAccessibleChanges(control);
    }
  }
  // The places and sizes are right at once; only the painting waits.
  antennaIndicator.resize(antennaIndicator.model().PictureSize());
  batteryIndicator.resize(batteryIndicator.model().PictureSize());
  connectionStrip.resize(connectionStrip.PictureSize());
  noticeBar.resize(noticeBar.backgroundRect.size());
  SchedulePaint();
}

void MainWindow::InvalidateDetail() {
  SyncDetailLabels();
  SchedulePaint();
}

bool MainWindow::ScreenIsCurrent() const {
  return antennaIndicator.ShowsCurrentValues() && batteryIndicator.ShowsCurrentValues() &&
         connectionStrip.ShowsCurrentValues() && noticeBar.ShowsCurrentValues() &&
         clientArea_.ShowsDetailLines();
}

void MainWindow::SchedulePaint() {
  // Each poll says "fetching" at its start and takes it back at its end, and the one-second
  // tick asks for a redraw though nothing changed most of the time. Painting only what
  // differs from the screen, a while after it changed, keeps both off the display: a poll that
  // brings the values already shown paints nothing. A hidden or minimised window paints
  // nothing and waits for nothing: what changed is painted when it comes back.
  if (!isVisible() || isMinimized() || ScreenIsCurrent()) {
    paintSettle_.stop();
  } else if (!paintSettle_.isActive()) {
    // Not restarted by later changes: a stream of them is still painted every settle time.
    paintSettle_.start(paintSettleMs);
  }
}

void MainWindow::PaintChanges() {
  paintSettle_.stop();
  if (!controller_) return;  // still being made: nothing was shown yet
  // Marked dirty together, the changed controls are painted in one pass and reach the
  // display in one flush; the controls size themselves to their pictures first.
  antennaIndicator.UpdateIfChanged();
  batteryIndicator.UpdateIfChanged();
  connectionStrip.UpdateIfChanged();
  noticeBar.UpdateIfChanged();
  clientArea_.UpdateChangedDetailLines();
}

QRect MainWindow::DetailLineRect(std::size_t index) const {
  const QPoint origin(panelRect.left(), panelRect.height());
  return {origin.x(), origin.y() + kDetailLineTops.at(index), detailRect.width(),
          QFontMetrics(detailFont).height()};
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
  if (ending_) return RefusingAnswer(buttons);
  return services_.messages->Show(this, stringId, buttons, icon);
}

void MainWindow::OpenUrl(const std::string& url) {
  services_.urls->Open(QString::fromStdString(url));
}

void MainWindow::PostCommand(int commandId) {
  PostToUi([this, commandId] { OnCommand(commandId); });
}

void MainWindow::EndDialog() {
  ending_ = true;
  // Dialogs and boxes are modal to this window only, so the end can be asked for (the
  // tray menu, a signal) while one is open; nobody is left to answer them.
  CloseOpenDialogs();
  // The settings are saved while the window is still there to say what failed.
  if (!SaveBeforeEnd()) return;
  QDialog::reject();
}

void MainWindow::CloseOpenDialogs() {
  // Innermost first; bounded, in case one will not close.
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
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

void MainWindow::OnTimer(int id) {
  if (!destroying_.load()) controller_->OnTimer(id);
}

void MainWindow::accept() {}

void MainWindow::reject() {
  OnCancel();
}

void MainWindow::OnCancel() {
  // Without a tray a hidden window could not be reached again.
  if (controller_->settings.app_keep_task != 0 && !trayMissing_) {
    hide();
  } else {
    EndDialog();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Hiding or ending is OnCancel's decision; Qt's own close would count as the last window
  // closing.
  event->ignore();
  OnCancel();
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
  if (placesWindows_ && !isMinimized()) windowPos = pos();
}

void MainWindow::changeEvent(QEvent* event) {
  DialogBase::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    UpdateTrayMenu();
    if (!isMinimized()) PaintChanges();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  DialogBase::showEvent(event);
  UpdateTrayMenu();
  // What changed while the window was hidden is painted as it comes back.
  PaintChanges();
}

void MainWindow::hideEvent(QHideEvent* event) {
  DialogBase::hideEvent(event);
  UpdateTrayMenu();
}

void MainWindow::SaveSettingsAndRemoveIcon() {
  // An end through EndDialog saved already and told what failed; the window is going now, so
  // only the desktop can still be told.
  if (!endSaved_) {
    const SaveResult saved = SaveSettingsAtEnd();
    if (!SavedEnough(saved)) SendSaveFailureDesktopNotification(saved);
  }
  if (services_.trayIcon != nullptr) services_.trayIcon->Remove();
}

void MainWindow::OnSessionEnding() {
  if (!initialised_) return;
  // The icon stays: the log-off may still be cancelled, and a window kept in the
  // tray would otherwise be out of reach. The session will not wait for a box.
  const SaveResult saved = SaveSettingsAtEnd();
  if (!SavedEnough(saved)) SendSaveFailureDesktopNotification(saved);
}

SaveResult MainWindow::SaveSettingsAtEnd() {
  AppSettings& settings = controller_->settings;
  settings.window_pos_x = windowPos.x();
  settings.window_pos_y = windowPos.y();
  // The stored password is sealed again with the key from the keyring. A keyring that does
  // not answer at once must not keep the desktop waiting for the program to end: the
  // password then keeps its stored form and every other value is still written.
  const int usual = KeyringCallTimeout();
  SetKeyringCallTimeout(std::min(usual, kEndKeyringTimeoutMs));
  const SaveResult saved = SaveNow();
  SetKeyringCallTimeout(usual);
  return saved;
}

}  // namespace korvo
