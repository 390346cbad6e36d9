<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Korvo</name>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <comment>kSystemMenuAbout</comment>
        <extracomment>String 101: The window menu&apos;s item that opens the About dialog; &amp; marks the access key.</extracomment>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>ファームウェアバージョン： %s</source>
        <comment>kDetailFirmware</comment>
        <extracomment>String 102: A detail line of the main window; %s is the router&apos;s firmware version. Keep it short: the line is 300 pixels wide.</extracomment>
        <translation>Firmware version: %s</translation>
    </message>
    <message>
        <source>WAN側IPアドレス： %s</source>
        <comment>kDetailWanAddress</comment>
        <extracomment>String 103: A detail line; %s is the router&apos;s WAN address and netmask (&quot;10.0.0.2/255.255.255.0&quot;).</extracomment>
        <translation>WAN IP address: %s</translation>
    </message>
    <message>
        <source>充電中</source>
        <comment>kBatteryCharging</comment>
        <extracomment>String 106: The battery is charging: the tooltip&apos;s battery line, the history&apos;s legend and estimate.</extracomment>
        <translation>Charging</translation>
    </message>
    <message>
        <source>新しいファームウェアがあります。
ルーターの設定画面を表示しますか？</source>
        <comment>kAskOpenRouterPage</comment>
        <extracomment>String 108: Question box at start-up when the router announces new firmware.</extracomment>
        <translation>New firmware is available.
Open the router&apos;s settings page?</translation>
    </message>
    <message>
        <source>再起動を実行しますか？</source>
        <comment>kAskReboot</comment>
        <extracomment>String 110: Question box before a reboot; also korvo-wimax reboot&apos;s question.</extracomment>
        <translation>Reboot the router?</translation>
    </message>
    <message>
        <source>休止状態に移行して、アプリケーションを終了します。実行しますか？</source>
        <comment>kAskStandby</comment>
        <extracomment>String 111: Question box before standby.</extracomment>
        <translation>The router goes into standby and this program ends. Go ahead?</translation>
    </message>
    <message>
        <source>Windows ソケットの初期化に失敗しました。</source>
        <comment>kMsgSocketsFailed</comment>
        <extracomment>String 114: An error box of the Windows version, kept with its table.</extracomment>
        <translation>Windows Sockets could not be initialised.</translation>
    </message>
    <message>
        <source>取得中...</source>
        <comment>kNoticeReading</comment>
        <extracomment>String 116: The notice bar while the status is being read.</extracomment>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>新しいファームウェアがあります。</source>
        <comment>kNoticeNewFirmware</comment>
        <extracomment>String 117: The notice bar; also a line of korvo-wimax status.</extracomment>
        <translation>New firmware is available.</translation>
    </message>
    <message>
        <source>最新の情報でない可能性があります。</source>
        <comment>kNoticeMayBeOld</comment>
        <extracomment>String 118: The notice bar after a failed read while older values are still shown.</extracomment>
        <translation>The status may be out of date.</translation>
    </message>
    <message>
        <source>情報の取得に失敗しました。</source>
        <comment>kReadFailed</comment>
        <extracomment>String 119: The notice bar and the tooltip; korvo-wimax status&apos;s message on failure.</extracomment>
        <translation>The status could not be read.</translation>
    </message>
    <message>
        <source>管理者パスワードが設定されていません。</source>
        <comment>kNoticeNoAdminPassword</comment>
        <extracomment>String 120: The notice bar: the router has no administrator password yet.</extracomment>
        <translation>No administrator password is set.</translation>
    </message>
    <message>
        <source>再起動中...</source>
        <comment>kNoticeRebooting</comment>
        <extracomment>String 121: The notice bar; korvo-wimax reboot&apos;s message when it is sent.</extracomment>
        <translation>Rebooting...</translation>
    </message>
    <message>
        <source>休止状態中</source>
        <comment>kStandingBy</comment>
        <extracomment>String 122: The notice bar and the tooltip; korvo-wimax standby&apos;s message.</extracomment>
        <translation>In standby</translation>
    </message>
    <message>
        <source>切替中...</source>
        <comment>kNoticeSwitching</comment>
        <extracomment>String 123: The notice bar; korvo-wimax switch&apos;s message.</extracomment>
        <translation>Switching...</translation>
    </message>
    <message>
        <source>■Qt Ver.6
Copyright (C) The Qt Company Ltd. and other contributors.

This program uses the Qt libraries (Qt Core, Qt GUI, Qt Widgets) under the GNU Lesser General Public License version 3 (LGPLv3). They are linked dynamically: you may replace them with your own modified versions. The licence text is at https://www.gnu.org/licenses/lgpl-3.0.html and the source code of Qt at https://download.qt.io/.

