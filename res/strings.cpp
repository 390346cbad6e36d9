#include "res/strings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "res/catalogue.h"
#include "res/language.h"

namespace korvo {
namespace {

// One row of the table. It owns nothing: the text is a view of a string literal, so the whole
// table can be built at compile time.
struct Entry {
  // Sort key of the binary search. A new row must go in at its numeric place, because a row out of
  // order can make lookups miss it or its neighbours without any message. If a number stood twice,
  // only the first of its rows would be found.
  int id;
  std::string_view text;
};

// Sorted by number. The texts are Japanese; their English is in translations/korvo_en.ts.
constexpr Entry kStrings[] = {
    {101, "バージョン情報(&A)..."},
    {102, "ファームウェアバージョン： %s"},
    {103, "WAN側IPアドレス： %s"},
    {104, "??%"},
    {106, "充電中"},
    {107, "%3d%%"},
    {108, "新しいファームウェアがあります。\nルーターの設定画面を表示しますか？"},
    {110, "再起動を実行しますか？"},
    {111, "休止状態に移行して、アプリケーションを終了します。実行しますか？"},
    {114, "Windows ソケットの初期化に失敗しました。"},
    {115, " "},
    {116, "取得中..."},
    {117, "新しいファームウェアがあります。"},
    {118, "最新の情報でない可能性があります。"},
    {119, "情報の取得に失敗しました。"},
    {120, "管理者パスワードが設定されていません。"},
    {121, "再起動中..."},
    {122, "休止状態中"},
    {123, "切替中..."},
    {125,
     "■Qt Ver.6\n"
     "Copyright (C) The Qt Company Ltd. and other contributors.\n"
     "\n"
     "This program uses the Qt libraries (Qt Core, Qt GUI, Qt Widgets) under "
     "the GNU Lesser General Public License version 3 (LGPLv3). They are linked "
     "dynamically: you may replace them with your own modified versions. The licence text "
     "is at https://www.gnu.org/licenses/lgpl-3.0.html and the source code of Qt at "
     "https://download.qt.io/.\n"
     "\n"
     "■libsodium Ver.1.0\n"
     "Copyright (c) 2013-2017 Frank Denis <j at pureftpd dot org>\n"
     "\n"
     "ISC License\n"
     "\n"
     "Permission to use, copy, modify, and/or distribute this software for any purpose "
     "with or without fee is hereby granted, provided that the above copyright notice and "
     "this permission notice appear in all copies.\n"
     "\n"
     "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH "
     "REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND "
     "FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, "
     "OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA "
     "OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, "
     "ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.\n"
     "\n"
     "■IPAフォント (IPAGothic, IPAPGothic) Ver.003.03\n"
     "Copyright (C) Information-technology Promotion Agency, Japan (IPA)\n"
     "\n"
     "The IPA Fonts are used under the IPA Font License Agreement v1.0, which is at "
     "https://moji.or.jp/ipafont/license/. They are the unmodified fonts of their "
     "distribution.\n"
     "\n"
     "■DejaVu Fonts (DejaVu Sans) Ver.2.37\n"
     "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a "
     "trademark of Bitstream, Inc.\n"
     "DejaVu changes are in the public domain.\n"
     "\n"
     "The DejaVu fonts are used under the Bitstream Vera Fonts licence with the DejaVu "
     "additions, which is at https://dejavu-fonts.github.io/License.html. They are the "
     "unmodified fonts of their distribution."},
    {126, "接続状態： %s"},
    {127, "Korvo WiMAX Tool"},
    {129, "ＭＳ Ｐゴシック"},
    {130, "ＭＳ Ｐゴシック"},
    {131, "ＭＳ Ｐゴシック"},
    {132, "元のサイズに戻す(&R)"},
    {133, "最小化(&N)"},
    {134, "通知領域にアイコンを登録できませんでした。"},
    {136, "弱い"},
    {137, "強い"},
    {140, "Tahoma"},
    {142, "通信強度： %s"},
    {143, "バッテリ残量： %s"},
    {144, "再起動に失敗しました。"},
    {145, "切替に失敗しました。"},
    {146, "休止状態に失敗しました。"},
    {148,
     "ログインパスワードが長すぎます。\n64文字以内で半角英数、ハイフン、アンダースコアが有効です"
     "。"},
    {149, "quiet-fawn"},
    {150, "quiet-fawn"},
    {151, "管理者パスワードが設定されていません。\n管理者パスワードを設定してください。"},
    {152, "korvo.setup"},
    {153, "http://www.pellmont.jp/function/wimax/index.html"},
    {154, "接続確認中..."},
    {155, "接続確認に失敗しました。"},
    {156, "接続確認に成功しました。"},
    {157, "ルーターの管理者パスワードの設定に失敗しました。"},
    {158, "接続先IPアドレスを変更しますか？"},
    {159, "ドメイン名：　%s"},
    {160, "WiFi WAN側連動：　%s"},
    {161, "常駐するとバッテリー消費が多くなります。\nよろしいですか？"},
    {162, "インターネット接続確認を実行しますか？"},
    {163, "バッテリ残量が低下しています。"},
    {165, "パスワードの認証に失敗しました。\nルーターに設定したパスワードを入力してください。"},
    {166, "管理者パスワードが違います。"},
    {167, "バッテリ残量が低下しています。"},
    {168, "バッテリ残量が低下しています。"},
    // A stored administrator password that cannot be opened: where, why, what to do.
    {169, "保存されている管理者パスワードを開けませんでした。\n場所： %s\n%s\n%s"},
    {170, "パスワードの鍵が見つかりません。"},
    {171,
     "鍵ファイルは、自分だけが読み書きできる通常のファイル（モード 0600）でなければ使用できませ"
     "ん。"},
    {172, "鍵ファイルが壊れているか、読み取れません。"},
    {173, "キーリングが応答しないか、ロックされています。"},
    {174, "この鍵では開けません（別の鍵で保存されたか、保存後に変更されています）。"},
    {175, "保存されている値が壊れています。"},
    {176, "設定画面で管理者パスワードを入力し直してください。"},
    {177, "鍵ファイルを直すか、設定画面で管理者パスワードを入力し直してください。"},
    {178,
     "キーリングのロックを解除してアプリケーションを起動し直すか、設定画面で管理者パスワードを入"
     "力し直してください。"},
    // A save that failed: while running, at the exit, and at an end nobody can answer.
    {179,
     "設定を保存できませんでした。\n保存先： %s\n原因： %s\n新しい設定はアプリケーションを終了する"
     "まで使われます。\nもう一度保存しますか？"},
    {180,
     "設定を保存できませんでした。\n保存先： %s\n原因： %s\nこのまま終了すると、変更した設定は保存"
     "されません。\nもう一度保存しますか？"},
    {181, "設定を保存できませんでした。\n保存先： %s\n原因： %s"},
    {182,
     "管理者パスワードを保存できませんでした。ほかの設定は保存しました。\n鍵の場所： %s\n原因： %s"
     "\n新しいパスワードはアプリケーションを終了するまで使われます。\nもう一度保存しますか？"},
    {183,
     "管理者パスワードを保存できませんでした。ほかの設定は保存しました。\n鍵の場所： %s\n原因： %s"
     "\nこのまま終了すると、新しいパスワードは保存されません。\nもう一度保存しますか？"},
    {184,
     "管理者パスワードを保存できませんでした。ほかの設定は保存しました。\n鍵の場所： %s\n原因： "
     "%s"},
    {185, "ディスクの空き容量がありません。"},
    {186, "読み取り専用のファイルシステムです。"},
    {187, "書き込む権限がありません。"},
    {188, "今のファイルを読み取れないため、置き換えていません（%s）。"},
    {189, "書き込みに失敗しました（%s）。"},
    {190, "鍵を作成できませんでした（%s）。"},
    // The router's name resolved outside the local network: nothing was sent.
    {191,
     "接続先「%s」が、ローカルネットワークの外のアドレス（%s）を指しています。\n安全のため接続せ"
     "ず、パスワードは送信していません。\nルーターのIPアドレスを設定画面の接続先に入力すると、そ"
     "のアドレスに接続します。"},
    // Another device than the routers remembered answers at the router's name: nothing sent.
    {192,
     "接続先「%s」（%s）で応答したのは、登録済みのルーターとは別の機器（%s）です。\n安全のため"
     "、パスワードは送信していません。\nルーターを交換した場合は、設定画面で「新しいルーターを登"
     "録する」にチェックを入れてください。"},
    // The window's own controls, its dialogs and the history window.
    {200, "休止状態(&T)"},
    {201, "再起動(&R)"},
    {202, "接続確認(&C)"},
    {203, "再読み込み"},
    {204, "接続先の切り替え"},
    {205, "詳細の表示"},
    {206, "詳細を閉じる"},
    // What a screen reader hears for the indicators.
    {207, "電波レベル 不明"},
    {208, "電波レベル %s"},
    {209, "電波レベル 圏外"},
    {210, "バッテリ残量 不明"},
    {211, "バッテリ残量 充電中"},
    {212, "バッテリ残量 %s"},
    {213, "%d％"},
    {214, "インターネット未接続"},
    {215, "公衆無線LAN で接続中"},
    {216, "WiMAX に切り替えられます"},
    {217, "WiMAX で接続中"},
    {218, "公衆無線LAN に切り替えられます"},
    {219, "接続状態 不明"},
    // Desktop notifications.
    {220, "（残り %s%%）"},
    {221, "ルーターから情報を取得できなくなりました。"},
    {222, "ルーターから再び情報を取得できました。"},
    // The settings dialog.
    {223, "環境設定"},
    {224, "キャンセル"},
    {225, "ユーザID ："},
    {226, "ログインパスワード ："},
    {227, "接続先IPアドレス ："},
    {228, "表示言語 ："},
    {229, "デスクトップに合わせる"},
    {230, "表示言語は、次にアプリケーションを起動したときから変わります。"},
    // The About dialog and its details.
    {231, "バージョン情報"},
    {232, "詳細..."},
    {233, "詳細情報"},
    // The history window.
    {234, "履歴"},
    {235, "1時間"},
    {236, "24時間"},
    {237, "7日"},
    {238, "バッテリ残量"},
    {239, "電波レベルと接続"},
    {240, "公衆無線LAN"},
    {241, "未接続"},
    {242, "空白: ルーターに接続できなかった時間"},
    {243, "残り時間: 推定できません"},
    {244, "残り約 %s分"},
    {245, "残り約 %s時間%s分"},
    // The router's own texts whose meaning is known (res/router_texts.h).
    {246, "インターネット利用可能(公衆無線LAN)"},
    {247, "インターネット利用可能(WiMAX)"},
    {248, "接続処理中"},
    {249, "する"},
    {250, "しない"},
    // The menus (res/menus.cpp).
    {251, "システム(&S)"},
    {252, "ログイン時に自動起動(&A)"},
    {253, "タスクトレイに常駐(&T)"},
    {254, "デスクトップ通知(&N)"},
    {255, "履歴...(&Y)"},
    {256, "設定...(&S)"},
    {257, "アプリケーションの終了(&X)"},
    {258, "ヘルプ(&H)"},
    {259, "オンラインヘルプ(&H)"},
    {260, "バージョン情報...(&A)"},
    {261, "終了(&X)"},
    {262, "新しいルーターを登録する"},
};

// Strings that read the same in every language, kept out of the catalogue: font faces, the
// router's host and account, a web address, names and figures.
constexpr int kSameInEveryLanguage[] = {104, 107, 115, 127, 129, 130, 131, 140, 149, 150, 152, 153};

const Entry* Find(int id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int v) { return e.id < v; });
  if (it == std::end(kStrings) || it->id != id) return nullptr;
  return it;
}

