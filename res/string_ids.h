// The names of the string table's texts (res/strings.cpp keeps them under these numbers).
// A name says what the text is and where it goes: kMsg a message box, kAsk a question box,
// kNotice the notice bar, kTip a line of the tray icon's tooltip, kDetail a detail line, kFace
// a font face, kTray an item of the tray menu; kReason, kAdvice and kCause fill a message.
// Texts shown in more than one place are named after what they say. Each text has its English
// in translations/korvo_en.ts under its name.
//
// Unscoped with an int underneath, so a name goes wherever a string number does (LoadString,
// FormatString, the command-line program's tables).
#pragma once

namespace korvo {

enum StringId : int {
  kNoString = 0,  // no message (a FilledMessage with nothing to tell)
  kSystemMenuAbout = 101,
  kDetailFirmware = 102,
  kDetailWanAddress = 103,
  kBatteryCaptionUnknown = 104,
  kBatteryCharging = 106,
  kBatteryCaptionPercent = 107,
  kAskOpenRouterPage = 108,  // a new firmware: the router's settings page?
  kAskReboot = 110,
  kAskStandby = 111,
  kMsgSocketsFailed = 114,
  kNoticeNone = 115,
  kNoticeReading = 116,
  kNoticeNewFirmware = 117,
  kNoticeMayBeOld = 118,
  kReadFailed = 119,  // the notice, the tooltip and the command line's status
  kNoticeNoAdminPassword = 120,
  kNoticeRebooting = 121,
  kStandingBy = 122,  // the notice and the tooltip
  kNoticeSwitching = 123,
  kLicences = 125,
  kTipConnection = 126,
  kProgramName = 127,  // window title, desktop notification title
  kFaceDetailLines = 129,
  kFaceNotice = 130,
  kFaceLink = 131,
  kTrayRestore = 132,
  kTrayMinimize = 133,
  kMsgNoTray = 134,
  kRadioWeak = 136,
  kRadioStrong = 137,
  kFaceBatteryCaption = 140,
  kTipRadio = 142,
  kTipBattery = 143,
  kNoticeRebootFailed = 144,
  kNoticeSwitchFailed = 145,
  kNoticeStandbyFailed = 146,
  kMsgValueRefused = 148,
  kDefaultRemoteUser = 149,
  kDefaultRemotePassword = 150,
  kMsgNoAdminPassword = 151,
  kDefaultHost = 152,
  kOnlineHelpUrl = 153,
  kNoticeChecking = 154,
  kCheckFailed = 155,  // the notice and its box
  kMsgCheckSucceeded = 156,
  kMsgSetAdminPasswordFailed = 157,
  kAskChangeAddress = 158,
  kDetailDomainName = 159,
  kDetailWifiWanLink = 160,
  kAskKeepTask = 161,
  kAskCheckInternet = 162,
  kMsgLowBattery = 163,  // also a desktop notification
  kMsgPasswordRefused = 165,
  kNoticeWrongAdminPassword = 166,
  kNoticeLowBattery = 167,
  kTipLowBattery = 168,
  kMsgKeyUnopened = 169,
  kReasonKeyMissing = 170,
  kReasonKeyRefused = 171,
  kReasonKeyDamaged = 172,
  kReasonKeyringFailed = 173,
  kReasonWrongKey = 174,
  kReasonValueDamaged = 175,
  kAdviceEnterAgain = 176,
  kAdviceMendKeyFile = 177,
  kAdviceUnlockKeyring = 178,
  kMsgFileNotSavedRunning = 179,
  kMsgFileNotSavedAtExit = 180,
  kMsgFileNotSavedUnattended = 181,
  kMsgPasswordNotSavedRunning = 182,
  kMsgPasswordNotSavedAtExit = 183,
  kMsgPasswordNotSavedUnattended = 184,
  kCauseDiskFull = 185,
  kCauseReadOnly = 186,
  kCausePermission = 187,
  kCauseUnreadable = 188,
  kCauseOther = 189,
  kCauseKeyNotMade = 190,
  kMsgNotLocal = 191,
  kMsgOtherRouter = 192,
  // The window's buttons, and the names the picture buttons are heard by.
  kButtonStandby = 200,
  kButtonReboot = 201,
  kButtonCheck = 202,
  kNameReload = 203,
  kNameSwitch = 204,
  kNameShowDetails = 205,
  kNameHideDetails = 206,
  // kName: what a screen reader hears for an indicator.
  kNameSignalUnknown = 207,
  kNameSignalLevel = 208,
  kNameNoSignal = 209,
  kNameBatteryUnknown = 210,
  kNameBatteryCharging = 211,
  kNameBatteryPercent = 212,
  kPercent = 213,     // a battery percentage in words: tooltip, screen reader, command line
  kNoInternet = 214,  // the strip's picture, its name, and the router's own text
  kNameOnPublicLan = 215,
  kNameCanSwitchToWimax = 216,
  kNameOnWimax = 217,
  kNameCanSwitchToLan = 218,
  kNameConnectionUnknown = 219,
  // kNotify: a desktop notification.
  kNotifyBatteryLeft = 220,  // follows kMsgLowBattery
  kNotifyStatusLost = 221,
  kNotifyStatusBack = 222,
  // kOptions: the settings dialog.
  kOptionsTitle = 223,
  kOptionsCancel = 224,
  kOptionsUser = 225,
  kOptionsPassword = 226,
  kOptionsAddress = 227,
  kOptionsLanguage = 228,
  kOptionsFollowDesktop = 229,
  kMsgLanguageNextStart = 230,
  kAboutTitle = 231,
  kAboutDetails = 232,
  kDetailsTitle = 233,
  // kHistory: the history window.
  kHistoryTitle = 234,
  kHistoryHour = 235,
  kHistoryDay = 236,
  kHistoryWeek = 237,
  kHistoryBattery = 238,
  kHistoryRadio = 239,
  kPublicLan = 240,  // the history's legend and the strip's picture
  kHistoryNotConnected = 241,
  kHistoryGaps = 242,
  kHistoryNoEstimate = 243,
  kHistoryMinutesLeft = 244,
  kHistoryHoursLeft = 245,
  // kRouter: texts the router sends, in its words (res/router_texts.h).
  kRouterInternetLan = 246,
  kRouterInternetWimax = 247,
  kRouterConnecting = 248,
  kWifiWanLinkOn = 249,  // the router's "enable" and "disable", as the detail line says them
  kWifiWanLinkOff = 250,
  // kMenu: the items of the menus (res/menus.cpp).
  kMenuSystem = 251,
  kMenuStartAtLogin = 252,
  kMenuKeepInTray = 253,
  kMenuNotifications = 254,
  kMenuHistory = 255,
  kMenuOptions = 256,
  kMenuExit = 257,
  kMenuHelp = 258,
  kMenuOnlineHelp = 259,
  kMenuAbout = 260,
  kTrayExit = 261,
  kOptionsAcceptNewRouter = 262,  // the settings dialog's check box after a router was replaced
};

}  // namespace korvo
