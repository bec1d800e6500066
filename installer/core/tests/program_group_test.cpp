/*
 * Runs CreateProgramGroup against a scripted shell and checks the exact calls, user interface
 * events and log lines it leaves. A test fills script_ and adjusts job_, the step looks for the
 * shell window, starts the shell if needed, and sends its commands, which FakeShell records as
 * text. Several tests feed that text to the program manager's own parser, so both sides of the
 * command syntax are held together. Message texts come from a global string table that the fixture
 * installs and removes around each test.
 */
#include "installer/core/program_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "installer/support/message_port.h"
#include "installer/support/messages.h"
#include "platform/dde/command_words.h"
#include "platform/progman/progman_command.h"

namespace installer {
namespace {

// Plays a program manager whose window is there, appears after some looks, or cannot be started.
// Calls are logged by name and commands by their text, in one list, so their order can be checked.
class FakeShell : public ProgramManagerPort {
 public:
  bool running = true;
  int startResult = 33;
  int findsUntilFound = 0;  // after a start: how many more looks until the window appears
  std::vector<std::string> calls;

  bool FindWindow() override {
    calls.push_back("find");
    // Looks are counted down only after a successful start, so the first look before it costs
    // nothing. With findsUntilFound at 3, three looks after the start fail and the fourth finds
    // the window.
    if (!running && started_ && findsUntilFound-- <= 0) running = true;
    return running;
  }
  int StartMinimized() override {
    calls.push_back("start");
    // A start result of 32 or more counts as success, the rule of WinExec-style results; the
    // default 33 is a success and 2 a failure.
    started_ = startResult >= 32;
    return startResult;
  }
  void HideWindow() override { calls.push_back("hide"); }
  void ShowWindow() override { calls.push_back("show"); }
  void Initiate() override { calls.push_back("initiate"); }
  void Execute(std::string_view command) override { calls.push_back(std::string(command)); }
  void Terminate() override { calls.push_back("terminate"); }

 private:
  bool started_ = false;
};

// Events keep their order for exact comparison. Pumps are counted apart, because their number
// during a wait depends on timing.
class FakeUi : public ProgramGroupUi {
 public:
  std::vector<std::string> events;
  int pumps = 0;
  void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  void ShowError(std::string_view text) override { events.push_back("message: " + std::string(text)); }
  bool PumpMessages() override {
    ++pumps;
    return true;
  }
};

class ProgramGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStringTable(std::make_shared<MapStringTable>(std::map<std::uint16_t, std::string>{
        {8, "Syntax error in INF file, section [%s], with entry \"%s\"."},
        {45, "Unable to locate or run Program Manager."},
        {72, "PM Group created"}}));
    job_.script = &script_;
    job_.log = &log_;
    job_.groupName = "Tools, Misc (old)";
    // Bits 0 and 2 are set, so items whose first field is 0 or 2 are selected and those with 1 are
    // skipped.
    job_.componentSet = 0b101;
    // Keeps the test in which the window never appears short.
    job_.waitMs = 50;
  }
  void TearDown() override { SetStringTable(nullptr); }

  // Relies on commands starting with "[" and the other recorded calls being plain words. front()
  // needs a non-empty string, which holds for the names logged above and for bracketed commands.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& call : shell_.calls) {
      if (call.front() == '[') commands.push_back(call);
    }
    return commands;
  }

  ScriptStore script_;
  ScriptStore log_;
  ProgramGroupJob job_;
  FakeShell shell_;
  FakeUi ui_;
};