// English texts by number, sorted.
using Translations = std::vector<std::pair<int, std::string_view>>;

Translations BuiltInTranslations() {
  Translations english;
  for (const CatalogueEntry& entry : EnglishCatalogue())
    english.emplace_back(entry.id, entry.english);
  std::sort(english.begin(), english.end());
  return english;
}

// The English in use: the built-in table until UseTranslations hands in others. A set once
// handed out stays, since the views LoadString gave may still be read.
std::atomic<const Translations*> english{nullptr};
std::mutex translationsMutex;

const Translations& English() {
  if (const Translations* now = english.load(std::memory_order_acquire)) return *now;
  static const Translations builtIn = BuiltInTranslations();
  const Translations* expected = nullptr;
  english.compare_exchange_strong(expected, &builtIn, std::memory_order_acq_rel);
  return *english.load(std::memory_order_acquire);
}

}  // namespace

std::string_view SourceString(int id) {
  const Entry* entry = Find(id);
  return entry != nullptr ? entry->text : std::string_view();
}

std::string_view LoadString(int id) {
  const std::string_view source = SourceString(id);
  if (source.empty() || CurrentLanguage() == Language::Japanese || SameInEveryLanguage(id)) {
    return source;
  }
  const Translations& table = English();
  auto it = std::lower_bound(table.begin(), table.end(), id,
                             [](const auto& e, int v) { return e.first < v; });
  // A text the catalogue lacks stays Japanese (the catalogue's test names it).
  return it != table.end() && it->first == id ? it->second : source;
}

