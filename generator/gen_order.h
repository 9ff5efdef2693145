#pragma once
// A category's play order: sequential, shuffled, or drawn by priority.
#include "generator/gen_model.h"

// Tracks2 for C: "Random" and "Random (fast)" shuffle (by priority when the category uses
// priorities), every other insert type keeps the loaded order.
void PrepareOrder(TCategory2 *C);
void ShuffleOrder(TCategory2 *C);
void PriorityOrder(TCategory2 *C);
// The track whose priority interval holds AX in the cumulative sums AC (AC[i] = sum of
// the priorities before track i).
int FindCumulativeIndex(const std::vector<int64_t> &AC, int AHi, int64_t AX);
