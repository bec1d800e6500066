// Key scripts run through the same driver as tabulon-replay: the script in,
// the display, chosen report lines and the whole tally roll out.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tools/tabulon-replay/replay_driver.h"

namespace calculator {
namespace {

// These two must stay above the scenario tables: the tables are built during static
// initialisation, which follows definition order within a source file, and Total() copies both
// strings into their rows. The blank before the bar is the operator column of a line without an
// operator.
const std::string kRule = " |____________";
const std::string kDouble = " |============";

// One row of a table. Rows are filled by position, so a field moved or inserted in the middle
// shifts the values after it; the defaults let a row end after lines.
struct Scenario {
  // Becomes part of the googletest name, so it must be unique within its table and hold only
  // letters, digits and underscores.
  const char* name;
  // Single characters are keys and blanks between them are skipped, so 1 2 enters 12. [n] sends a
  // command code, <BS> a named key, {fix:n} sets the decimals mode and {feed:...} passes text in
  // as a paste.
  const char* script;
  const char* display;
  // Tally lines after the line "C|0" that the first paint writes.
  std::vector<std::string> lines;
  // Further lines that the report or the output must contain ("state=...", "r401=...",
  // "message=...", "shell=...").
  std::vector<std::string> expect = {};
  // Runs the script against the compact layout, which ignores some keys of the full one, such as k
  // and m.
  bool compact = false;
};

std::vector<std::string> Total(const std::string& label, const std::string& number) {
  return {kRule, label + "|" + number, kDouble};
}

// Keeps the order of the parts, so that a row can put plain lines before, between and after
// totals.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name << ": " << s.script; }

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, Replay) {
  const Scenario& s = GetParam();
  // A new driver for each row, so no memory, constant or decimals mode carries over from the row
  // before.
  tabulon_replay::ReplayDriver driver(s.compact);
  driver.RunScript(s.script);

  // The output holds messages and shell commands, the final report the registers and the roll.
  // Joining them lets expect name lines from either.
  std::vector<std::string> report = driver.Output();
  const std::vector<std::string> final = driver.FinalReport();
  report.insert(report.end(), final.begin(), final.end());

  // Relies on the display being the first line of the report, which PrintsEveryFieldInOrder pins
  // down.
  EXPECT_EQ(final[0], std::string("display=") + s.display);
  // Only presence is checked: neither order nor count matters, and a row cannot demand here that a
  // line is absent.
  for (const std::string& wanted : s.expect) {
    EXPECT_NE(std::find(report.begin(), report.end(), wanted), report.end())
        << "missing " << wanted;
  }
  std::vector<std::string> lines;
  for (const std::string& line : final) {
    // rfind with position 0 matches only at the start, so this tests the prefix; substr(5) drops
    // the five characters of "line=".
    if (line.rfind("line=", 0) == 0) lines.push_back(line.substr(5));
  }
  std::vector<std::string> expected{"C|0"};
  expected.insert(expected.end(), s.lines.begin(), s.lines.end());
  // Compares the whole roll, so an extra line fails too, and an empty lines field means that the
  // script left nothing after the first paint's line.
  EXPECT_EQ(lines, expected);
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

// --- Arithmetic, percent, power, totals ---
const Scenario kArithmetic[] = {
    {"AddAndTotal", "2 + 3 =", "5", Join({{" |2", "+|3"}, Total("=", "5")}),
     {"accumulator=5", "pending= ", "state=ResultShown"}},
    {"PercentOnAdd", "200 + 10 %", "220", Join({{" |200", "+|10", "%|20"}, Total("=", "220")})},
    {"PercentOnSubtract", "200 - 10 %", "180",
     Join({{" |200", "-|10", "%|20"}, Total("=", "180")})},
    {"PercentOnMultiply", "200 * 10 %", "20", Join({{" |200", "*|10"}, Total("%", "20")})},
    {"PercentOnDivide", "200 / 10 %", "2000", Join({{" |200", "/|10"}, Total("%", "2000")})},
    {"PercentWithoutOperator", "5 %", "5", Join({{" |5"}, Total("%", "5")})},
    {"LeftToRight", "2 + 3 * 4 =", "20", Join({{" |2", "+|3", "*|4"}, Total("=", "20")})},
    {"LaterOperatorReplaces", "2 + * 3 =", "6", Join({{" |2", "*|3"}, Total("=", "6")})},
    {"EqualsReplacesOperator", "2 + =", "2", Join({{" |2"}, Total("=", "2")})},
    {"SecondEqualsTotalsAgain", "5 = =", "5",
     Join({{" |5"}, Total("=", "5"), {" |5"}, Total("=", "5")})},
    {"PowerKey", "2 ^ 10 =", "1024", Join({{" |2", "^|10"}, Total("=", "1024")})},
    {"PowerHalf", "2 ^ 0.5 =", "1.41421356237", Join({{" |2", "^|0.5"}, Total("=", "1.41421356237")})},
    {"NegativeExponentIsRoot", "8 ^ 3 _ =", "2", Join({{" |8", "^|-3"}, Total("=", "2")})},
    {"PowerOfNegativeBase", "8 _ ^ 2 =", "Error",
     Join({{" |-8", "^|2", " |Error"}, Total("=", "Error")}), {"state=ErrorShown"}},
    {"PowerButton312", "2 [312] 3 =", "8", Join({{" |2", "^|3"}, Total("=", "8")})},
    {"ZeroBasePositiveExponent", "0 ^ 5 =", "0", Join({{" |0", "^|5"}, Total("=", "0")})},
    {"ZeroBaseZeroExponent", "0 ^ 0 =", "1", Join({{" |0", "^|0"}, Total("=", "1")})},
    {"ZeroBaseNegativeExponent", "0 ^ 2 _ =", "0", Join({{" |0", "^|-2"}, Total("=", "0")})},
    {"PowerOverflowIsError", "10 ^ 400 =", "Error",
     Join({{" |10", "^|400", " |Error"}, Total("=", "Error")}), {"state=ErrorShown"}},
    {"DivisionByZero", "5 / 0 =", "Error", Join({{" |5", "/|0", " |Error"}, Total("=", "Error")}),
     {"state=ErrorShown", "accumulator=0"}},
    {"BeyondDisplayLimit", "9999999999999 + 1 =", "Error",
     Join({{" |9999999999999", "+|1", " |Error"}, Total("=", "Error")})},
    {"NegativeLimitStillShown", "9999999999999 _ =", "-9999999999999",
     Join({{" |-9999999999999"}, Total("=", "-9999999999999")})},
    {"ThirteenDigitsShown", "1000000000000 =", "1000000000000",
     Join({{" |1000000000000"}, Total("=", "1000000000000")})},
    {"FloatingDecimals", "10 / 4 =", "2.5", Join({{" |10", "/|4"}, Total("=", "2.5")})},
    {"OneThird", "1 / 3 =", "0.33333333333", Join({{" |1", "/|3"}, Total("=", "0.33333333333")})},
    {"TwoThirds", "2 / 3 =", "0.66666666667", Join({{" |2", "/|3"}, Total("=", "0.66666666667")})},
    {"NegativeZero", "1 _ / 1000000000000 =", "-0",
     Join({{" |-1", "/|1000000000000"}, Total("=", "-0")})},
    {"FixedModeTotalLabel", "{fix:2} 2 + 3 =", "5.00",
     Join({{" |2", "+|3"}, Total("2=", "5.00")})},
    {"FixedChainKeepsPrecision", "{fix:2} 2 / 3 * 3 =", "2.00",
     Join({{" |2", "/|3", "*|3"}, Total("2=", "2.00")})},
    {"FixedTotalReadBack", "{fix:2} 2 / 3 = * 3 =", "2.01",
     Join({{" |2", "/|3"}, Total("2=", "0.67"), {" |0.67", "*|3"}, Total("2=", "2.01")})},
    {"FixedModeNotAppliedToShownValue", "5 {fix:3}", "5", {}, {"state=Entering"}},
    {"FixedModeOutOfRangeIgnored", "{fix:9} {fix:0} {fix:x} 1 / 4 =", "0.25",
     Join({{" |1", "/|4"}, Total("=", "0.25")})},
    {"FixedModeBackToFloating", "{fix:4} 1 / 8 = {fix:1} 1 / 8 =", "0.125",
     Join({{" |1", "/|8"}, Total("4=", "0.1250"), {" |1", "/|8"}, Total("=", "0.125")})},
    {"SignAfterResult", "2 + 3 = _ + 1 =", "-4",
     Join({{" |2", "+|3"}, Total("=", "5"), {" |-5", "+|1"}, Total("=", "-4")})},
    {"EnterTotals", "2 + 3 <ENTER>", "5", Join({{" |2", "+|3"}, Total("=", "5")})},
    {"VatAdded", "100 {feed:+17.5%}", "117.5",
     Join({{" |100", "+|17.5", "%|17.5"}, Total("=", "117.5")})},
    {"VatPart", "100 {feed:*17.5%}", "17.5", Join({{" |100", "*|17.5"}, Total("%", "17.5")})},
    {"VatOfGross", "117.5 {feed:*17.5/117.5=}", "17.5",
     Join({{" |117.5", "*|17.5", "/|117.5"}, Total("=", "17.5")})},
    {"NetOfGross", "117.5 {feed:/1.175=}", "100", Join({{" |117.5", "/|1.175"}, Total("=", "100")})},
};
// A number gets its tally line when the next operator or total arrives, beside the operator that
// stood before it. Operators run left to right: 2 + 3 * 4 is 5 * 4 = 20. After + or - a percent is
// taken of the first number, so 200 + 10 % adds 20. A chain keeps full precision, so 2 / 3 * 3
// shows 2.00 in mode 2, but a total is read back as shown: 0.67 * 3 is 2.01.
INSTANTIATE_TEST_SUITE_P(Arithmetic, ScenarioTest, ::testing::ValuesIn(kArithmetic), ScenarioName);

// --- Entry ---
const Scenario kEntry[] = {
    {"LeadingZeroReplaced", "0 5", "5", {}, {"state=Entering"}},
    {"ZeroPointFive", "0 . 5", "0.5", {}},
    {"PointFirstKeepsZero", ".", "0.", {}},
    {"SecondPointIgnored", "1 . 2 . 3", "1.23", {}},
    {"ThirteenDigitLimit", "12345678901234", "1234567890123", {}},
    {"PointTakesThe13thPlace", "123456789012.5", "123456789012.", {}},
    {"BackspaceOnOneCharacter", "7 <BS>", "0", {}},
    {"BackspaceOnZeroPoint", "0 . <BS>", "0", {}},
    {"BackspaceRemovesLast", "123 <BS>", "12", {}},
    {"BackspaceKeepsSign", "12 _ <BS>", "-1", {}},
    {"BackspaceAfterResultStartsEntry", "2 + 3 = <BS>", "0",
     Join({{" |2", "+|3"}, Total("=", "5")}), {"state=Entering"}},
    {"SignOnEntry", "5 _", "-5", {}, {"state=Entering"}},
    {"ErrorIgnoresKeysButC", "5 / 0 = 5 _ <BS> + .", "Error",
     Join({{" |5", "/|0", " |Error"}, Total("=", "Error")}), {"state=ErrorShown"}},
    {"CLeavesError", "5 / 0 = c 5", "5",
     Join({{" |5", "/|0", " |Error"}, Total("=", "Error"), {"C|0"}}), {"state=Entering"}},
    {"PasteSkipsOtherCharacters", "{feed:a1b2_C}", "12", {}},
    {"PasteIntoErrorIgnoresDigits", "5 / 0 = {feed:7.}", "Error",
     Join({{" |5", "/|0", " |Error"}, Total("=", "Error")})},
    {"PasteTotals", "{feed:12+3=}", "15", Join({{" |12", "+|3"}, Total("=", "15")})},
    {"UnknownKeysDoNothing", "x y , ! Q", "0", {}},
    {"ButtonCodeAboveCharacters", "7 [300]", "7", {"Mi|7"}, {"memory=7", "r401=7"}},
};
// The limit of 13 places counts the point: after "123456789012." the 5 is dropped. Backspace on a
// single digit leaves 0 rather than an empty entry. ButtonCodeAboveCharacters guards the width of
// codes: cut to eight bits, 300 would be 44, a comma, which does nothing, and memory would stay 0.
INSTANTIATE_TEST_SUITE_P(Entry, ScenarioTest, ::testing::ValuesIn(kEntry), ScenarioName);

// --- Constant, square and root ---
const Scenario kFunctions[] = {
    {"ConstantMultiply", "2 * k 3 = = =", "24",
     {" |2", "K*|2", " |3", "=|6", " |6", "=|12", " |12", "=|24"},
     {"r405=* 2", "pending= ", "state=ResultShown"}},
    {"ConstantAdd", "10 + K 5 =", "15", {" |10", "K+|10", " |5", "=|15"}, {"r405=+ 10"}},
    {"ConstantReadoutNegative", "3 _ * k", "-3", {" |-3", "K*|-3"}, {"r405=* -3"}},
    {"ConstantDivideByZero", "0 / k 5 =", "5", {" |0", "K/|0", " |5", " |Error", "=|5"},
     {"state=ResultShown"}},
    {"OperatorEndsConstant", "2 * k 3 = +", "6",
     {" |2", "K*|2", " |3", "=|6", " |6"}, {"r405=  0", "pending=+"}},
    {"OperatorRightAfterConstant", "2 * k 3 +", "0", {" |2", "K*|2", "*|3"}, {"r405=  0"}},
    {"ConstantSurvivesClear", "2 * k c 4 =", "8", {" |2", "K*|2", "C|0", " |4", "=|8"}},
    {"SquareThenDigit", "3 [314] 1", "91", {"Sq|3"}, {"state=Entering"}},
    {"SquareUsedByOperator", "2 + 3 [314] =", "11",
     Join({{" |2", "Sq|3", "+|9"}, Total("=", "11")})},
    {"Root", "9 [315]", "3", {"Rt|9"}, {"state=Entering"}},
    {"RootOfNegativeIsZero", "9 _ [315]", "0", {"Rt|-9"}, {"state=Entering"}},
    {"SquareOverflowStaysError", "9999999 [314] 5", "Error", {"Sq|9999999", " |Error"},
     {"state=ErrorShown"}},
};
// k turns the waiting operator and the shown number into a constant: 2 * k keeps * 2, and each =
// applies it to the display, so 3 becomes 6, 12 and 24. c leaves the constant alone, an operator
// ends it. Square and root leave the entry open, so a 1 typed after the 9 makes 91. 9999999
// squared is 99999980000001, which has 14 digits and is therefore an error.
INSTANTIATE_TEST_SUITE_P(Functions, ScenarioTest, ::testing::ValuesIn(kFunctions), ScenarioName);

// --- Memory, exchanges, undo and clear ---
const Scenario kMemory[] = {
    {"MemoryIn", "5 [300]", "5", {"Mi|5"}, {"memory=5", "r401=5", "state=ResultShown"}},
    {"MemoryInCompletesPending", "2 + 3 [300]", "5", Join({{" |2", "+|3"}, Total("Mi", "5")}),
     {"memory=5", "pending= "}},
    {"MemoryTotalLabelFixed", "{fix:2} 2 + 3 [300]", "5.00",
     Join({{" |2", "+|3"}, Total("2Mi", "5.00")})},
    {"MemoryAddSubtract", "5 [300] 3 [302] 2 [303]", "2", {"Mi|5", "M+|3", "M-|2"},
     {"memory=6", "r401=6"}},
    {"MemoryClear", "5 [300] m", "5", {"Mi|5", "MC|0"}, {"memory=0", "r401=0"}},
    {"MemoryReadouts", "1234567.5 [300]", "1234567.5", {"Mi|1234567.5"}, {"r401=1234567.5"}},
    {"MemoryReadoutNegative", "2 _ [300]", "-2", {"Mi|-2"}, {"r401=-2"}},
    {"MemoryReadoutFraction", "0.1 [300]", "0.1", {"Mi|0.1"}, {"r401=0.1"}},
    {"RecallThenDigit", "12 [300] c [301] 7", "127", {"Mi|12", "C|0"}, {"state=Entering"}},
    {"RecallWritesNoLine", "12 [300] c [301] + 1 =", "13",
     Join({{"Mi|12", "C|0", " |12", "+|1"}, Total("=", "13")})},
    {"ExchangeWithAccumulator", "4 + 6 [310]", "4", {" |4", ">X|6", ">Y|4"},
     {"accumulator=6", "state=Entering", "pending=+"}},
    {"ExchangeThenTotal", "4 + 6 [310] =", "10",
     Join({{" |4", ">X|6", ">Y|4", "+|4"}, Total("=", "10")})},
    {"ExchangeWithMemory", "5 [300] 9 [311]", "5", {"Mi|5", ">M|9", ">Y|5"},
     {"memory=9", "r401=9", "state=Entering"}},
    {"UndoRestoresOperator", "2 + 3 + [85]", "2", {" |2"},
     {"pending=+", "accumulator=2", "state=ResultShown"}},
    {"UndoThenContinue", "2 + 3 + u 4 =", "6", Join({{" |2", "+|4"}, Total("=", "6")})},
    {"UndoAfterTotalRefused", "2 + 3 = [85]", "5", Join({{" |2", "+|3"}, Total("=", "5")}),
     {"message=No more to undo"}},
    {"UndoAfterConstantRefused", "2 * k 3 = U", "6", {" |2", "K*|2", " |3", "=|6"},
     {"message=No more to undo"}},
    {"UndoOfClearLineGivesBlankOperator", "2 + c u", "2", {" |2"}, {"pending= "}},
    {"ClearKeepsAccumulator", "2 + c 5 =", "5", Join({{" |2", "C|0", " |5"}, Total("=", "5")}),
     {"accumulator=5"}},
    {"ClearEntry", "2 + 5 e 3 =", "5", Join({{" |2", "+|3"}, Total("=", "5")})},
    {"ClearEntryWritesNoLine", "5 _ e", "0", {}, {"state=ResultShown"}},
    {"ExplicitCommandsWorkInError", "5 / 0 = 7 [300]", "Error",
     Join({{" |5", "/|0", " |Error"}, Total("=", "Error"), {"Mi|Error"}}),
     {"memory=0", "state=ResultShown"}},
    {"MemoryKeyEndsConstant", "2 * k 3 = 4 + 1 [300]", "5",
     Join({{" |2", "K*|2", " |3", "=|6", " |4", "+|1"}, Total("Mi", "5")}), {"r405=  0"}},
};
// Memory in first completes a waiting operation, so 2 + 3 stores 5 and labels the total Mi.
// Exchange keeps the operator: 4 + 6 swapped leaves 6 in the accumulator and 4 shown, still 10 in
// total. Undo takes back the last line with its operator, so 2 + 3 + returns to 2 +. c drops the
// waiting operator while e keeps it: 2 + c 5 = gives 5 alone, 2 + 5 e 3 = gives 2 + 3.
INSTANTIATE_TEST_SUITE_P(Memory, ScenarioTest, ::testing::ValuesIn(kMemory), ScenarioName);

// --- Registers kept by the engine, shell commands and the compact layout ---
const Scenario kWindows[] = {
    {"ModeToggles", "[65]", "0", {}, {"r404=Arrears"}},
    {"ModeTwice", "[65] [65]", "0", {}, {"r404=Advance"}},
    // "A" and "a" reach APR, which records its count and result.
    {"ModeHasNoKey", "A a", "0", {"N|0", "#T|0", "N|0", "#T|0"}, {"r404=Advance"}},
    {"Zap", "z", "0", {"Z|0"}, {"r402=0", "r408=0"}},
    {"ShellCommandsFull", "[200] <CTRL-P> <CTRL-INS> <SHIFT-INS> t l d [204] [205] [201] [209] [214]",
     "0", {},
     {"shell=200", "shell=202", "shell=203", "shell=206", "shell=207", "shell=121", "shell=204",
      "shell=205", "shell=201", "shell=209", "shell=214"}},
    {"WindowCodesNeverReachTheEngine", "[900] [899] [1500] [1501] [1] [410]", "0", {}},
    {"CompactIgnoresFullOnlyKeys", "5 k N m", "5", {}, {"state=Entering"}, true},
    {"CompactClearEntry", "5 e", "0", {}, {}, true},
    {"CompactArithmetic", "1 2 + 3 =", "15", Join({{" |12", "+|3"}, Total("=", "15")}), {}, true},
    {"CompactUndo", "2 + 3 + u", "2", {" |2"}, {"pending=+"}, true},
    {"CompactShellCommands", "d t <CTRL-P> l [204] [205] [201]", "0", {},
     {"shell=121", "shell=206", "shell=200"}, true},
};
// [65] sends the command code directly and toggles r404, while the typed letter A, also 65 as a
// character, is mapped to another command. [200] and Ctrl+P both lead to shell=200, so one such
// line serves for both.
INSTANTIATE_TEST_SUITE_P(Windows, ScenarioTest, ::testing::ValuesIn(kWindows), ScenarioName);

TEST(ReplayReportTest, UndoEmptiesTheRollThenRefuses) {
  tabulon_replay::ReplayDriver driver;
  driver.RunScript("5 + u");
  EXPECT_EQ(driver.Engine().Roll().LineCount(), 1);  // " |5" undone, "C|0" left
  EXPECT_TRUE(driver.Output().empty());
  // The driver keeps its engine between scripts, so this undo takes the line "C|0" of the first
  // paint; the next one finds an empty roll and is refused.
  driver.RunScript("u");
  EXPECT_EQ(driver.Engine().Roll().LineCount(), 0);
  EXPECT_EQ(driver.Engine().State().DisplayText, "0");
  driver.RunScript("u");
  EXPECT_EQ(driver.Output(), std::vector<std::string>{"message=No more to undo"});
}

TEST(ReplayReportTest, PrintsEveryFieldInOrder) {
  tabulon_replay::ReplayDriver driver;
  // An entry still being typed: the sign shows on the display, but the accumulator stays 0 and the
  // roll has only the line of the first paint.
  driver.RunScript("1 _");
  const std::vector<std::string> expected{
      "display=-1", "state=Entering", "pending= ", "accumulator=0", "memory=0",
      "r401=0",     "r402=0",         "r403=0",    "r404=Advance", "r405=0",
      "r406=0",     "r407=0",         "r408=0",    "line=C|0"};
  EXPECT_EQ(driver.FinalReport(), expected);
}

TEST(ReplayReportTest, CompactShellCommandsLeaveOutFullOnlyOnes) {
  tabulon_replay::ReplayDriver driver(true);
  driver.RunScript("l [204] [205] [201] [300]");
  // The scenario rows can only ask for lines that are present, so the silence of these codes in
  // the compact layout is checked here.
  EXPECT_TRUE(driver.Output().empty());
}

}  // namespace
}  // namespace calculator