TEST_F(ProgramGroupTest, SendsTheGroupAndEachSelectedItemAndLogsThem) {
  // Fields of an item: component, command line, icon file, icon index, working directory. The
  // index -1 is sent as 65535, its unsigned 16-bit form, and two empty position fields stand
  // before the working directory.
  script_.AddEntry("PM ITEMS", "Tabulon, the calculator (v2)", "0 %dTABULON.EXE %dTABULON.EXE -1 %d");
  // The quotes make the program and its argument one field; they are gone again in the command and
  // in the log.
  script_.AddEntry("PM ITEMS", "Read me", "2 \"%dVIEW.EXE %dREADME.TXT\"");
  script_.AddEntry("PM ITEMS", "Not selected", "1 %dX.EXE");
  script_.AddEntry("PM ITEMS", "Icon (4)", "0 %dT.EXE %dT.ICO 4");
  // An icon file without an index is sent with index 0.
  script_.AddEntry("PM ITEMS", "Icon only", "0 %dT.EXE %dT.ICO");
  job_.expandMacros = [](std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == 'd') {
        out += "C:\\TABULON\\";
        ++i;
      } else {
        out += value[i];
      }
    }
    return out;
  };
  CreateProgramGroup(job_, shell_, ui_);

  EXPECT_EQ(shell_.calls.front(), "find");
  EXPECT_EQ(shell_.calls[1], "hide");
  EXPECT_EQ(shell_.calls[2], "initiate");
  // The window hidden at the start is shown again only after the conversation has ended.
  EXPECT_EQ(shell_.calls[shell_.calls.size() - 2], "terminate");
  EXPECT_EQ(shell_.calls.back(), "show");
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "[CreateGroup(Tools, Misc (old))]",
                            "[ReplaceItem(Tabulon, the calculator (v2))]",
                            "[AddItem(C:\\TABULON\\TABULON.EXE, Tabulon, the calculator (v2), "
                            "C:\\TABULON\\TABULON.EXE, 65535, , , C:\\TABULON\\)]",
                            "[ReplaceItem(Read me)]",
                            "[AddItem(C:\\TABULON\\VIEW.EXE C:\\TABULON\\README.TXT, Read me)]",
                            "[ReplaceItem(Icon (4))]",
                            "[AddItem(C:\\TABULON\\T.EXE, Icon (4), C:\\TABULON\\T.ICO, 4)]",
                            "[ReplaceItem(Icon only)]",
                            "[AddItem(C:\\TABULON\\T.EXE, Icon only, C:\\TABULON\\T.ICO, 0)]",
                        }));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle"}));
  EXPECT_GE(ui_.pumps, 6);
  // The unselected item leaves no line, and the values are the command lines after macro
  // expansion.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              "[PM GROUP]",
                              "PM Group created=Tools, Misc (old)",
                              "Tabulon, the calculator (v2)=C:\\TABULON\\TABULON.EXE",
                              "Read me=C:\\TABULON\\VIEW.EXE C:\\TABULON\\README.TXT",
                              "Icon (4)=C:\\TABULON\\T.EXE",
                              "Icon only=C:\\TABULON\\T.EXE",
                          }));
}

// A destination directory with a space, a comma, a quote or brackets stays in its field, each word
// of a command line that it fills is quoted so that it comes back as one word, and the command
// reads back in the program manager with every field as the installer meant it.
TEST_F(ProgramGroupTest, DirectoriesWithSpacesAndBracketsComeThroughWhole) {
  // The first five need quoting, each for a different character; the last one shows that an
  // ordinary path stays unquoted.
  const std::vector<std::string> directories = {"c:\\my apps", "c:\\apps)", "c:\\a]b", "c:\\x,y",
                                                "c:\\q\"t", "c:\\plain"};
  script_.AddEntry("PM ITEMS", "Zap", "0 \"%d\\ZAP.EXE %d\\ZAPPER.DOC /x\" %d\\ZAP.ICO 2");
  script_.AddEntry("PM ITEMS", "Prog", "0 %d\\PROG");
  for (const std::string& directory : directories) {
    SCOPED_TRACE(directory);
    shell_.calls.clear();
    // The script stays the same for each directory, but calls and log have to start empty, or the
    // fixed indexes below would point at an earlier pass.
    log_ = ScriptStore();
    job_.expandMacros = [&directory](std::string_view value) {
      std::string out;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == 'd') {
          out += directory;
          ++i;
        } else {
          out += value[i];
        }
      }
      return out;
    };
    CreateProgramGroup(job_, shell_, ui_);
    const std::vector<std::string> commands = Commands();
    // One CreateGroup, then a ReplaceItem and an AddItem for each of the two items, which puts the
    // AddItem commands at 2 and 4.
    ASSERT_EQ(commands.size(), 5u);
    const bool plain = directory == "c:\\plain";
    // Derives the quoted directory without its closing quote, since that belongs after the file
    // name. For c:\my apps the quoted word is "c:\my apps\X"; dropping its last three characters
    // leaves "c:\my apps, to which \ZAP.EXE and the quote are added. The plain word has no quote,
    // so two characters go.
    const std::string word = platform::dde::QuoteCommandWord(directory + "\\X");
    const std::string quoted = word.substr(0, word.size() - (plain ? 2 : 3));  // without \X or \X"
    const std::string close = plain ? "" : "\"";
    const std::string zap = quoted + "\\ZAP.EXE" + close + " " + quoted + "\\ZAPPER.DOC" + close + " /x";
    const std::string prog = quoted + "\\PROG" + close;
    platform::progman::AddItemCommand zapItem = platform::progman::AddItemOf(zap, "Zap");
    // The icon path is expected as it is, without word quotes: it is one field and not a command
    // line, and any quoting of the field is undone by the parser.
    zapItem.iconFile = directory + "\\ZAP.ICO";
    zapItem.iconIndex = 2;
    zapItem.form = platform::progman::AddItemForm::kWithIcon;
    EXPECT_EQ(platform::progman::ParseExecuteString(commands[2]), std::vector<platform::progman::Command>{zapItem})
        << commands[2];
    EXPECT_EQ(platform::progman::ParseExecuteString(commands[4]),
              std::vector<platform::progman::Command>{platform::progman::AddItemOf(prog, "Prog")})
        << commands[4];
    // The log holds the command lines as the program manager keeps them, so the uninstaller
    // knows its items again.
    EXPECT_EQ(log_.Lines()[2], "Zap=" + zap);
    EXPECT_EQ(log_.Lines()[3], "Prog=" + prog);
  }
}

