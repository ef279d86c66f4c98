// The figures every benchmark prints: the median of its samples with their
// minimum and maximum (a wide range says the machine was busy), and for a
// comparison, the ratio taken pair by pair over alternated runs, so a
// machine whose speed drifts during the run still compares like with like.
// A line starting with "razão" is also collected by bench/run into its
// closing table.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zelvo::bench {

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
  std::size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return {median, samples.front(), samples.back(), n};
}

// Ratios a[i] / b[i] of alternated pairs.
inline std::vector<double> PairRatios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return ratios;
}

// One row of the closing table: "razão<TAB>name<TAB>median<TAB>min<TAB>max<TAB>target".
inline void PrintRatio(const std::string& name, const Spread& spread, const std::string& target) {
  std::printf("razão\t%s\t%.3f\t%.3f\t%.3f\t%s\n", name.c_str(), spread.median, spread.min, spread.max,
              target.c_str());
}

}  // namespace zelvo::bench
