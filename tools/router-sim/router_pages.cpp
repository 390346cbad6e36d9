#include "tools/router-sim/router_pages.h"

#include <algorithm>

#include "base/markup_escape.h"

namespace korvo::sim {
namespace {

constexpr std::string_view kDoctype =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\n"
    " \"http://www.w3.org/TR/html4/loose.dtd\">\n";

// The charset names what the client receives, not these strings: the simulator encodes the
// finished UTF-8 page to EUC-JP before it sends it.
constexpr std::string_view kMeta =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\n"
    "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n"
    "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">\n";

constexpr std::string_view kStyle =
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"/common/style.css\">\n"
    "<style type=\"text/css\">\n"
    "<!--\n"
    "h2 { font-size: 12px; margin: 8px 0 2px 0; border-left: 4px solid #3a6ea5; }\n"
    "td.small_item_td { width: 170px; background-color: #e6eef8; }\n"
    "td.small_item_td2 { width: 250px; background-color: #ffffff; }\n"
    ".btn_area { margin: 6px 0; }\n"
    "-->\n"
    "</style>\n";

// StatusPageHead calls startReload and CommandForm calls confirmAction, so pages using either need
// PageStart with withScript set. confirmAction returns false to cancel the browser's own submit;
// form.submit() then posts without running onsubmit a second time.
constexpr std::string_view kScript =
    "<script type=\"text/javascript\">\n"
    "<!--\n"
    "var reloadTimer = null;\n"
    "function startReload(seconds) {\n"
    "  if (reloadTimer != null && seconds < 10) { clearTimeout(reloadTimer); }\n"
    "  reloadTimer = setTimeout(\"location.reload()\", seconds * 1000);\n"
    "}\n"
    "function confirmAction(form, message) {\n"
    "  if (confirm(message)) { form.submit(); }\n"
    "  return false;\n"
    "}\n"
    "//-->\n"
    "</script>\n";

constexpr std::string_view kHeader =
    "<div id=\"header\"><img src=\"/common/logo.gif\" alt=\"WiMAX\" width=\"120\" "
    "height=\"32\"></div>\n";

// The HTML comment holds a heading and a small_item_td2 cell like those of the status tables. A
// reader that does not skip comments meets them before the real ones.
constexpr std::string_view kMenu =
    "<!-- メニュー\n"
    "     <h2>旧メニュー</h2>\n"
    "     <td class=\"small_item_td2\">使われません</td>\n"
    "-->\n"
    "<div id=\"menu\">\n"
    "<ul>\n"
    "<li><a href=\"/index.cgi/info_remote_main\">情報</a></li>\n"
    "<li><a href=\"/index.cgi/wizard_step1\">かんたん設定</a></li>\n"
    "<li><a href=\"/index.cgi/fw_main\">ファームウェア更新</a></li>\n"
    "</ul>\n"
    "</div>\n";

// Closes body and html, so a page ending in this must have opened its body itself; PageStart stops
// after the head.
constexpr std::string_view kFooter =
    "<div id=\"footer\">Copyright&copy; Korvo Communications</div>\n"
    "</body>\n"
    "</html>\n";

// Turns each LF into CR LF when asked. The page must come in with bare LFs, as a CR already there
// would be doubled.
std::string Finish(std::string page, bool crlf) {
  if (!crlf) return page;
  std::string out;
  out.reserve(page.size() + page.size() / 32);
  for (char c : page) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::string Row(std::string_view label, std::string_view value) {
  std::string row = "<tr><td class=\"small_item_td\">";
  row += label;
  row += "</td><td class=\"small_item_td2\">";
  row += EscapeMarkup(value, MarkupQuotes::Escaped);
  row += "</td></tr>\n";
  return row;
}

// Puts a heading and a table around rows. The rows are finished markup from Row, so escaping them
// here would show their tags as text.
std::string Section(std::string_view heading, const std::string& rows) {
  std::string section = "<h2>";
  section += heading;
  section += "</h2>\n<table class=\"item_table\" cellspacing=\"1\" cellpadding=\"3\">\n";
  section += rows;
  section += "</table>\n";
  return section;
}

// Everything up to the end of the head. The body tag is left to the caller because the status page
// needs an onload on it.
std::string PageStart(std::string_view title, bool withScript) {
  std::string page(kDoctype);
  page += "<html lang=\"ja\">\n<head>\n";
  page += kMeta;
  page += "<title>";
  page += title;
  page += "</title>\n";
  page += kStyle;
  if (withScript) page += kScript;
  page += "</head>\n";
  return page;
}

std::string CommandForm(std::string_view name, std::string_view sessionId, std::string_view button,
                        std::string_view question) {
  std::string form = "<form name=\"";
  form += name;
  form += "\" method=\"post\" action=\"/index.cgi/";
  form += name;
  form += "\" onsubmit=\"return confirmAction(this, '";
  form += question;
  form += "');\">\n<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"";
  form += EscapeMarkup(sessionId, MarkupQuotes::Escaped);
  form +=
      "\">\n"
      "<input type=\"hidden\" id=\"DISABLED_CHECKBOX\" name=\"DISABLED_CHECKBOX\" value=\"\">\n"
      "<input type=\"hidden\" id=\"CHECK_ACTION_MODE\" name=\"CHECK_ACTION_MODE\" value=\"1\">\n"
      "<input type=\"submit\" class=\"btn\" value=\"";
  form += button;
  form += "\">\n</form>\n";
  return form;
}

// A line of exactly `length` bytes (its LF included) that starts with `start`, ends with
// `end` and is filled with ASCII in between, so it can be cut anywhere without splitting a
// character.
std::string LongLine(std::string_view start, std::string_view end, size_t length) {
  std::string line(start);
  // For "<!-- " and " -->" at 5000 bytes this is 5000 - 5 - 4 - 1 = 4990. The type is unsigned, so
  // length must be at least the two texts plus one or the result wraps to a huge number.
  const size_t fill = length - start.size() - end.size() - 1;
  // Only the letters a to z are used, so the filler cannot end the comment, script string or
  // paragraph around it.
  for (size_t i = 0; i < fill; ++i) line.push_back(static_cast<char>('a' + i % 26));
  line += end;
  line += '\n';
  return line;
}

}  // namespace

std::string BatteryText(const RouterState& state) {
  const int percent = std::clamp(state.batteryPercent, 0, 100);
  // Rounds up, so a started tenth counts: 80 gives 8 squares, 81 gives 9, 1 gives 1 and 0 gives
  // none. The clamp above keeps the result within 0..10.
  const int filled = (percent + 9) / 10;
  std::string text;
  for (int i = 0; i < 10; ++i) text += i < filled ? "■" : "□";
  if (state.charging) {
    // While charging, the percentage is left out, so only the squares still show the level.
    text += "（充電中）";
  } else {
    text += "（" + std::to_string(percent) + "％）";
  }
  return text;
}

std::string ConnectionText(int connectionType) {
  switch (connectionType) {
    case 0:
      return "インターネット未接続";
    case 1:
      return "インターネット利用可能(公衆無線LAN)";
    case 2:
      return "インターネット利用可能(WiMAX)";
    // Any number other than 0, 1 and 2 reads as a connection still being set up.
    default:
      return "接続処理中";
  }
}

// Ends with the contents division still open, and StatusPageTail closes it. Both halves must get
// the same options, since each applies the line ends to its own part.
std::string StatusPageHead(const RouterState& state, const StatusPageOptions& options) {
  const bool admin = options.formPrefix == "info_btn";
  std::string page = PageStart(admin ? "WiMAX ルータ 情報" : "WiMAX ルータ リモート情報", true);
  page += "<body onload=\"startReload(60);\">\n";
  page += kHeader;
  if (options.longLines) {
    page += LongLine("<!-- ", " -->", 5000);
    page += "<script type=\"text/javascript\">\n<!--\n";
    // The second long line is a complete script statement, so the page stays well formed while its
    // lines outgrow a small line buffer.
    page += LongLine("var padding = \"", "\";", 5000);
    page += "//-->\n</script>\n";
  }
  page += kMenu;
  page += "<div id=\"contents\">\n";
  page += "<form name=\"" + options.formPrefix + "\" method=\"post\" action=\"/index.cgi/" +
          options.formPrefix + "\">\n";
  // The input is missing either because this page is told to omit it or because the state says
  // Absent. Permit::Other still writes it, with the value "disable".
  if (options.withPermit && state.permit != Permit::Absent) {
    page += "<input type=\"hidden\" id=\"PERMIT_MODEL\" name=\"PERMIT_MODEL\" value=\"";
    page += state.permit == Permit::Enable ? "enable" : "disable";
    page += "\">\n";
  }
  // The simulator's Undecodable fault searches the page for this serial number, so a change to it
  // has to be made in StatusAnswerLocked as well.
  page += Section("装置情報", Row("ファームウェアバージョン", state.firmwareVersion) +
                                  Row("ファームウェア更新通知",
                                      state.firmwareUpdate ? "新ファームウェアへ更新可能です"
                                                           : "最新のファームウェアです") +
                                  Row("製造番号", "K0123456789"));
  page += Section("電池残量", Row("電池残量", BatteryText(state)));
  page += Section("接続状態", Row("接続状態", ConnectionText(state.connectionType)) +
                                  Row("電波状態", "レベル：" + std::to_string(state.radioLevel)) +
                                  Row("接続時間", "02:41:17"));
  page += Section("WAN側状態(IPv4)", Row("IPアドレス／ネットマスク", state.wanAddress) +
                                         Row("デフォルトゲートウェイ", "10.64.12.1") +
                                         Row("ドメイン名", state.domainName) +
                                         Row("プライマリDNS", "10.0.0.53"));
  page += Section("無線情報", Row("SSID", "KORVO-5A3C1E") + Row("暗号化モード", "WPA2-PSK(AES)") +
                                  Row("WiFi WAN側連動", state.wifiWanLink ? "enable" : "disable"));
  // The status form closes here because HTML forms cannot be nested and the tail adds the command
  // forms.
  page += "</form>\n";
  return Finish(std::move(page), options.crlf);
}

// The forms are named after the prefix, for example "info_btn_reboot". Each session id must have
// been issued under that same name, or the simulator refuses the command.
std::string StatusPageTail(const StatusPageOptions& options) {
  std::string page = "<div class=\"btn_area\">\n";
  page += CommandForm(options.formPrefix + "_reboot", options.sessions.reboot, "再起動",
                      "再起動しますか？");
  page += CommandForm(options.formPrefix + "_standby", options.sessions.standby, "スタンバイ",
                      "スタンバイにしますか？");
  page += CommandForm(options.formPrefix + "_priority", options.sessions.priority, "優先接続切替",
                      "優先接続を切り替えますか？");
  page += "</div>\n";
  if (options.longLines) {
    page += LongLine("<p class=\"note\">", "</p>", 5000);
  }
  page +=
      "<p class=\"note\">表示を更新するには<a href=\"/index.cgi/info_remote_main\">こちら</a>"
      "を押してください。</p>\n";
  page += "</div>\n";
  page += kFooter;
  return Finish(std::move(page), options.crlf);
}

// The rising number makes each row differ. Line ends stay LF, as the row does not go through
// Finish.
std::string EndlessRow(unsigned long number) {
  return Row("ログ", "記録 " + std::to_string(number));
}

std::string SetupPasswordPage(const std::string& sessionId) {
  std::string page = PageStart("[管理者パスワードの初期設定] WiMAX ルータ", false);
  page +=
      "<script type=\"text/javascript\">\n"
      "<!--\n"
      "function checkPassword(form) {\n"
      "  if (form.INIT_PASSWD.value.length < 1 ||\n"
      "      form.INIT_PASSWD.value != form.INIT_RETRY_PASSWD.value) {\n"
      "    alert(\"パスワードが一致しません。\");\n"
      "    return false;\n"
      "  }\n"
      "  return true;\n"
      "}\n"
      "//-->\n"
      "</script>\n"
      "<body>\n";
  page += kHeader;
  page +=
      "<div id=\"contents\">\n"
      "<h2>管理者パスワードの初期設定</h2>\n"
      "<p>本製品の設定画面を利用するには、管理者パスワードを設定してください。</p>\n"
      "<form name=\"wizard_password_set\" method=\"post\" "
      "action=\"/index.cgi/wizard_password_set\" onsubmit=\"return checkPassword(this);\">\n"
      "<table class=\"item_table\" cellspacing=\"1\" cellpadding=\"3\">\n"
      "<tr><td class=\"small_item_td\">パスワード</td><td class=\"small_item_td2\"><input "
      "type=\"password\" id=\"INIT_PASSWD\" name=\"INIT_PASSWD\" size=\"32\" maxlength=\"64\" "
      "value=\"\"></td></tr>\n"
      "<tr><td class=\"small_item_td\">パスワード(確認)</td><td class=\"small_item_td2\"><input "
      "type=\"password\" id=\"INIT_RETRY_PASSWD\" name=\"INIT_RETRY_PASSWD\" size=\"32\" "
      "maxlength=\"64\" value=\"\"></td></tr>\n"
      "</table>\n"
      "<input type=\"hidden\" id=\"DISABLED_CHECKBOX\" name=\"DISABLED_CHECKBOX\" value=\"\">\n"
      "<input type=\"hidden\" id=\"CHECK_ACTION_MODE\" name=\"CHECK_ACTION_MODE\" value=\"1\">\n"
      "<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"";
  page += EscapeMarkup(sessionId, MarkupQuotes::Escaped);
  page +=
      "\">\n"
      "<input type=\"submit\" class=\"btn\" value=\"設定\">\n"
      "</form>\n"
      "</div>\n";
  page += kFooter;
  return page;
}

std::string RootPage(const std::string& sessionId) {
  std::string page = PageStart("WiMAX ルータ", false);
  page += "<body>\n";
  page += kHeader;
  page +=
      "<div id=\"contents\">\n"
      "<h2>ようこそ</h2>\n"
      "<p>設定画面を開くには「ログイン」を押してください。</p>\n"
      "<form name=\"login\" method=\"post\" action=\"/index.cgi/login\">\n"
      "<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"";
  page += EscapeMarkup(sessionId, MarkupQuotes::Escaped);
  page +=
      "\">\n"
      "<input type=\"submit\" class=\"btn\" value=\"ログイン\">\n"
      "</form>\n"
      "</div>\n";
  page += kFooter;
  return page;
}

std::string MakerPage() {
  std::string page = PageStart("Korvo Communications WiMAX サポート", false);
  page += "<body>\n";
  page +=
      "<h1>WiMAX ルータ サポート情報</h1>\n"
      "<p>取扱説明書、ファームウェア情報、よくあるご質問をご覧いただけます。</p>\n";
  page += kFooter;
  return page;
}

// Has no form and hence takes no session id. The simulator serves it only to the administrator.
std::string WizardStep1Page() {
  std::string page = PageStart("[かんたん設定] WiMAX ルータ", true);
  page += "<body>\n";
  page += kHeader;
  page += kMenu;
  page +=
      "<div id=\"contents\">\n"
      "<h2>かんたん設定</h2>\n"
      "<p>接続方法を選んで「次へ」を押してください。</p>\n"
      "</div>\n";
  page += kFooter;
  return page;
}

// The suffix goes into the title element only, while the heading shows the bare title. Neither
// text is escaped, so callers pass fixed texts, not parts of a request.
std::string MessagePage(std::string_view title, std::string_view message) {
  std::string page = PageStart(std::string(title) + " WiMAX ルータ", false);
  page += "<body>\n";
  page += kHeader;
  page += "<div id=\"contents\">\n<h2>";
  page += title;
  page += "</h2>\n<p>";
  page += message;
  page += "</p>\n</div>\n";
  page += kFooter;
  return page;
}

}  // namespace korvo::sim
