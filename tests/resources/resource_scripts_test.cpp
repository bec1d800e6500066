#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/rc/resource_script.h"
#include "tests/resources/dialog_layout.h"

namespace {

// Every dialog of every script keeps the layout rules, whatever its coordinates: a control
// copied with a wrong figure leaves its dialog, covers another or takes another's id.
TEST(ResourceScripts, EveryDialogIsSound) {
  for (const char* file : {"calculator/resources/tabulon.rc", "calculator/resources/dialogs.rc",
                           "installer/resources/install.rc"}) {
    SCOPED_TRACE(file);
    std::ifstream in(std::filesystem::path(VARNHOLT_SOURCE_DIR) / file, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::rc::ParseResult parsed = platform::rc::ParseResourceScript(text);
    ASSERT_TRUE(parsed.script) << "line " << parsed.errorLine << ": " << parsed.errorMessage;
    EXPECT_FALSE(parsed.script->dialogs.empty());
    for (const auto& dialog : parsed.script->dialogs) test_support::ExpectSoundLayout(dialog);
  }
}

}  // namespace