■libsodium Ver.1.0
Copyright (c) 2013-2017 Frank Denis &lt;j at pureftpd dot org&gt;

ISC License

Permission to use, copy, modify, and/or distribute this software for any purpose with or without fee is hereby granted, provided that the above copyright notice and this permission notice appear in all copies.

THE SOFTWARE IS PROVIDED &quot;AS IS&quot; AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.

■IPAフォント (IPAGothic, IPAPGothic) Ver.003.03
Copyright (C) Information-technology Promotion Agency, Japan (IPA)

The IPA Fonts are used under the IPA Font License Agreement v1.0, which is at https://moji.or.jp/ipafont/license/. They are the unmodified fonts of their distribution.

■DejaVu Fonts (DejaVu Sans) Ver.2.37
Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of Bitstream, Inc.
DejaVu changes are in the public domain.

The DejaVu fonts are used under the Bitstream Vera Fonts licence with the DejaVu additions, which is at https://dejavu-fonts.github.io/License.html. They are the unmodified fonts of their distribution.</source>
        <comment>kLicences</comment>
        <extracomment>String 125: The licence notices of the details window (About &gt; Details...). Keep the notices themselves as they are.</extracomment>
        <translation>■Qt Ver.6
Copyright (C) The Qt Company Ltd. and other contributors.

This program uses the Qt libraries (Qt Core, Qt GUI, Qt Widgets) under the GNU Lesser General Public License version 3 (LGPLv3). They are linked dynamically: you may replace them with your own modified versions. The licence text is at https://www.gnu.org/licenses/lgpl-3.0.html and the source code of Qt at https://download.qt.io/.

■libsodium Ver.1.0
Copyright (c) 2013-2017 Frank Denis &lt;j at pureftpd dot org&gt;

ISC License

Permission to use, copy, modify, and/or distribute this software for any purpose with or without fee is hereby granted, provided that the above copyright notice and this permission notice appear in all copies.

THE SOFTWARE IS PROVIDED &quot;AS IS&quot; AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.

■IPA Fonts (IPAGothic, IPAPGothic) Ver.003.03
Copyright (C) Information-technology Promotion Agency, Japan (IPA)

The IPA Fonts are used under the IPA Font License Agreement v1.0, which is at https://moji.or.jp/ipafont/license/. They are the unmodified fonts of their distribution.

■DejaVu Fonts (DejaVu Sans) Ver.2.37
Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a trademark of Bitstream, Inc.
DejaVu changes are in the public domain.

The DejaVu fonts are used under the Bitstream Vera Fonts licence with the DejaVu additions, which is at https://dejavu-fonts.github.io/License.html. They are the unmodified fonts of their distribution.</translation>
    </message>
    <message>
        <source>接続状態： %s</source>
        <comment>kTipConnection</comment>
        <extracomment>String 126: The tooltip&apos;s first line and korvo-wimax status&apos;s first line; %s is the router&apos;s connection text.</extracomment>
        <translation>Connection: %s</translation>
    </message>
    <message>
        <source>元のサイズに戻す(&amp;R)</source>
        <comment>kTrayRestore</comment>
        <extracomment>String 132: The tray menu&apos;s first item while the window is hidden or minimised.</extracomment>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <comment>kTrayMinimize</comment>
        <extracomment>String 133: The tray menu&apos;s first item while the window is shown. Its access key must differ from Exit&apos;s.</extracomment>
        <translation>Mi&amp;nimize</translation>
    </message>
    <message>
        <source>通知領域にアイコンを登録できませんでした。</source>
        <comment>kMsgNoTray</comment>
        <extracomment>String 134: Warning box when the desktop has no notification area.</extracomment>
        <translation>The icon could not be added to the notification area.</translation>
    </message>
    <message>
        <source>弱い</source>
        <comment>kRadioWeak</comment>
        <extracomment>String 136: The tooltip&apos;s signal: levels 0 to 3. Fills &quot;Signal: %s&quot;.</extracomment>
        <translation>weak</translation>
    </message>
    <message>
        <source>強い</source>
        <comment>kRadioStrong</comment>
        <extracomment>String 137: The tooltip&apos;s signal: levels 4 to 6.</extracomment>
        <translation>strong</translation>
    </message>
    <message>
        <source>通信強度： %s</source>
        <comment>kTipRadio</comment>
        <extracomment>String 142: A tooltip line and a korvo-wimax status line; %s is weak or strong (and the level).</extracomment>
        <translation>Signal: %s</translation>
    </message>
    <message>
        <source>バッテリ残量： %s</source>
        <comment>kTipBattery</comment>
        <extracomment>String 143: A tooltip line and a korvo-wimax status line; %s is the percentage or Charging.</extracomment>
        <translation>Battery: %s</translation>
    </message>
    <message>
        <source>再起動に失敗しました。</source>
        <comment>kNoticeRebootFailed</comment>
        <extracomment>String 144: The notice bar; korvo-wimax reboot&apos;s message on failure.</extracomment>
        <translation>The reboot failed.</translation>
    </message>
    <message>
        <source>切替に失敗しました。</source>
        <comment>kNoticeSwitchFailed</comment>
        <extracomment>String 145: The notice bar; korvo-wimax switch&apos;s message on failure.</extracomment>
        <translation>The switch failed.</translation>
    </message>
    <message>
        <source>休止状態に失敗しました。</source>
        <comment>kNoticeStandbyFailed</comment>
        <extracomment>String 146: The notice bar; korvo-wimax standby&apos;s message on failure.</extracomment>
        <translation>Standby failed.</translation>
    </message>
    <message>
        <source>ログインパスワードが長すぎます。
