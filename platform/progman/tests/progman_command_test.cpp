/*
 * Checks command strings in both directions. ParseExecuteString turns text into commands, and
 * Describe and DescribeAll flatten those into one line that a table can hold. QuoteArgument and
 * FormatCommand go the other way, and their output is parsed again to show that nothing was lost
 * or split. The tests hold no shared state, so their order does not matter.
 */
#include "platform/progman/progman_command.h"

#include <gtest/gtest.h>

namespace platform::progman {
namespace {

// A command as one comparable line: "G:name", "R:name", "A:cmd|name|icon|index|dir", "D:name"
// (delete item), "X:name" (delete group), "-".
std::string Describe(const Command& command) {
  if (const auto* c = std::get_if<CreateGroupCommand>(&command)) return "G:" + c->name;
  if (const auto* r = std::get_if<ReplaceItemCommand>(&command)) return "R:" + r->name;
  if (const auto* d = std::get_if<DeleteItemCommand>(&command)) return "D:" + d->name;
  if (const auto* x = std::get_if<DeleteGroupCommand>(&command)) return "X:" + x->name;
  if (const auto* a = std::get_if<AddItemCommand>(&command)) {
    return "A:" + a->commandLine + "|" + a->name + "|" + a->iconFile + "|" + std::to_string(a->iconIndex) + "|" +
           a->workingDirectory;
  }
  // Alternatives not tested above, such as IgnoredCommand, still leave a mark, so a skipped
  // command keeps its place in the list.
  return "-";
}

// An empty result means the parser returned no command at all, while "-" means it returned one
// that it does not carry out.
std::string DescribeAll(std::string_view text) {
  std::string out;
  for (const Command& command : ParseExecuteString(text)) {
    if (!out.empty()) out += " / ";
    out += Describe(command);
  }
  return out;
}

struct Case {
  const char* text;
  const char* expected;
};

TEST(ProgmanCommand, ParsesTheInstallersFormsAndIgnoresTheRest) {
  // Names may hold commas, so the tail decides where a name ends: in "Calc, 1, 2, C:\T\T.ICO,
  // 65535" the last two fields are icon and index, and the name is "Calc, 1, 2". An index of -1
  // comes out as 65535, its unsigned 16-bit form. A ")]" followed by other text and a later ")]"
  // belongs to the name, as in "A)] B".
  const Case cases[] = {
      {"[CreateGroup(Tabulon)]", "G:Tabulon"},
      {"[creategroup(Tabulon)]", "G:Tabulon"},
      {"  [CreateGroup( Tabulon )]  ", "G:Tabulon"},
      {"[CreateGroup(Tools, Misc (old))]", "G:Tools, Misc (old)"},
      {"[CreateGroup(A)] B)]", "G:A)] B"},
      {"[CreateGroup(x [y])]", "G:x [y]"},
      {"[ReplaceItem(Calc, Deluxe)]", "R:Calc, Deluxe"},
      {"[AddItem(C:\\T\\T.EXE, Calc)]", "A:C:\\T\\T.EXE|Calc||0|"},
      {"[AddItem(C:\\T\\T.EXE, Calc, Deluxe (2))]", "A:C:\\T\\T.EXE|Calc, Deluxe (2)||0|"},
      {"[AddItem(C:\\T\\T.EXE, Calc, C:\\T\\T.ICO, 3)]", "A:C:\\T\\T.EXE|Calc|C:\\T\\T.ICO|3|"},
      {"[AddItem(C:\\T\\T.EXE, Calc, 1, 2, C:\\T\\T.ICO, 65535)]", "A:C:\\T\\T.EXE|Calc, 1, 2|C:\\T\\T.ICO|65535|"},
      {"[AddItem(C:\\T\\T.EXE, Calc, C:\\T\\T.ICO, -1)]", "A:C:\\T\\T.EXE|Calc|C:\\T\\T.ICO|65535|"},
      {"[AddItem(C:\\T\\T.EXE, Calc, C:\\T\\T.ICO, 0, , , C:\\T)]", "A:C:\\T\\T.EXE|Calc|C:\\T\\T.ICO|0|C:\\T"},
      {"[AddItem(C:\\T\\T.EXE, A, (b), c, C:\\T\\T.ICO, 2, , , C:\\T)]",
       "A:C:\\T\\T.EXE|A, (b), c|C:\\T\\T.ICO|2|C:\\T"},
      {"[AddItem(C:\\T\\T.EXE /x, Calc, , 0)]", "A:C:\\T\\T.EXE /x|Calc||0|"},
      {"[CreateGroup(G)][AddItem(a.exe, b)]", "G:G / A:a.exe|b||0|"},
      {"[CreateGroup(G)] [AddItem(a.exe, b)]", "G:G / A:a.exe|b||0|"},
      // Not understood or not well formed.
      {"[CreateGroup()]", "-"},
      {"[CreateGroup(   )]", "-"},
      {"[AddItem(a.exe)]", "-"},
      {"[AddItem(, name)]", "-"},
      {"[AddItem(a.exe, )]", "-"},
      {"[DeleteItem(Remove Tabulon)]", "D:Remove Tabulon"},
      {"[deletegroup( Tabulon )]", "X:Tabulon"},
      {"[CreateGroup(G)][DeleteItem(a (b))][DeleteGroup(G)]", "G:G / D:a (b) / X:G"},
      {"[DeleteItem()]", "-"},
      {"[DeleteGroup]", "-"},
      {"[ExitProgman]", "-"},
      {"[CreateGroup(Tabulon)", "-"},
      {"CreateGroup(Tabulon)", "-"},
      {"[CreateGroup(A)] junk", "-"},
      {"[ExitProgman][CreateGroup(A)]", "- / G:A"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeAll(c.text), c.expected) << c.text;
}

// Any name or command line, quoted, comes through whole; an unquoted one keeps its old meaning.
TEST(ProgmanCommand, QuotedArgumentsCarryEveryCharacter) {
  // Holds what would end, split or trim a bare argument: ")][", commas, quotes and outer spaces.
  const std::string texts[] = {
      "Mini [Beta]", "Tools, Misc (old)", "x)][DeleteGroup(Main", "Say \"Hi\"", "\"Q\" Group",
      "\"", "a\"\"b", " padded ", "plain",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(DescribeAll("[DeleteItem(" + QuoteArgument(text) + ")]"), "D:" + text) << text;
    // Two commands in one string also show that a quoted ")][" starts no new command and that the
    // comma between two quoted arguments still separates them.
    EXPECT_EQ(DescribeAll("[CreateGroup(" + QuoteArgument(text) + ")][AddItem(" + QuoteArgument(text) + ", " +
                          QuoteArgument(text) + ")]"),
              "G:" + text + " / A:" + text + "|" + text + "||0|")
        << text;
  }
  EXPECT_EQ(QuoteArgument("plain"), "plain");
  // QuoteArgument does not know which command it serves, so it quotes for a comma. FormatCommand
  // leaves the same comma bare in CreateGroup, which has a single argument.
  EXPECT_EQ(QuoteArgument("a, b"), "\"a, b\"");
  EXPECT_EQ(QuoteArgument("Say \"Hi\""), "\"Say \"\"Hi\"\"\"");
  // Quotes act as delimiters only around a whole argument. Otherwise they are ordinary characters
  // and stay in the text, as in "Beta" Tools.
  const Case unquoted[] = {
      {"[CreateGroup(\"Beta\" Tools)]", "G:\"Beta\" Tools"},
      {"[AddItem(C:\\T.EXE \"a b\", Calc)]", "A:C:\\T.EXE \"a b\"|Calc||0|"},
      {"[AddItem(a.exe, \"Open)]", "A:a.exe|\"Open||0|"},
      {"[CreateGroup(\"A\")][CreateGroup(B)]", "G:A / G:B"},
  };
  for (const Case& c : unquoted) EXPECT_EQ(DescribeAll(c.text), c.expected) << c.text;
}

// Every command is written so that it reads back as itself: plainly where that already holds, with
// quoted arguments where a name or command line would otherwise end the command or split.
TEST(ProgmanCommand, FormattedCommandsReadBackAsThemselves) {
  // This command line has quotes of its own, so its formatted form has three at each end: one
  // delimiter and one doubled quote.
  const AddItemCommand installedPath = AddItemOf("\"C:\\MY APPS\\T5\\PROG\"", "Prog");
  // The form decides which trailing fields are written, even empty ones: here ", , 0" follows the
  // name.
  const AddItemCommand withIcon{"C:\\T.EXE", "Calc", "", 0, "", AddItemForm::kWithIcon};
  const AddItemCommand withDirectory{"C:\\T.EXE", "Calc, Deluxe", "C:\\T.ICO", 65535, "C:\\T",
                                     AddItemForm::kWithWorkingDirectory};
  // Left bare, this would read back as the name A with icon B and index 3.
  const AddItemCommand nameLikeATail = AddItemOf("C:\\T.EXE", "A, B, 3");
  // Left bare, the comma would end the command line at "C:\T.EXE a".
  const AddItemCommand commaInCommandLine = AddItemOf("C:\\T.EXE a,b", "Calc");
  const std::string injected = "Evil)][DeleteGroup(Hello)][CreateGroup(Hello2)][AddItem(Z:\\bin\\sh -c id,Sneaky";
  const struct {
    Command command;
    std::string text;
  } cases[] = {
      {CreateGroupCommand{"Tools, Misc (old)"}, "[CreateGroup(Tools, Misc (old))]"},
      {CreateGroupCommand{" padded "}, "[CreateGroup(\" padded \")]"},
      {ReplaceItemCommand{injected}, "[ReplaceItem(\"" + injected + "\")]"},
      {DeleteItemCommand{"a (b)"}, "[DeleteItem(a (b))]"},
      {DeleteGroupCommand{"x [y]"}, "[DeleteGroup(x [y])]"},
      {DeleteGroupCommand{"x)][y"}, "[DeleteGroup(\"x)][y\")]"},
      {installedPath, "[AddItem(\"\"\"C:\\MY APPS\\T5\\PROG\"\"\", Prog)]"},
      {withIcon, "[AddItem(C:\\T.EXE, Calc, , 0)]"},
      {withDirectory, "[AddItem(C:\\T.EXE, Calc, Deluxe, C:\\T.ICO, 65535, , , C:\\T)]"},
      {nameLikeATail, "[AddItem(C:\\T.EXE, \"A, B, 3\")]"},
      {commaInCommandLine, "[AddItem(\"C:\\T.EXE a,b\", Calc)]"},
      {AddItemCommand{"A.EXE", injected, "", 0, "", AddItemForm::kWithWorkingDirectory},
       "[AddItem(A.EXE, \"" + injected + "\", , 0, , , )]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCommand(c.command), c.text);
    // Describe leaves out the AddItemForm, so the Command values themselves are compared here.
    EXPECT_EQ(ParseExecuteString(c.text), std::vector<Command>{c.command}) << c.text;
  }
  EXPECT_EQ(FormatCommand(IgnoredCommand{"[ExitProgman]"}), "[ExitProgman]");
}

}  // namespace
}  // namespace platform::progman
