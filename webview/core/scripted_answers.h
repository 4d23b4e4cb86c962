// Under automation only: tests script the answers of the dialogs and of the clipboard in
// advance ("open", "save", "clipboard", "message", "confirm"), and read back what the page
// asked for, so that a test drives a dialog without a person to click it.
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace webview {

class ScriptedAnswers {
 public:
  void push(const std::string& kind, nlohmann::json answer) {
    queued_[kind].push_back(std::move(answer));
  }
  // Records the request and answers the next scripted answer of `kind`, if any.
  std::optional<nlohmann::json> take(const std::string& kind, const nlohmann::json& args) {
    requests_.push_back({{"kind", kind}, {"args", args}});
    auto& queue = queued_[kind];
    if (queue.empty()) return std::nullopt;
    nlohmann::json answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }
  const nlohmann::json& requests() const { return requests_; }
  void clear() {
    queued_.clear();
    requests_ = nlohmann::json::array();
  }

 private:
  std::map<std::string, std::deque<nlohmann::json>> queued_;
  nlohmann::json requests_ = nlohmann::json::array();
};

}  // namespace webview
