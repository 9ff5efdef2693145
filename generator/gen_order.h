#pragma once
// A category's play order: sequential, shuffled, or drawn by priority.
#include "generator/gen_model.h"

// Tracks2 for C: "Random" and "Random (fast)" shuffle (by priority when the category uses
// priorities), every other insert type keeps the loaded order.
void PrepareOrder(TCategory2 *C);
void ShuffleOrder(TCategory2 *C);
// 4 draws a track, weighted by priority; "Random" moves a draw that puts a track above
// 1.25 times its share of the priorities to one of the tracks below 1.1 times theirs.
void PriorityOrder(TCategory2 *C);
// The same draws with the tracks below their share found by a walk over the category.
void PriorityOrderPlain(TCategory2 *C);
// The track whose priority interval holds AX in the cumulative sums AC (AC[i] = sum of
// the priorities before track i).
int FindCumulativeIndex(const std::vector<int64_t> &AC, int AHi, int64_t AX);

// FindCumulativeIndex over the whole of fixed sums, with the same answer for every AX: the
// values its first ALevels halvings look at (all by default) are kept in the order of the
// halvings, each node's children after it, so a search fetches its next steps ahead.
class TCumulativeSearch
{
public:
    explicit TCumulativeSearch(const std::vector<int64_t> &AC, int ALevels = 32);
    int Find(int64_t AX) const;

private:
    void Fill(size_t K, int ALo, int AHi, int ALevel);

    const std::vector<int64_t> &FC;
    std::vector<int64_t> FTop; // node K's children: 2K+1 below, 2K+2 above
    int FLevels;
};
