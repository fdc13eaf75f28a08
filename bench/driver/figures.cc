/*
 * Stores measured values by figure, subject and run, and turns them into a Markdown table. Add
 * fills the nested map, and Print reads it without changing it, so all values must be recorded
 * before printing. For each row Print first works out the ratios and verdicts, then writes the
 * lines, because the subject's line comes first but its verdict may depend on a reference's
 * ratios.
 */
#include "bench/driver/figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives
// "1.23".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

// The suffix follows the median alone, so ratios 2 and 3 with "×" give "2.50× [2.00–3.00]".
std::string Summary(std::vector<double> values, const std::string& suffix = "") {
  if (values.empty()) return "not measured";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return Number(Median(values)) + suffix + " [" + Number(*low) + "–" + Number(*high) + "]";
}

}  // namespace

// Sorts its own copy, so the caller's order survives. For 4, 1, 3, 2 the result is (2 + 3) / 2 =
// 2.5; an empty list gives 0, so callers that must tell "no data" from zero check first.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A second value for the same figure, subject and run replaces the first.
void Figures::Add(const std::string& figure, const std::string& subject, int run, double value) {
  values_[figure][subject][run] = value;
}

// Looks up with find because operator[] would insert empty entries and is not available on a const
// map.
std::optional<double> Figures::Value(const std::string& figure, const std::string& subject,
                                     int run) const {
  const auto byFigure = values_.find(figure);
  if (byFigure == values_.end()) return std::nullopt;
  const auto bySubject = byFigure->second.find(subject);
  if (bySubject == byFigure->second.end()) return std::nullopt;
  const auto byRun = bySubject->second.find(run);
  if (byRun == bySubject->second.end()) return std::nullopt;
  return byRun->second;
}

void Figures::Print(std::ostream& out, const std::vector<FigureRow>& rows) const {
  out << "| Figure | Program | Median [range] | Launcher ÷ program, per run: median [range] | "
         "Goal |\n|---|---|---|---|---|\n";
  for (const FigureRow& row : rows) {
    auto runsOf = [&](const std::string& subject) {
      std::vector<double> values;
      const auto byFigure = values_.find(row.figure);
      if (byFigure == values_.end()) return values;
      const auto bySubject = byFigure->second.find(subject);
      if (bySubject == byFigure->second.end()) return values;
      for (const auto& [run, value] : bySubject->second) values.push_back(value);
      return values;
    };
    const std::vector<double> own = runsOf(row.subject);
    // A figure that this invocation did not measure at all (a group left out) is left out.
    bool any = !own.empty();
    for (const std::string& reference : row.references) any = any || !runsOf(reference).empty();
    if (!any) continue;
    std::string verdict;
    std::optional<double> tested;
    // Stays unset for a row judged by ratio, which lets the loop below fill it from the first
    // reference.
    if ((row.onValue || row.references.empty()) && !own.empty()) tested = Median(own);
    std::vector<std::string> ratioTexts;
    std::vector<std::string> referenceVerdicts;
    for (const std::string& reference : row.references) {
      std::vector<double> ratios;
      const auto byFigure = values_.find(row.figure);
      if (byFigure != values_.end() && byFigure->second.count(row.subject) != 0) {
        for (const auto& [run, value] : byFigure->second.at(row.subject)) {
          const std::optional<double> other = Value(row.figure, reference, run);
          // Runs that lack the reference, or where it is zero, give no ratio. Values 200 and 300
          // against 100 and 100 give 2 and 3, so the median tested is 2.5.
          if (other && *other != 0) ratios.push_back(value / *other);
        }
      }
      if (!tested && !ratios.empty() && reference == row.references.front()) {
        tested = Median(ratios);
      }
      ratioTexts.push_back(ratios.empty() ? "not measured" : Summary(ratios, "×"));
      std::string referenceVerdict;
      for (const FigureRow::ReferenceGoal& goal : row.referenceGoals) {
        if (goal.reference != reference) continue;
        referenceVerdict =
            goal.goal +
            (ratios.empty() ? ": —" : (goal.meets(Median(ratios)) ? ": met" : ": **not met**"));
      }
      // Added even when empty, so that the index used for printing matches the reference's.
      referenceVerdicts.push_back(referenceVerdict);
    }
    if (!row.goal.empty()) {
      // A row with a goal must also set its test, since calling an empty std::function throws.
      verdict = row.goal + (tested ? (row.meets(*tested) ? ": met" : ": **not met**") : ": —");
    }
    out << "| " << row.figure << " | " << row.subject << " | " << Summary(own) << " |  | "
        << verdict << " |\n";
    for (std::size_t i = 0; i < row.references.size(); ++i) {
      out << "|  | " << row.references[i] << " | " << Summary(runsOf(row.references[i])) << " | "
          << ratioTexts[i] << " | " << referenceVerdicts[i] << " |\n";
    }
  }
}

}  // namespace bench
