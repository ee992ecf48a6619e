// What a log reader found in a paste: every execution it shows, in the order
// logged, each a statement with what it bound. Kept in the work record so
// that its storage serves one repair after another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bound_values.h"

namespace morwick {

struct LogExecution {
  // The statement as the application sent it: with its placeholders, or
  // with its values already in where the log wrote it so (then nothing is
  // bound). It keeps the blanks before its first line, as logged, when that
  // line stands on a line of its own: the layout takes off the indentation
  // its lines share, and counts the first line with those blanks (a reader
  // that trims them leaves the first line flush and the others indented).
  std::string statement;
  BoundValues values;
  // Some or all of its values are not shown: what is bound goes in, the
  // other placeholders stay, and the repair says the log hides values.
  // A reader leaves such a name unbound and undeclared, so that it stays
  // without a stop message of its own.
  bool valuesHidden = false;
};

class LogExcerpt {
 public:
  // Forgets every execution; what they had allocated is kept.
  void Clear() { count_ = 0; }

  // A new execution at the end, its statement empty, its values reset to
  // `form` and `quotedBy`.
  LogExecution& Add(PlaceholderForm form, QuotedBy quotedBy) {
    if (count_ == executions_.size()) executions_.emplace_back();
    LogExecution& e = executions_[count_++];
    e.statement.clear();
    e.values.Reset(form, quotedBy);
    e.valuesHidden = false;
    return e;
  }
  // Takes back the execution Add gave last, for a reader that found it was
  // none after all.
  void DropLast() {
    if (count_ > 0) --count_;
  }

  std::size_t Count() const { return count_; }
  LogExecution& operator[](std::size_t k) { return executions_[k]; }
  const LogExecution& operator[](std::size_t k) const { return executions_[k]; }

 private:
  std::vector<LogExecution> executions_;
  std::size_t count_ = 0;
};

}  // namespace morwick