64文字以内で半角英数、ハイフン、アンダースコアが有効です。</source>
        <comment>kMsgValueRefused</comment>
        <extracomment>String 148: Error box when the administrator password cannot be saved: more than 64 characters.</extracomment>
        <translation>The login password is too long.
Use at most 64 letters, digits, hyphens and underscores.</translation>
    </message>
    <message>
        <source>管理者パスワードが設定されていません。
管理者パスワードを設定してください。</source>
        <comment>kMsgNoAdminPassword</comment>
        <extracomment>String 151: Box before the settings dialog asks for the router&apos;s first administrator password.</extracomment>
        <translation>No administrator password is set.
Please set the administrator password.</translation>
    </message>
    <message>
        <source>接続確認中...</source>
        <comment>kNoticeChecking</comment>
        <extracomment>String 154: The notice bar while the internet check runs.</extracomment>
        <translation>Checking the connection...</translation>
    </message>
    <message>
        <source>接続確認に失敗しました。</source>
        <comment>kCheckFailed</comment>
        <extracomment>String 155: The notice bar and its box; korvo-wimax check&apos;s message on failure.</extracomment>
        <translation>The connection check failed.</translation>
    </message>
    <message>
        <source>接続確認に成功しました。</source>
        <comment>kMsgCheckSucceeded</comment>
        <extracomment>String 156: Box after the internet check; korvo-wimax check&apos;s message.</extracomment>
        <translation>The connection check succeeded.</translation>
    </message>
    <message>
        <source>ルーターの管理者パスワードの設定に失敗しました。</source>
        <comment>kMsgSetAdminPasswordFailed</comment>
        <extracomment>String 157: Error box of the first-password setup.</extracomment>
        <translation>The router&apos;s administrator password could not be set.</translation>
    </message>
    <message>
        <source>接続先IPアドレスを変更しますか？</source>
        <comment>kAskChangeAddress</comment>
        <extracomment>String 158: Question box when OK in the settings dialog changes the address.</extracomment>
        <translation>Change the router&apos;s IP address?</translation>
    </message>
    <message>
        <source>ドメイン名：　%s</source>
        <comment>kDetailDomainName</comment>
        <extracomment>String 159: A detail line; %s is the router&apos;s domain name.</extracomment>
        <translation>Domain name: %s</translation>
    </message>
    <message>
        <source>WiFi WAN側連動：　%s</source>
        <comment>kDetailWifiWanLink</comment>
        <extracomment>String 160: A detail line; %s is on or off.</extracomment>
        <translation>WiFi WAN link: %s</translation>
    </message>
    <message>
        <source>常駐するとバッテリー消費が多くなります。
よろしいですか？</source>
        <comment>kAskKeepTask</comment>
        <extracomment>String 161: Question box when the user switches Keep in notification area on.</extracomment>
        <translation>Staying in the notification area uses more battery.
Do you want that?</translation>
    </message>
    <message>
        <source>インターネット接続確認を実行しますか？</source>
        <comment>kAskCheckInternet</comment>
        <extracomment>String 162: Question box before the internet check.</extracomment>
        <translation>Check the internet connection?</translation>
    </message>
    <message>
        <source>バッテリ残量が低下しています。</source>
        <comment>kMsgLowBattery</comment>
        <extracomment>String 163: Warning box and desktop notification at 20 %.</extracomment>
        <translation>The battery is low.</translation>
    </message>
    <message>
        <source>パスワードの認証に失敗しました。
ルーターに設定したパスワードを入力してください。</source>
        <comment>kMsgPasswordRefused</comment>
        <extracomment>String 165: Error box when the router refuses the administrator password.</extracomment>
        <translation>The password was not accepted.