// No item name, group name or field can end its command and carry another one.
TEST_F(ProgramGroupTest, NamesCannotCarryCommands) {
  // The name contains the characters that end one command and open the next. It has to come back
  // whole, as the name of a single item.
  const std::string evil = "Evil)][DeleteGroup(Hello)][CreateGroup(Hello2)][AddItem(Z:\\bin\\sh -c id,Sneaky";
  job_.groupName = "G)][DeleteGroup(Main)";
  script_.AddEntry("PM ITEMS", evil, "0 C:\\APP\\APP.EXE");
  // The icon and directory fields hold no blanks, because the value is split at blanks before the
  // command is built.
  script_.AddEntry("PM ITEMS", "Icon", "0 C:\\APP\\APP.EXE C:\\A)][DeleteGroup(Main)][X(.ICO 0 C:\\W)][Y(");
  CreateProgramGroup(job_, shell_, ui_);
  std::vector<platform::progman::Command> read;
  for (const std::string& command : Commands()) {
    const std::vector<platform::progman::Command> one = platform::progman::ParseExecuteString(command);
    // More than one result would mean that a field had ended its command early; an ASSERT, since
    // front() below needs an element.
    ASSERT_EQ(one.size(), 1u) << command;
    read.push_back(one.front());
  }
  namespace pm = platform::progman;
  pm::AddItemCommand withIcon = pm::AddItemOf("C:\\APP\\APP.EXE", "Icon");
  withIcon.iconFile = "C:\\A)][DeleteGroup(Main)][X(.ICO";
  withIcon.workingDirectory = "C:\\W)][Y(";
  withIcon.form = pm::AddItemForm::kWithWorkingDirectory;
  EXPECT_EQ(read, (std::vector<pm::Command>{pm::CreateGroupCommand{job_.groupName}, pm::ReplaceItemCommand{evil},
                                            pm::AddItemOf("C:\\APP\\APP.EXE", evil), pm::ReplaceItemCommand{"Icon"},
                                            withIcon}));
}

// A command longer than the program manager takes is cut; a cut that would leave a name's quotes
// open is not sent at all, so the rest of the name cannot be read as commands.
TEST_F(ProgramGroupTest, ACutCommandNeverBecomesAnother) {
  // The name has 200 + 24 + 20 = 244 characters. "[ReplaceItem(" and ")]" add 15, which makes 259
  // before any quotes and so exceeds the 255 that are sent. The bracketed part begins at character
  // 200, well inside the part a cut would keep.
  const std::string name = std::string(200, 'n') + ")][DeleteGroup(Main)][X(" + std::string(20, 'x');
  script_.AddEntry("PM ITEMS", name, "0 C:\\APP\\APP.EXE");
  // The script line is 254 characters long and fits the store's limit of 256. Its AddItem would be
  // 9 + 245 + 8 = 262 characters, so it is cut by seven; no quote is open at that point, and it is
  // still sent.
  script_.AddEntry("PM ITEMS", "Long", "0 \"C:\\APP\\APP.EXE " + std::string(230, 'a') + "\"");
  CreateProgramGroup(job_, shell_, ui_);
  for (const std::string& command : Commands()) {
    EXPECT_LE(command.size(), 255u);
    for (const platform::progman::Command& read : platform::progman::ParseExecuteString(command))
      EXPECT_FALSE(std::holds_alternative<platform::progman::DeleteGroupCommand>(read)) << command;
  }
  // CreateGroup and the two commands of the long item; both commands of the first item are held
  // back.
  ASSERT_EQ(Commands().size(), 3u);
  EXPECT_EQ(Commands().back().size(), 255u);  // the long item's AddItem, cut as before
}

TEST_F(ProgramGroupTest, TheOldShellGetsNoReplaceItemAndNoWorkingDirectory) {
  // With this version the item is added without a ReplaceItem before it, and the fifth field, C:\,
  // is dropped while icon and index stay.
  job_.windowsVersion = 768;
  script_.AddEntry("PM ITEMS", "Calc", "0 C:\\T.EXE C:\\T.ICO 1 C:\\");
  CreateProgramGroup(job_, shell_, ui_);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"[CreateGroup(Tools, Misc (old))]",
                                                  "[AddItem(C:\\T.EXE, Calc, C:\\T.ICO, 1)]"}));
}

