#pragma once

// The measured values of every run, and the one table they end in: per figure and program the
// median and range of the runs, and for each comparison the ratio of the two programs measured
// side by side in the same run, as the median and range of the per-run ratios.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// A row group of the table: one figure of the launcher and the references it is compared with.
struct FigureRow {
  std::string figure;                   // "Skin visible after exec (ms)"
  std::string subject;                  // the launcher's entry, "launcher"
  std::vector<std::string> references;  // compared side by side, each with a ratio
  // The goal in words and its test on the median ratio against the first reference, or on the
  // launcher's median value when `onValue` is set or there is no reference; an empty goal has
  // no test.
  std::string goal;
  std::function<bool(double)> meets;
  bool onValue = false;
  // Further goals on the median ratio against other references of the row, each shown on that
  // reference's line: a figure may have to stay below more than one program at once.
  struct ReferenceGoal {
    std::string reference;
    std::string goal;
    std::function<bool(double)> meets;
  };
  std::vector<ReferenceGoal> referenceGoals = {};
};

class Figures {
 public:
  // Records one run's value of `subject` for `figure`. Runs are numbered in order, so values
  // of the same run pair up.
  void Add(const std::string& figure, const std::string& subject, int run, double value);
  // Prints the table as Markdown, leaving out the rows of figures that were not measured.
  void Print(std::ostream& out, const std::vector<FigureRow>& rows) const;

 private:
  std::optional<double> Value(const std::string& figure, const std::string& subject, int run) const;
  std::map<std::string, std::map<std::string, std::map<int, double>>> values_;
};

// The median of the values (the mean of the middle two for an even count).
double Median(std::vector<double> values);

}  // namespace bench