Enter the password that is set on the router.</translation>
    </message>
    <message>
        <source>管理者パスワードが違います。</source>
        <comment>kNoticeWrongAdminPassword</comment>
        <extracomment>String 166: The notice bar when the router refuses the administrator password.</extracomment>
        <translation>Wrong administrator password.</translation>
    </message>
    <message>
        <source>バッテリ残量が低下しています。</source>
        <comment>kNoticeLowBattery</comment>
        <extracomment>String 167: The notice bar at 20 % or less.</extracomment>
        <translation>The battery is low.</translation>
    </message>
    <message>
        <source>バッテリ残量が低下しています。</source>
        <comment>kTipLowBattery</comment>
        <extracomment>String 168: The tooltip&apos;s last line at 20 % or less.</extracomment>
        <translation>The battery is low.</translation>
    </message>
    <message>
        <source>保存されている管理者パスワードを開けませんでした。
場所： %s
%s
%s</source>
        <comment>kMsgKeyUnopened</comment>
        <extracomment>String 169: Error box after start-up; %s: where its key was looked for, why, and what to do (the reasons and advice below).</extracomment>
        <translation>The stored administrator password could not be opened.
Where: %s
%s
%s</translation>
    </message>
    <message>
        <source>パスワードの鍵が見つかりません。</source>
        <comment>kReasonKeyMissing</comment>
        <extracomment>String 170: Why the stored password cannot be opened (fills the box above).</extracomment>
        <translation>The password&apos;s key is not there.</translation>
    </message>
    <message>
        <source>鍵ファイルは、自分だけが読み書きできる通常のファイル（モード 0600）でなければ使用できません。</source>
        <comment>kReasonKeyRefused</comment>
        <extracomment>String 171: Why: the key file&apos;s mode or owner.</extracomment>
        <translation>The key file can be used only as a regular file that you alone can read and write (mode 0600).</translation>
    </message>
    <message>
        <source>鍵ファイルが壊れているか、読み取れません。</source>
        <comment>kReasonKeyDamaged</comment>
        <extracomment>String 172: Why: a damaged key file.</extracomment>
        <translation>The key file is damaged or cannot be read.</translation>
    </message>
    <message>
        <source>キーリングが応答しないか、ロックされています。</source>
        <comment>kReasonKeyringFailed</comment>
        <extracomment>String 173: Why: the desktop keyring.</extracomment>
        <translation>The keyring does not answer or is locked.</translation>
    </message>
    <message>
        <source>この鍵では開けません（別の鍵で保存されたか、保存後に変更されています）。</source>
        <comment>kReasonWrongKey</comment>
        <extracomment>String 174: Why: the wrong key.</extracomment>
        <translation>This key does not open it (it was stored with another key, or changed after it was stored).</translation>
    </message>
    <message>
        <source>保存されている値が壊れています。</source>
        <comment>kReasonValueDamaged</comment>
        <extracomment>String 175: Why: a damaged value in the settings file.</extracomment>
        <translation>The stored value is damaged.</translation>
    </message>
    <message>
        <source>設定画面で管理者パスワードを入力し直してください。</source>
        <comment>kAdviceEnterAgain</comment>
        <extracomment>String 176: What to do; Options is the System menu&apos;s item.</extracomment>
        <translation>Enter the administrator password again in Options.</translation>
    </message>
    <message>
        <source>鍵ファイルを直すか、設定画面で管理者パスワードを入力し直してください。</source>
        <comment>kAdviceMendKeyFile</comment>
        <extracomment>String 177: What to do about a refused key file.</extracomment>
        <translation>Mend the key file, or enter the administrator password again in Options.</translation>
    </message>
    <message>
        <source>キーリングのロックを解除してアプリケーションを起動し直すか、設定画面で管理者パスワードを入力し直してください。</source>
        <comment>kAdviceUnlockKeyring</comment>
        <extracomment>String 178: What to do about the keyring.</extracomment>
        <translation>Unlock the keyring and start the program again, or enter the administrator password again in Options.</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。
保存先： %s
原因： %s
新しい設定はアプリケーションを終了するまで使われます。
もう一度保存しますか？</source>
        <comment>kMsgFileNotSavedRunning</comment>
        <extracomment>String 179: Retry box of a failed save while the program runs; %s: the file, the cause.</extracomment>
        <translation>The settings could not be saved.
File: %s
Cause: %s
The new settings are used until the program ends.
Save again?</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。
保存先： %s
原因： %s
このまま終了すると、変更した設定は保存されません。
もう一度保存しますか？</source>
        <comment>kMsgFileNotSavedAtExit</comment>
        <extracomment>String 180: Retry box of a failed save at the exit.</extracomment>
        <translation>The settings could not be saved.
File: %s
Cause: %s
If the program ends now, the changed settings are not saved.
Save again?</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。
保存先： %s
原因： %s</source>
        <comment>kMsgFileNotSavedUnattended</comment>
        <extracomment>String 181: Desktop notification of a failed save at the end of the session.</extracomment>
        <translation>The settings could not be saved.