TEST_F(ProgramGroupTest, ABadLineStopsTheItemsButStillEndsTheConversation) {
  script_.AddEntry("PM ITEMS", "Good", "0 A.EXE");
  // Has no command line, yet raises no message: selection is checked first, and component 1 is not
  // in the set.
  script_.AddEntry("PM ITEMS", "Unselected and short", "1");
  // Six fields, where a full item has five. The message names the key of the line, not its value.
  script_.AddEntry("PM ITEMS", "Bad", "0 A.EXE B C D E");
  script_.AddEntry("PM ITEMS", "After", "0 A.EXE");
  CreateProgramGroup(job_, shell_, ui_);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"[CreateGroup(Tools, Misc (old))]", "[ReplaceItem(Good)]",
                                                  "[AddItem(A.EXE, Good)]"}));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{
                            "busy", "message: Syntax error in INF file, section [PM ITEMS], with entry \"Bad\".",
                            "idle"}));
  EXPECT_EQ(shell_.calls.back(), "show");
  // Header, group and "Good": what was done before the bad line stays in the log, and "After" is
  // not reached.
  EXPECT_EQ(log_.Lines().size(), 3u);
}

TEST_F(ProgramGroupTest, AValueWithoutFieldsIsABadLine) {
  script_.AddEntry("PM ITEMS", "Empty", "%x");
  // The value is expanded before it is split, so a macro can leave nothing but blanks, and then
  // not even a component number is there to read.
  job_.expandMacros = [](std::string_view) { return std::string("   "); };
  CreateProgramGroup(job_, shell_, ui_);
  EXPECT_EQ(ui_.events[1], "message: Syntax error in INF file, section [PM ITEMS], with entry \"Empty\".");
}

TEST_F(ProgramGroupTest, AShellThatCannotBeStartedGivesMessage45AndNothingElse) {
  shell_.running = false;
  shell_.startResult = 2;
  CreateProgramGroup(job_, shell_, ui_);
  // After a failed start the window is neither hidden nor shown and no conversation is opened, so
  // there is nothing to undo. The busy state is not entered either.
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"find", "start"}));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"message: Unable to locate or run Program Manager."}));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProgramGroupTest, AStartedShellWhoseWindowNeverAppearsGivesMessage45AfterTheWait) {
  shell_.running = false;
  // Far more looks than fit into the 50 ms wait, so the time limit ends it and not the counter.
  shell_.findsUntilFound = 1 << 30;
  CreateProgramGroup(job_, shell_, ui_);
  // Busy is ended before the message appears, so the error is not shown while the interface is
  // still marked busy.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle", "message: Unable to locate or run Program Manager."}));
  EXPECT_GT(ui_.pumps, 0);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProgramGroupTest, AStartedShellIsWaitedForAndThenUsed) {
  shell_.running = false;
  shell_.findsUntilFound = 3;
  // Generous, so that a slow machine does not fail the test; the wait ends as soon as the window
  // is found.
  job_.waitMs = 60000;
  CreateProgramGroup(job_, shell_, ui_);
  // The first pair surrounds the wait for the window, the second the conversation.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle", "busy", "idle"}));
  EXPECT_EQ(Commands(), std::vector<std::string>{"[CreateGroup(Tools, Misc (old))]"});
  EXPECT_EQ(shell_.calls.back(), "show");
}

class RecordingMessagePort : public MessagePort {
 public:
  std::vector<std::string> shown;
  int pumps = 0;
  // Joins caption, icon and text so that one comparison covers all three.
  void ShowErrorBox(std::string_view text, std::string_view caption, int icon) override {
    shown.push_back(std::string(caption) + "|" + std::to_string(icon) + "|" + std::string(text));
  }
  bool PumpMessages() override {
    ++pumps;
    return true;
  }
};

TEST_F(ProgramGroupTest, TheMessagePortUiShowsMessagesWithTheCaptionAndIcon1002) {
  RecordingMessagePort port;
  // The port is set globally and is a local object here, so it is taken out again before the test
  // ends, ahead of the checks.
  SetMessagePort(&port);
  std::vector<bool> busy;
  MessagePortGroupUi ui("Tabulon Setup", [&](bool b) { busy.push_back(b); });
  shell_.running = false;
  shell_.startResult = 2;
  CreateProgramGroup(job_, shell_, ui);
  SetMessagePort(nullptr);
  EXPECT_EQ(port.shown, std::vector<std::string>{"Tabulon Setup|1002|Unable to locate or run Program Manager."});
  // The start fails before the first busy state, so the callback is not called.
  EXPECT_TRUE(busy.empty());
}

TEST(ProgramGroup, TheProgramWaitsFiveSeconds) {
  // Pins the default on a fresh job, because the fixture replaces it with a shorter wait.
  EXPECT_EQ(ProgramGroupJob{}.waitMs, 5000u);
}

}  // namespace
}  // namespace installer
