// The options dialog's password field leaves no UTF-16 copy of the password in memory once the
// dialog has gone, and its reading gives the password as a SecretString.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "dialogs/options_dialog.h"
#include "dialogs/password_edit.h"
#include "platform/message_box.h"
#include "support/process_memory.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::CopiesInMemory;
using test::Utf16Bytes;

// In read-only data only: never copied by the test into memory that is searched.
constexpr char kPassword[] = "Fld-9Rk2-Wipe";
constexpr char16_t kPassword16[] = u"Fld-9Rk2-Wipe";

class PasswordEditMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureApplication(); }
  ScriptedMessageBoxes messages;
};

TEST_F(PasswordEditMemoryTest, TheDialogsFieldIsWipedWhenTheDialogGoes) {
  if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory is too large to search";
  auto record = std::make_unique<AppSettings>();
  record->connect_rt_pw = SecretString(std::string_view(kPassword));
  record->connect_domain = "192.168.0.1";
  {
    // Ordinary mode: the stored password is shown in the (disabled) field.
    OptionsDialog dialog(*record, nullptr, false, false, messages);
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.passwordEdit.text().size(), static_cast<qsizetype>(sizeof kPassword - 1));
    EXPECT_GE(CopiesInMemory(Utf16Bytes(kPassword16)), 1u);  // the search sees the field's
    dialog.reject();
  }
  // At once: a freed text not wiped would still be there, before other allocations reuse it.
  EXPECT_EQ(CopiesInMemory(Utf16Bytes(kPassword16)), 0u);
  QApplication::processEvents();
  EXPECT_EQ(CopiesInMemory(Utf16Bytes(kPassword16)), 0u);
  EXPECT_EQ(CopiesInMemory(kPassword), 1u);  // the record's own
  record.reset();
  EXPECT_EQ(CopiesInMemory(kPassword), 0u);
}

TEST_F(PasswordEditMemoryTest, WipingOverwritesTheFieldsText) {
  if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory is too large to search";
  auto field = std::make_unique<PasswordEdit>();
  field->setSecretText(SecretString(std::string_view(kPassword)));
  ASSERT_EQ(CopiesInMemory(Utf16Bytes(kPassword16)), 1u);
  field->wipe();
  EXPECT_EQ(CopiesInMemory(Utf16Bytes(kPassword16)), 0u);

  field->setSecretText(SecretString(std::string_view(kPassword)));
  field.reset();  // the field wipes itself as it goes
  EXPECT_EQ(CopiesInMemory(Utf16Bytes(kPassword16)), 0u);
}

TEST_F(PasswordEditMemoryTest, ReadingAndWipingTheField) {
  PasswordEdit field;
  field.setSecretText(SecretString("pässwörd-𝄞"));
  EXPECT_EQ(field.text(), QStringLiteral("pässwörd-𝄞"));
  EXPECT_EQ(field.secretText(), "pässwörd-𝄞");

  field.wipe();
  EXPECT_TRUE(field.text().isEmpty());
  EXPECT_FALSE(field.isUndoAvailable());
  EXPECT_EQ(field.secretText(), "");
}

TEST_F(PasswordEditMemoryTest, OnlyTheLastHolderOfATextOverwritesIt) {
  QString alone = QString::fromUtf8("secret");
  EXPECT_TRUE(WipeText(alone));
  EXPECT_TRUE(alone.isEmpty());

  QString shared = QString::fromUtf8("secret");
  const QString other = shared;
  EXPECT_FALSE(WipeText(shared));
  EXPECT_TRUE(shared.isEmpty());
  EXPECT_EQ(other, QStringLiteral("secret"));  // the other holder's text is left as it was

  QString empty;
  EXPECT_FALSE(WipeText(empty));
}

}  // namespace
}  // namespace korvo