File: %s
Cause: %s</translation>
    </message>
    <message>
        <source>管理者パスワードを保存できませんでした。ほかの設定は保存しました。
鍵の場所： %s
原因： %s
新しいパスワードはアプリケーションを終了するまで使われます。
もう一度保存しますか？</source>
        <comment>kMsgPasswordNotSavedRunning</comment>
        <extracomment>String 182: Retry box: the password could not be sealed while the program runs; %s: where its key was looked for, the cause.</extracomment>
        <translation>The administrator password could not be saved; the other settings were saved.
Key: %s
Cause: %s
The new password is used until the program ends.
Save again?</translation>
    </message>
    <message>
        <source>管理者パスワードを保存できませんでした。ほかの設定は保存しました。
鍵の場所： %s
原因： %s
このまま終了すると、新しいパスワードは保存されません。
もう一度保存しますか？</source>
        <comment>kMsgPasswordNotSavedAtExit</comment>
        <extracomment>String 183: The same at the exit.</extracomment>
        <translation>The administrator password could not be saved; the other settings were saved.
Key: %s
Cause: %s
If the program ends now, the new password is not saved.
Save again?</translation>
    </message>
    <message>
        <source>管理者パスワードを保存できませんでした。ほかの設定は保存しました。
鍵の場所： %s
原因： %s</source>
        <comment>kMsgPasswordNotSavedUnattended</comment>
        <extracomment>String 184: The same as a desktop notification at the end of the session.</extracomment>
        <translation>The administrator password could not be saved; the other settings were saved.
Key: %s
Cause: %s</translation>
    </message>
    <message>
        <source>ディスクの空き容量がありません。</source>
        <comment>kCauseDiskFull</comment>
        <extracomment>String 185: Cause of a failed save.</extracomment>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです。</source>
        <comment>kCauseReadOnly</comment>
        <extracomment>String 186: Cause of a failed save.</extracomment>
        <translation>The file system is read-only.</translation>
    </message>
    <message>
        <source>書き込む権限がありません。</source>
        <comment>kCausePermission</comment>
        <extracomment>String 187: Cause of a failed save.</extracomment>
        <translation>There is no permission to write.</translation>
    </message>
    <message>
        <source>今のファイルを読み取れないため、置き換えていません（%s）。</source>
        <comment>kCauseUnreadable</comment>
        <extracomment>String 188: Cause of a failed save; %s is the system&apos;s message.</extracomment>
        <translation>The file there now cannot be read, so it was not replaced (%s).</translation>
    </message>
    <message>
        <source>書き込みに失敗しました（%s）。</source>
        <comment>kCauseOther</comment>
        <extracomment>String 189: Cause of a failed save; %s is the system&apos;s message.</extracomment>
        <translation>Writing failed (%s).</translation>
    </message>
    <message>
        <source>鍵を作成できませんでした（%s）。</source>
        <comment>kCauseKeyNotMade</comment>
        <extracomment>String 190: Cause of a failed password save; %s is the system&apos;s message.</extracomment>
        <translation>No key could be made (%s).</translation>
    </message>
    <message>
        <source>接続先「%s」が、ローカルネットワークの外のアドレス（%s）を指しています。
安全のため接続せず、パスワードは送信していません。
ルーターのIPアドレスを設定画面の接続先に入力すると、そのアドレスに接続します。</source>
        <comment>kMsgNotLocal</comment>
        <extracomment>String 191: Error box: the router&apos;s name resolved outside the local network; %s: the name, the address.</extracomment>
        <translation>The router address &quot;%s&quot; points to an address outside the local network (%s).
To be safe, nothing was connected to and no password was sent.
Enter the router&apos;s IP address in Options to connect to that address.</translation>
    </message>
    <message>
        <source>接続先「%s」（%s）で応答したのは、登録済みのルーターとは別の機器（%s）です。
安全のため、パスワードは送信していません。
ルーターを交換した場合は、設定画面で「新しいルーターを登録する」にチェックを入れてください。</source>
        <comment>kMsgOtherRouter</comment>
        <extracomment>String 192: Error box: another device than the remembered router answered at the router&apos;s name; %s: the name, the address, the device&apos;s hardware address.</extracomment>
        <translation>Another device than the registered router answered at &quot;%s&quot; (%s): %s.
