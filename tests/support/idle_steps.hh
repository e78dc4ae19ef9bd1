// A script run from the program's idle steps: each action runs at the first idle step at
// which its condition holds, so nothing depends on how fast the machine is.
#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace testing_support {

struct IdleSteps {
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void When(std::function<bool()> ready, std::function<void()> act) {
    steps.push_back({std::move(ready), std::move(act)});
  }
  void Then(std::function<void()> act) {
    When([] { return true; }, std::move(act));
  }
  // For the idle hook: runs the first step if its condition holds now.
  void RunReady() {
    if (steps.empty() || !steps.front().ready()) return;
    Step s = std::move(steps.front());
    steps.pop_front();
    s.act();
  }

  std::deque<Step> steps;  // those not run yet
};

}  // namespace testing_support
