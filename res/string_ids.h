// The names of the string table's texts (res/strings.cpp keeps them under these numbers).
// A name says what the text is and where it goes: kMsg a message box, kAsk a question box,
// kNotice the notice bar, kTip a line of the tray icon's tooltip, kDetail a detail line, kFace
// a font face, kTray an item of the tray menu; kReason, kAdvice and kCause fill a message.
// Texts shown in more than one place are named after what they say.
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
};

}  // namespace korvo
