/*
 * Checks that OpenURL accepts http and https addresses and refuses other schemes, a bare path and
 * a leading space, and that refused ones leave openedUrls empty.
 */
#include <gtest/gtest.h>

#include "engine/Platform.h"

namespace engine {
namespace {

TEST(Platform, OnlyWebAddressesAreOpened) {
    Platform p;
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "", "ftp://host/x", " http://x"})
        EXPECT_FALSE(p.OpenURL(refused)) << refused;
    EXPECT_TRUE(p.openedUrls.empty());
    EXPECT_TRUE(p.OpenURL("https://127.0.0.1/store"));
    EXPECT_TRUE(p.OpenURL("http://127.0.0.1:8080/store/maker"));
    EXPECT_EQ(p.openedUrls.size(), 2u);
}

}  // namespace
}  // namespace engine
