// A host that records what the engine shows and writes, a fixture that
// owns one work record, for driving whole repairs or single stages, and one
// for checking log pastes against what they run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log_reader.h"
#include "engine/pipeline.h"
#include "engine/trace.h"

namespace morwick::test {

class RecordingHost : public RepairHost {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void Stop(std::string_view text) override { stops.emplace_back(text); }
  bool WantsDebugLines() const override { return wantsDebugLines; }
  void DebugOutput(std::string_view line) override { debugLines.emplace_back(line); }

  bool wantsDebugLines = true;

  std::vector<std::string> messages;
  std::vector<std::string> stops;
  std::vector<std::string> debugLines;
};

using Entries = std::vector<std::pair<int, std::string>>;

class EngineTest : public ::testing::Test {
 protected:
  // A whole repair of `clip`; returns the text it answered. What else it
  // answered is in `outcome`.
  std::string Repair(std::string_view clip) {
    work->ClipIn.Store(clip);
    outcome = RepairSql(*work);
    return std::string(outcome.text);
  }

  // Puts `text` into ClipOut as a stage finds it, with an exact TextLen.
  void SetStatement(std::string_view text) {
    work->ClipOut.Store(text);
    work->TextLen = static_cast<int>(text.size());
  }

  void SetParmText(std::string_view text) { work->ParmText.Store(text); }

  void SetSearch(std::string_view token, int tail = 0, int shortestRun = 0) {
    work->SearchFor.Store(token);
    work->SearchTail = tail;
    work->ShortestRunToBreak = shortestRun;
  }

  void Append(int number, std::string_view value) {
    work->PQ.Buffer().ParmNo = number;
    work->PQ.Buffer().MyParm = value;
    ASSERT_TRUE(work->PQ.Append());
  }

  Entries QueueEntries() const {
    Entries out;
    for (const ParmEntry& e : work->PQ.Entries()) out.emplace_back(e.ParmNo, e.MyParm);
    return out;
  }

  std::string Out() const { return std::string(work->ClipOut.Text()); }

  RecordingHost host;
  RepairOutcome outcome;  // the last whole repair's; its text only until the next
  std::unique_ptr<RepairWork> work = std::make_unique<RepairWork>(host);
};

// A log paste and the statement(s) it runs.
struct LogCase {
  const char* name;
  std::string log;
  std::string result;
  bool hidden = false;  // the log does not show some value
};

class LogTest : public EngineTest {
 protected:
  // The paste repairs to its result, with no stop message; one that hides
  // a value says so, and nothing else, and one that does not says nothing.
  void Verify(const LogCase& c) {
    SCOPED_TRACE(c.name);
    host.stops.clear();
    host.messages.clear();
    EXPECT_EQ(Repair(c.log), c.result);
    EXPECT_TRUE(host.stops.empty());
    if (c.hidden) {
      EXPECT_EQ(outcome.status, RepairStatus::kValuesHidden);
      EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kValuesHiddenMessage)});
    } else {
      EXPECT_EQ(outcome.status, RepairStatus::kRepaired);
      EXPECT_TRUE(host.messages.empty());
    }
  }
};

}  // namespace morwick::test