To be safe, no password was sent.
If you replaced the router, tick &quot;Accept a new router&quot; in Options.</translation>
    </message>
    <message>
        <source>休止状態(&amp;T)</source>
        <comment>kButtonStandby</comment>
        <extracomment>String 200: A button of the detail area (about 60 pixels wide). The access key must stay unused by the menu bar and the other buttons.</extracomment>
        <translation>S&amp;tandby</translation>
    </message>
    <message>
        <source>再起動(&amp;R)</source>
        <comment>kButtonReboot</comment>
        <extracomment>String 201: A button of the detail area (about 60 pixels wide).</extracomment>
        <translation>&amp;Reboot</translation>
    </message>
    <message>
        <source>接続確認(&amp;C)</source>
        <comment>kButtonCheck</comment>
        <extracomment>String 202: A button of the detail area (about 60 pixels wide): the internet check.</extracomment>
        <translation>&amp;Check</translation>
    </message>
    <message>
        <source>再読み込み</source>
        <comment>kNameReload</comment>
        <extracomment>String 203: The name a screen reader gives the reload picture button.</extracomment>
        <translation>Reload</translation>
    </message>
    <message>
        <source>接続先の切り替え</source>
        <comment>kNameSwitch</comment>
        <extracomment>String 204: Screen reader name of the switch picture button.</extracomment>
        <translation>Switch connection</translation>
    </message>
    <message>
        <source>詳細の表示</source>
        <comment>kNameShowDetails</comment>
        <extracomment>String 205: Screen reader name of the details picture button while the details are hidden.</extracomment>
        <translation>Show details</translation>
    </message>
    <message>
        <source>詳細を閉じる</source>
        <comment>kNameHideDetails</comment>
        <extracomment>String 206: The same while the details are shown.</extracomment>
        <translation>Hide details</translation>
    </message>
    <message>
        <source>電波レベル 不明</source>
        <comment>kNameSignalUnknown</comment>
        <extracomment>String 207: Screen reader name of the antenna while there is no reading.</extracomment>
        <translation>Signal level unknown</translation>
    </message>
    <message>
        <source>電波レベル %s</source>
        <comment>kNameSignalLevel</comment>
        <extracomment>String 208: Screen reader name of the antenna; %s is the number of lit bars, 0 to 5.</extracomment>
        <translation>Signal level %s</translation>
    </message>
    <message>
        <source>電波レベル 圏外</source>
        <comment>kNameNoSignal</comment>
        <extracomment>String 209: Screen reader name of the antenna: a reading that lights no bar.</extracomment>
        <translation>No signal</translation>
    </message>
    <message>
        <source>バッテリ残量 不明</source>
        <comment>kNameBatteryUnknown</comment>
        <extracomment>String 210: Screen reader name of the battery gauge while there is no reading.</extracomment>
        <translation>Battery unknown</translation>
    </message>
    <message>
        <source>バッテリ残量 充電中</source>
        <comment>kNameBatteryCharging</comment>
        <extracomment>String 211: The same while charging.</extracomment>
        <translation>Battery charging</translation>
    </message>
    <message>
        <source>バッテリ残量 %s</source>
        <comment>kNameBatteryPercent</comment>
        <extracomment>String 212: The same with the percentage; %s is &quot;70%&quot; (the percentage below).</extracomment>
        <translation>Battery %s</translation>
    </message>
    <message>
        <source>%d％</source>
        <comment>kPercent</comment>
        <extracomment>String 213: A battery percentage; %d is the number.</extracomment>
        <translation>%d%</translation>
    </message>
    <message>
        <source>インターネット未接続</source>
        <comment>kNoInternet</comment>
        <extracomment>String 214: The connection strip&apos;s picture and its screen reader name; also the router&apos;s text for it.</extracomment>
        <translation>No internet connection</translation>
    </message>
    <message>
        <source>公衆無線LAN で接続中</source>
        <comment>kNameOnPublicLan</comment>
        <extracomment>String 215: Screen reader name of the connection strip.</extracomment>
        <translation>Connected over public wireless LAN</translation>
    </message>
    <message>
        <source>WiMAX に切り替えられます</source>
        <comment>kNameCanSwitchToWimax</comment>
        <extracomment>String 216: Screen reader description of the connection strip.</extracomment>
        <translation>Can switch to WiMAX</translation>
    </message>
    <message>
        <source>WiMAX で接続中</source>
        <comment>kNameOnWimax</comment>
        <extracomment>String 217: Screen reader name of the connection strip.</extracomment>
        <translation>Connected over WiMAX</translation>
    </message>
    <message>
        <source>公衆無線LAN に切り替えられます</source>
        <comment>kNameCanSwitchToLan</comment>
        <extracomment>String 218: Screen reader description of the connection strip.</extracomment>
        <translation>Can switch to public wireless LAN</translation>
    </message>
    <message>
        <source>接続状態 不明</source>
        <comment>kNameConnectionUnknown</comment>
        <extracomment>String 219: Screen reader name of the empty connection strip.</extracomment>
        <translation>Connection unknown</translation>
    </message>
    <message>
        <source>（残り %s%%）</source>
        <comment>kNotifyBatteryLeft</comment>
        <extracomment>String 220: Follows &quot;The battery is low.&quot; in the desktop notification; %s is the percentage, %% a percent sign.</extracomment>
        <translation> (%s%% left)</translation>
    </message>
    <message>
        <source>ルーターから情報を取得できなくなりました。</source>
        <comment>kNotifyStatusLost</comment>
        <extracomment>String 221: Desktop notification.</extracomment>
        <translation>The router&apos;s status can no longer be read.</translation>
    </message>
    <message>
        <source>ルーターから再び情報を取得できました。</source>
        <comment>kNotifyStatusBack</comment>
        <extracomment>String 222: Desktop notification.</extracomment>
        <translation>The router&apos;s status can be read again.</translation>
    </message>
    <message>
        <source>環境設定</source>
        <comment>kOptionsTitle</comment>
        <extracomment>String 223: The settings dialog&apos;s title.</extracomment>
        <translation>Options</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <comment>kOptionsCancel</comment>
        <extracomment>String 224: The settings dialog&apos;s Cancel button (about 90 pixels wide).</extracomment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ユーザID ：</source>
        <comment>kOptionsUser</comment>
        <extracomment>String 225: Label of the settings dialog (about 110 pixels; a longer one widens the dialog).</extracomment>
        <translation>User ID:</translation>
    </message>
    <message>
        <source>ログインパスワード ：</source>
        <comment>kOptionsPassword</comment>
        <extracomment>String 226: Label of the settings dialog: the router&apos;s administrator password.</extracomment>
        <translation>Login password:</translation>
    </message>
    <message>
        <source>接続先IPアドレス ：</source>
        <comment>kOptionsAddress</comment>
        <extracomment>String 227: Label of the settings dialog: the router&apos;s IP address or host.</extracomment>
        <translation>Router address:</translation>
    </message>
    <message>
        <source>表示言語 ：</source>
        <comment>kOptionsLanguage</comment>
        <extracomment>String 228: Label of the settings dialog&apos;s language list.</extracomment>
        <translation>Language:</translation>
    </message>
    <message>
        <source>デスクトップに合わせる</source>
        <comment>kOptionsFollowDesktop</comment>
        <extracomment>String 229: The language list&apos;s first choice: follow the desktop&apos;s language.</extracomment>
        <translation>Same as the desktop</translation>
    </message>
    <message>
        <source>表示言語は、次にアプリケーションを起動したときから変わります。</source>
        <comment>kMsgLanguageNextStart</comment>
        <extracomment>String 230: Box after OK when the language was changed.</extracomment>
        <translation>The new language is used from the next start of the program.</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <comment>kAboutTitle</comment>
        <extracomment>String 231: The About dialog&apos;s title.</extracomment>
        <translation>About</translation>
    </message>
    <message>
        <source>詳細...</source>
        <comment>kAboutDetails</comment>
        <extracomment>String 232: The About dialog&apos;s link to the licence notices (about 50 pixels wide).</extracomment>
        <translation>Details...</translation>
    </message>
    <message>
        <source>詳細情報</source>
        <comment>kDetailsTitle</comment>
        <extracomment>String 233: The title of the licence notices&apos; window.</extracomment>
        <translation>Details</translation>
    </message>
    <message>
        <source>履歴</source>
        <comment>kHistoryTitle</comment>
        <extracomment>String 234: The history window&apos;s title.</extracomment>
        <translation>History</translation>
    </message>
    <message>
        <source>1時間</source>
        <comment>kHistoryHour</comment>
        <extracomment>String 235: A span button of the history window.</extracomment>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>24時間</source>
        <comment>kHistoryDay</comment>
        <extracomment>String 236: A span button of the history window.</extracomment>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7日</source>
        <comment>kHistoryWeek</comment>
        <extracomment>String 237: A span button of the history window.</extracomment>
        <translation>7 days</translation>
    </message>
    <message>
        <source>バッテリ残量</source>
        <comment>kHistoryBattery</comment>
        <extracomment>String 238: The history chart&apos;s upper heading.</extracomment>
        <translation>Battery</translation>
    </message>
    <message>
        <source>電波レベルと接続</source>
        <comment>kHistoryRadio</comment>
        <extracomment>String 239: The history chart&apos;s lower heading.</extracomment>
        <translation>Signal level and connection</translation>
    </message>
    <message>
        <source>公衆無線LAN</source>
        <comment>kPublicLan</comment>
        <extracomment>String 240: The history&apos;s legend and the connection strip&apos;s right word (about 60 pixels).</extracomment>
        <translation>Public WLAN</translation>
    </message>
    <message>
        <source>未接続</source>
        <comment>kHistoryNotConnected</comment>
        <extracomment>String 241: The history&apos;s legend.</extracomment>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>空白: ルーターに接続できなかった時間</source>
        <comment>kHistoryGaps</comment>
        <extracomment>String 242: The history&apos;s footer, right of the legend: gaps in the chart are times the router could not be read.</extracomment>
        <translation>Gaps: router not reachable</translation>
    </message>
    <message>
        <source>残り時間: 推定できません</source>
        <comment>kHistoryNoEstimate</comment>
        <extracomment>String 243: The history window&apos;s estimate of the battery.</extracomment>
        <translation>Time left: cannot be estimated</translation>
    </message>
    <message>
        <source>残り約 %s分</source>
        <comment>kHistoryMinutesLeft</comment>
        <extracomment>String 244: The battery estimate; %s is minutes.</extracomment>
        <translation>About %s min left</translation>
    </message>
    <message>
        <source>残り約 %s時間%s分</source>
        <comment>kHistoryHoursLeft</comment>
        <extracomment>String 245: The battery estimate; %s are hours and minutes.</extracomment>
        <translation>About %s h %s min left</translation>
    </message>
    <message>
        <source>インターネット利用可能(公衆無線LAN)</source>
        <comment>kRouterInternetLan</comment>
        <extracomment>String 246: The router&apos;s connection text, shown in the tooltip and by korvo-wimax status.</extracomment>
        <translation>Internet available (public wireless LAN)</translation>
    </message>
    <message>
        <source>インターネット利用可能(WiMAX)</source>
        <comment>kRouterInternetWimax</comment>
        <extracomment>String 247: The router&apos;s connection text.</extracomment>
        <translation>Internet available (WiMAX)</translation>
    </message>
    <message>
        <source>接続処理中</source>
        <comment>kRouterConnecting</comment>
        <extracomment>String 248: The router&apos;s connection text while it connects.</extracomment>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>する</source>
        <comment>kWifiWanLinkOn</comment>
        <extracomment>String 249: The WiFi WAN link detail: the router&apos;s enable.</extracomment>
        <translation>on</translation>
    </message>
    <message>
        <source>しない</source>
        <comment>kWifiWanLinkOff</comment>
        <extracomment>String 250: The WiFi WAN link detail: the router&apos;s disable.</extracomment>
        <translation>off</translation>
    </message>
    <message>
        <source>システム(&amp;S)</source>
        <comment>kMenuSystem</comment>
        <extracomment>String 251: The menu bar&apos;s first menu. Access keys: every item of a menu needs its own, and the menu bar&apos;s must differ from the window&apos;s buttons (T, R, C, G, W, D).</extracomment>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>ログイン時に自動起動(&amp;A)</source>
        <comment>kMenuStartAtLogin</comment>
        <extracomment>String 252: Item of the System menu (a check mark): an autostart entry.</extracomment>
        <translation>Start at &amp;login</translation>
    </message>
    <message>
        <source>タスクトレイに常駐(&amp;T)</source>
        <comment>kMenuKeepInTray</comment>
        <extracomment>String 253: Item of the System menu (a check mark): closing the window hides it.</extracomment>
        <translation>&amp;Keep in notification area</translation>
    </message>
    <message>
        <source>デスクトップ通知(&amp;N)</source>
        <comment>kMenuNotifications</comment>
        <extracomment>String 254: Item of the System menu (a check mark).</extracomment>
        <translation>Desktop &amp;notifications</translation>
    </message>
    <message>
        <source>履歴...(&amp;Y)</source>
        <comment>kMenuHistory</comment>
        <extracomment>String 255: Item of the System menu: the history window.</extracomment>
        <translation>&amp;History...</translation>
    </message>
    <message>
        <source>設定...(&amp;S)</source>
        <comment>kMenuOptions</comment>
        <extracomment>String 256: Item of the System menu: the settings dialog.</extracomment>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>アプリケーションの終了(&amp;X)</source>
        <comment>kMenuExit</comment>
        <extracomment>String 257: Item of the System menu: ends the program.</extracomment>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <comment>kMenuHelp</comment>
        <extracomment>String 258: The menu bar&apos;s second menu.</extracomment>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>オンラインヘルプ(&amp;H)</source>
        <comment>kMenuOnlineHelp</comment>
        <extracomment>String 259: Item of the Help menu.</extracomment>
        <translation>&amp;Online help</translation>
    </message>
    <message>
        <source>バージョン情報...(&amp;A)</source>
        <comment>kMenuAbout</comment>
        <extracomment>String 260: Item of the Help menu.</extracomment>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <comment>kTrayExit</comment>
        <extracomment>String 261: The tray menu&apos;s last item.</extracomment>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>新しいルーターを登録する</source>
        <comment>kOptionsAcceptNewRouter</comment>
        <extracomment>String 262: A check box of the settings dialog, beside OK and Cancel (about 140 dialog units wide): the next device that answers as the router is remembered.</extracomment>
        <translation>Accept a new router</translation>
    </message>
</context>
</TS>
