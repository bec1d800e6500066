/*
 * Runs key scripts through the replay driver and checks the whole way from a key to the display,
 * the tally roll and the read-outs. In the table tests Check builds a new driver for each
 * scenario, so registers and payment timing cannot carry over from one row to the next. A fresh
 * calculator starts with payments in advance, so scripts that need arrears begin with the mode
 * button. The last two tests use the driver directly to look at engine state that a scenario does
 * not cover.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "calculator/engine/display_drawing.h"
#include "tools/tabulon-replay/replay_driver.h"

namespace {

// A key script run on a fresh calculator, the display it ends with, the
// read-outs that must show given texts, and every tally line written after
// the opening "C 0" line.
struct Scenario {
  std::string name;
  std::string script;
  std::string display;
  std::vector<std::string> lines;
  std::map<int, std::string> readouts;
};

// Joins operator and number with a bar, so " |Error" is a line with a blank operator. Skipping by
// flag instead of by index also copes with an empty roll.
std::vector<std::string> LinesAfterStart(const calculator::TallyRoll& roll) {
  std::vector<std::string> lines;
  bool first = true;
  for (const calculator::TallyLine& line : roll.Lines()) {
    if (first) {
      first = false;
      continue;
    }
    lines.push_back(line.OperatorText + "|" + line.NumberText);
  }
  return lines;
}

void Check(const Scenario& scenario) {
  tabulon_replay::ReplayDriver driver;
  driver.RunScript(scenario.script);
  const calculator::Engine& engine = driver.Engine();
  EXPECT_EQ(calculator::DisplayedText(engine.State()), scenario.display) << scenario.name;
  EXPECT_EQ(LinesAfterStart(engine.Roll()), scenario.lines) << scenario.name;
  for (const auto& [id, text] : scenario.readouts) {
    // Read-outs that a scenario leaves out go unchecked, whereas the tally lines have to match in
    // full and in order.
    EXPECT_EQ(driver.Host().Readout(id), text) << scenario.name << " read-out " << id;
  }
}

// Mode has no key; its button is clicked. The first press selects arrears.
constexpr const char* kArrears = "[65] ";

TEST(FinancialScenarios, RegisterKeysSetAndCompute) {
  // Paying 100 twelve times and still owing the whole 1000 means that each payment just covers the
  // interest, so "1000 f I" has to find 100 / 1000 = 10 percent. The 1 typed for i is replaced,
  // and the last digits come from where the search stops.
  const std::string loan = std::string(kArrears) + "1000 p 1 i 100 r 12 n ";
  // Display and read-out round differently. The floating display shares 12 digits, giving
  // 129.504574965, while the read-out has ten decimals within 14 characters, giving
  // 129.5045749655. The tally repeats the display text, so the 2-place mode changes the display
  // and the line to 1125.51 but leaves the read-out at 1125.507747348.
  const Scenario scenarios[] = {
      {"Pv of payments in arrears", std::string(kArrears) + "12 n 1 i 100 r P", "1125.50774735",
       {"n|12", "i|1", "r|100", "#P|1125.50774735"},
       {{402, "12"}, {403, "1"}, {404, "Arrears"}, {406, "1125.507747348"}, {408, "100"}}},
      {"Pv of payments in advance", "12 n 1 i 100 r P", "1136.76282482",
       {"n|12", "i|1", "r|100", "#P|1136.76282482"},
       {{404, "Advance"}, {406, "1136.762824821"}}},
      {"Pv in 2-place mode", std::string("{fix:2} ") + kArrears + "12 n 1 i 100 r P", "1125.51",
       {"n|12", "i|1", "r|100", "#P|1125.51"}, {{406, "1125.507747348"}}},
      {"Fv of payments in arrears", std::string(kArrears) + "12 n 1 i 100 r F", "1268.25030132",
       {"n|12", "i|1", "r|100", "#F|1268.25030132"}, {{407, "1268.250301319"}}},
      {"Pt repaying Pv", std::string(kArrears) + "10 n 5 i 1000 p R", "129.504574965",
       {"n|10", "i|5", "p|1000", "#R|129.504574965"}, {{408, "129.5045749655"}}},
      {"Pt building up Fv", std::string(kArrears) + "10 n 5 i 1000 f R", "79.5045749655",
       {"n|10", "i|5", "f|1000", "#R|79.5045749655"}, {{408, "79.5045749655"}}},
      {"No by the closed form", "100 p 200 f 5 i N", "14.2066990829",
       {"p|100", "f|200", "i|5", "#N|14.2066990829"}, {{402, "14.2066990829"}}},
      {"No by the search", std::string(kArrears) + "1000 p 100 r 1 i N", "10.5886444524",
       {"p|1000", "r|100", "i|1", "#N|10.5886444524"}, {{402, "10.5886444524"}}},
      {"I% from Pv, Pt and No", std::string(kArrears) + "1000 p 129.5045 r 10 n I",
       "4.9999880845", {"p|1000", "r|129.5045", "n|10", "#I|4.9999880845"},
       {{403, "4.9999880845"}}},
      {"I% as the tenth root of 2", "100 p 200 f 10 n I", "7.17734625363",
       {"p|100", "f|200", "n|10", "#I|7.17734625363"}, {{403, "7.1773462536"}}},
      {"I% from a remaining balance", loan + "1000 f I", "10.0000000054",
       {"p|1000", "i|1", "r|100", "n|12", "f|1000", "#I|10.0000000054"}, {}},
      {"a negative register", "5 _ n", "-5", {"n|-5"}, {{402, "-5"}}},
      {"a result starts a new number", std::string(kArrears) + "12 n 1 i 100 r P 7", "7",
       {"n|12", "i|1", "r|100", "#P|1125.50774735"}, {}},
  };
  for (const Scenario& scenario : scenarios) Check(scenario);
}

TEST(FinancialScenarios, FailedComputationsShowErrorThenTheLabelledZero) {
  // The blank-labelled Error line comes first, followed by the register's own line. That line does
  // not always hold 0: the closed form of a negative ratio keeps the typed n of 4, and a rate
  // without a complete case keeps the typed 3. In the row with a payment below the interest, the
  // typed n of 3 is lost.
  const Scenario scenarios[] = {
      {"Pv with no registers", "P", "0", {" |Error", "#P|0"}, {{406, "0"}}},
      {"Pt without a rate", "10 n 1000 p R", "0", {"n|10", "p|1000", " |Error", "#R|0"},
       {{408, "0"}}},
      {"No: payment below the interest", std::string(kArrears) + "1000 p 5 r 1 i 3 n N", "0",
       {"p|1000", "r|5", "i|1", "n|3", " |Error", "#N|0"}, {{402, "0"}}},
      {"No: payment exactly the interest", std::string(kArrears) + "1000 p 10 r 1 i N", "0",
       {"p|1000", "r|10", "i|1", " |Error", "#N|0"}, {{402, "0"}}},
      {"No: closed form of a negative ratio", "100 p 200 _ f 10 i 4 n N", "4",
       {"p|100", "f|-200", "i|10", "n|4", " |Error", "#N|4"}, {{402, "4"}}},
      {"I%: one payment in arrears below Fv", std::string(kArrears) + "1000 f 900 r 1 n I", "0",
       {"f|1000", "r|900", "n|1", " |Error", "#I|0"}, {{403, "0"}}},
      {"I%: no complete case", "3 i 100 p I", "3", {"i|3", "p|100", " |Error", "#I|3"},
       {{403, "3"}}},
  };
  for (const Scenario& scenario : scenarios) Check(scenario);
}

TEST(FinancialScenarios, ModeAprAndZap) {
  // A failed APR writes no "N" line and leaves Error on the display. Zap clears the read-outs but
  // not the display, which goes on showing -7 while the roll gets "Z|0". In the last row the
  // failed APR puts Error on the display, and the n key then records that text and stores 0.
  const Scenario scenarios[] = {
      {"Mode once", "[65]", "0", {}, {{404, "Arrears"}}},
      {"Mode twice", "[65] [65]", "0", {}, {{404, "Advance"}}},
      {"APR of 1 % over 12 periods", "1 i 12 a", "12.6825030132",
       {"i|1", "N|12", "#T|12.6825030132"}, {}},
      {"APR of a negative count", "1 i 12 _ a", "Error", {"i|1", " |Error"}, {}},
      {"Zap", "5 n 3 i 7 _ p [90]", "-7", {"n|5", "i|3", "p|-7", "Z|0"},
       {{402, "0"}, {403, "0"}, {406, "0"}, {407, "0"}, {408, "0"}}},
      {"a set key reads Error as 0", "5 _ a n", "Error", {" |Error", "n|Error"}, {{402, "0"}}},
  };
  for (const Scenario& scenario : scenarios) Check(scenario);
}

TEST(FinancialScenarios, BalanceAndSplit) {
  const std::string arrears = std::string(kArrears) + "1000 p 1 i 100 r 12 n ";
  const std::string advance = "1000 p 1 i 100 r 12 n ";
  const std::vector<std::string> registers = {"p|1000", "i|1", "r|100", "n|12"};
  // Copies the four register lines on each call, so a row can add its own tail without changing
  // what the next row starts from.
  const auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> lines = registers;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  // In arrears interest is added first: 1000 + 10 - 100 = 910, then 910 + 9.1 - 100 = 819.1, with
  // 10 + 9.1 = 19.1 of interest in all. Bal. shows that sum, while Split shows the second payment
  // alone, 90.9 and 9.1. In advance the payment comes first: 900 earns 9 and leaves 909. Halves
  // round to the even count, so 2.5 gives 2 payments and 3.5 gives 4. The display ends on the
  // interest, as it is shown last.
  const Scenario scenarios[] = {
      {"Bal. after 2 in arrears", arrears + "2 b", "19.1", with({"Pr|819.1", "I|19.1"}), {}},
      {"Split of 2 in arrears", arrears + "2 s", "9.1", with({"Pr|90.9", "I|9.1"}), {}},
      {"Bal. after 1 in advance", advance + "1 b", "9", with({"Pr|909", "I|9"}), {}},
      {"Split of 1 in advance", advance + "1 s", "9", with({"Pr|91", "I|9"}), {}},
      {"2.5 payments are 2", arrears + "2.5 b", "19.1", with({"Pr|819.1", "I|19.1"}), {}},
      {"3.5 payments are 4", arrears + "3.5 b", "34.56391", with({"Pr|634.56391", "I|34.56391"}),
       {}},
      {"Split of no payment", arrears + "0 s", "0", with({"Pr|100", "I|0"}), {}},
      {"Bal. beyond 16 bits", arrears + "40000 b", "Error", with({" |Error"}), {}},
      {"Split beyond 16 bits", arrears + "40000 s", "Error", with({" |Error"}), {}},
      {"Bal. without a payment", std::string(kArrears) + "1000 p 1 i 12 n 2 b", "Error",
       {"p|1000", "i|1", "n|12", " |Error"}, {}},
  };
  for (const Scenario& scenario : scenarios) Check(scenario);
}

TEST(FinancialScenarios, KeysEndWithTheResultShown) {
  // "P" runs on empty registers and fails, yet it has to end in the same state as the keys that
  // succeed, so that the next digit starts a new number.
  for (const char* script : {"P", "1 i 12 n 1000 p 100 r 2 b", "2 s", "5 n"}) {
    tabulon_replay::ReplayDriver driver;
    driver.RunScript(std::string(kArrears) + script);
    EXPECT_EQ(driver.Engine().State().EntryState, calculator::EntryState::ResultShown) << script;
  }
}

TEST(FinancialScenarios, SolversLeaveTheirBisectionCount) {
  tabulon_replay::ReplayDriver driver;
  driver.RunScript(std::string(kArrears) + "1000 p 100 r 1 i N");
  // Kept as a copy, since the second script runs on the same driver and could overwrite the count.
  const std::int16_t afterSearch = driver.Engine().State().IterationCount;
  EXPECT_GT(afterSearch, 0);
  // The limit is 10000, and a search that runs into it reports one step more.
  EXPECT_LE(afterSearch, 10001);
  driver.RunScript("0 r 2000 f N");  // the closed form does not search
  // Pv and i are still set from the first script, so clearing the payment and giving Fv leaves a
  // plain logarithm. That outcome carries no step count, and the command then leaves the stored
  // one as it was.
  EXPECT_EQ(driver.Engine().State().IterationCount, afterSearch);
}

}  // namespace