bool SameInEveryLanguage(int id) {
  return std::find(std::begin(kSameInEveryLanguage), std::end(kSameInEveryLanguage), id) !=
         std::end(kSameInEveryLanguage);
}

std::vector<int> StringNumbers() {
  std::vector<int> numbers;
  for (const Entry& entry : kStrings) numbers.push_back(entry.id);
  return numbers;
}

void UseTranslations(const std::function<std::string(const CatalogueEntry&)>& translate) {
  static std::deque<std::string> texts;  // owns every text handed in, to the process end
  static std::deque<Translations> sets;
  std::lock_guard<std::mutex> hold(translationsMutex);
  Translations now;
  for (const CatalogueEntry& entry : EnglishCatalogue()) {
    std::string text = translate(entry);
    if (text.empty()) text = std::string(entry.english);
    now.emplace_back(entry.id, texts.emplace_back(std::move(text)));
  }
  std::sort(now.begin(), now.end());
  english.store(&sets.emplace_back(std::move(now)), std::memory_order_release);
}

std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "(&S)" after a Japanese label goes whole; "&" inside an English one alone.
    if (text.substr(i, 2) == "(&" && i + 3 < text.size() && text[i + 3] == ')') {
      i += 3;
      continue;
    }
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  return out;
}

std::string FormatString(int id, const std::vector<std::string>& args) {
  const std::string_view format = LoadString(id);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // Inserted as they are: a path or a host may hold a '%' of its own.
      if (next < args.size()) out += args[next++];
      ++i;
      continue;
    }
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') ++i;
    out += format[i];
  }
  return out;
}

}  // namespace korvo
