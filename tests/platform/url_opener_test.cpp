// Web addresses go to the browser only when they are web addresses.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/url_opener.h"

namespace korvo {
namespace {

TEST(UrlOpenerTest, OnlyWebAddressesAreHandedOn) {
  // Each of these is refused before anything is launched.
  DesktopUrlOpener opener;
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/",
                          "--help", "/index.cgi/fw_main", "http://", "http:///path"}) {
    EXPECT_FALSE(opener.Open(QString::fromLatin1(url))) << url;
  }
  RecordingUrlOpener recorder;
  EXPECT_TRUE(recorder.Open(QStringLiteral("http://127.0.0.1/index.cgi/fw_main")));
  ASSERT_EQ(recorder.Opened().size(), 1u);
  EXPECT_EQ(recorder.Opened()[0], QStringLiteral("http://127.0.0.1/index.cgi/fw_main"));
}

}  // namespace
}  // namespace korvo
