#include "diff/Align.h"

#include "diff/ValueEncoding.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

bool Same(const Sibling& a, const Sibling& b)
{
    return a.key == b.key && a.digest == b.digest;
}

// One step of an edit script over the middle of both lists.
struct Step {
    enum Kind : uint8_t { EQUAL, DELETE, INSERT };
    Kind kind;
    uint32_t old;
    uint32_t now;
};

// Myers' greedy diff with its trace kept for the way back; false when it needs more than
// maxEdits steps.
bool Myers(const std::vector<Sibling>& a, uint32_t a0, uint32_t n, const std::vector<Sibling>& b, uint32_t b0,
           uint32_t m, uint32_t maxEdits, std::vector<Step>& script)
{
    const int max = static_cast<int>(std::min<uint64_t>(uint64_t(n) + m, maxEdits));
    const int offset = max + 1;
    std::vector<int> v(2 * static_cast<size_t>(max) + 3, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= max && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                x = v[offset + k + 1];
            else
                x = v[offset + k - 1] + 1;
            int y = x - k;
            while (x < static_cast<int>(n) && y < static_cast<int>(m) && Same(a[a0 + x], b[b0 + y])) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= static_cast<int>(n) && y >= static_cast<int>(m)) {
                found = d;
                break;
            }
        }
    }
    if (found < 0)
        return false;
    // The way back, from the end: each d's snapshot holds v as it was before step d.
    std::vector<Step> back;
    int x = static_cast<int>(n), y = static_cast<int>(m);
    for (int d = found; d > 0; --d) {
        const std::vector<int>& prev = trace[static_cast<size_t>(d)];  // v before step d, k in -d..d
        auto at = [&](int k) { return prev[static_cast<size_t>(k + d)]; };
        const int k = x - y;
        int prevK;
        if (k == -d || (k != d && at(k - 1) < at(k + 1)))
            prevK = k + 1;
        else
            prevK = k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            back.push_back({Step::EQUAL, a0 + uint32_t(x), b0 + uint32_t(y)});
        }
        if (x == prevX)
            back.push_back({Step::INSERT, 0, b0 + uint32_t(--y)});
        else
            back.push_back({Step::DELETE, a0 + uint32_t(--x), 0});
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        back.push_back({Step::EQUAL, a0 + uint32_t(x), b0 + uint32_t(y)});
    }
    script.assign(back.rbegin(), back.rend());
    return true;
}

// The edit script of a level's middle and the pairs found over it, pass by pass.
struct Pairing {
    static constexpr uint32_t NONE = UINT32_MAX;
    const std::vector<Sibling>& old;
    const std::vector<Sibling>& now;
    std::vector<Step> script;
    std::vector<uint32_t> gap;       // the equal pairs before each step: the gap it stands in
    std::vector<uint32_t> partner;   // for a delete or an insert, its pair's step
    std::vector<bool> moved;         // an insert paired in another gap
    // By key: the inserts and the deletes of the script, each key's in order.
    std::unordered_map<uint64_t, std::vector<uint32_t>> inserts, deletes;
    // Set by the pass over moves past copies:
    std::vector<uint32_t> pairedAt;  // an equal step: the delete whose pair goes out there
    std::vector<bool> shifted;       // an insert whose pair went to an equal step
    std::vector<uint32_t> pairOld;   // an insert: the old item it pairs with instead

    Pairing(const std::vector<Sibling>& o, const std::vector<Sibling>& n, std::vector<Step> steps)
        : old(o), now(n), script(std::move(steps)), gap(script.size()), partner(script.size(), NONE),
          moved(script.size(), false), pairedAt(script.size(), NONE), shifted(script.size(), false),
          pairOld(script.size(), NONE)
    {
        uint32_t g = 0;
        for (size_t s = 0; s < script.size(); ++s) {
            if (script[s].kind == Step::EQUAL)
                ++g;
            gap[s] = g;
            if (script[s].kind == Step::INSERT)
                inserts[now[script[s].now].key].push_back(static_cast<uint32_t>(s));
            else if (script[s].kind == Step::DELETE)
                deletes[old[script[s].old].key].push_back(static_cast<uint32_t>(s));
        }
    }

    void Pair(uint32_t s, uint32_t t)
    {
        partner[s] = t;
        partner[t] = s;
        moved[t] = gap[t] != gap[s];
    }
};

// The edit script of the middle of both lists, from start to their ends; false when the lists
// are too far apart to align in bounded memory.
bool MiddleScript(const std::vector<Sibling>& old, const std::vector<Sibling>& now, uint32_t start, uint32_t endOld,
                  uint32_t endNew, std::vector<Step>& script)
{
    if (endOld == start || endNew == start) {
        for (uint32_t i = start; i < endOld; ++i)
            script.push_back({Step::DELETE, i, 0});
        for (uint32_t j = start; j < endNew; ++j)
            script.push_back({Step::INSERT, 0, j});
        return true;
    }
    return Myers(old, start, endOld - start, now, start, endNew - start, MAX_EDITS, script);
}

// The middle matched by position: the first against the first.
void PairByPosition(uint32_t start, uint32_t midOld, uint32_t midNew, Alignment& result)
{
    result.byPosition = true;
    for (uint32_t k = 0; k < std::max(midOld, midNew); ++k) {
        if (k < midOld && k < midNew)
            result.ops.push_back({AlignOp::PAIR, start + k, start + k});
        else if (k < midOld)
            result.ops.push_back({AlignOp::REMOVED, start + k, 0});
        else
            result.ops.push_back({AlignOp::ADDED, 0, start + k});
    }
}

// Several of one key on either side: the pairs that score highest first, each in its own gap
// before one in another, in order where they score as high.
void PairWeighed(Pairing& p, const PairScore& pairScore)
{
    if (!pairScore)
        return;
    for (const auto& [key, removed] : p.deletes) {
        auto found = p.inserts.find(key);
        if (found == p.inserts.end() || removed.size() * found->second.size() < 2 ||
            removed.size() * found->second.size() > MAX_WEIGHED_PAIRS)
            continue;
        const std::vector<uint32_t>& added = found->second;
        std::vector<uint64_t> alike(removed.size() * added.size());
        for (size_t i = 0; i < removed.size(); ++i)
            for (size_t j = 0; j < added.size(); ++j)
                alike[i * added.size() + j] = pairScore(p.script[removed[i]].old, p.script[added[j]].now);
        // clang 14 lets no lambda name a structured binding: a reference to it instead.
        const std::vector<uint32_t>& gone = removed;
        // A pair's score: in its own gap before one in another, then as alike as it is; a total
        // of pairs adds both (at most 8 pairs of 2^43 at most: no overflow).
        using Score = std::pair<uint64_t, uint64_t>;
        auto score = [&](size_t k) {
            return Score{p.gap[gone[k / added.size()]] == p.gap[added[k % added.size()]], alike[k]};
        };
        auto add = [](Score& total, const Score& one) {
            total.first += one.first;
            total.second += one.second;
        };
        std::vector<std::pair<uint32_t, uint32_t>> greedy;
        Score greedyTotal{0, 0};
        for (size_t left = std::min(removed.size(), added.size()); left > 0; --left) {
            size_t best = alike.size();
            for (size_t k = 0; k < alike.size(); ++k)
                if (p.partner[removed[k / added.size()]] == Pairing::NONE &&
                    p.partner[added[k % added.size()]] == Pairing::NONE && (best == alike.size() || score(k) > score(best)))
                    best = k;
            greedy.emplace_back(removed[best / added.size()], added[best % added.size()]);
            add(greedyTotal, score(best));
            p.Pair(removed[best / added.size()], added[best % added.size()]);
        }
        // As many on either side: paired in their order where that scores as high in all as the
        // pairs taken highest first (two groups of one material, both renumbered, are the first
        // and the second still, though one's length came near the other's).
        if (removed.size() == added.size()) {
            Score orderTotal{0, 0};
            for (size_t i = 0; i < removed.size(); ++i)
                add(orderTotal, score(i * added.size() + i));
            if (orderTotal >= greedyTotal) {
                for (const auto& [s, t] : greedy)
                    p.partner[s] = p.partner[t] = Pairing::NONE;
                for (size_t i = 0; i < removed.size(); ++i)
                    p.Pair(removed[i], added[i]);
            }
        }
    }
}

// By key: the same item elsewhere (or here, changed), the one in the same gap first.
void PairByKey(Pairing& p)
{
    for (size_t s = 0; s < p.script.size(); ++s) {
        if (p.script[s].kind != Step::DELETE || p.partner[s] != Pairing::NONE)
            continue;
        auto found = p.inserts.find(p.old[p.script[s].old].key);
        if (found == p.inserts.end())
            continue;
        uint32_t pick = Pairing::NONE;
        for (uint32_t t : found->second)
            if (p.partner[t] == Pairing::NONE && (pick == Pairing::NONE || (p.gap[t] == p.gap[s] && p.gap[pick] != p.gap[s])))
                pick = t;
        if (pick != Pairing::NONE)
            p.Pair(static_cast<uint32_t>(s), pick);
    }
}

// Left unpaired by key, one of the same id that holds the most alike, wherever it stands: a
// renamed material with its colours, a renamed object with its geometry. The pairs that score
// highest go first, in order where they score as high.
void PairByContent(Pairing& p, const ContentScore& contentScore)
{
    if (!contentScore)
        return;
    std::unordered_map<uint16_t, std::vector<uint32_t>> removed, added;
    for (size_t s = 0; s < p.script.size(); ++s) {
        if (p.partner[s] != Pairing::NONE)
            continue;
        if (p.script[s].kind == Step::DELETE && p.old[p.script[s].old].chunk) {
            std::vector<uint32_t>& list = removed[p.old[p.script[s].old].id];
            if (list.size() < MAX_CONTENT_CANDIDATES)
                list.push_back(static_cast<uint32_t>(s));
        } else if (p.script[s].kind == Step::INSERT && p.now[p.script[s].now].chunk) {
            std::vector<uint32_t>& list = added[p.now[p.script[s].now].id];
            if (list.size() < MAX_CONTENT_CANDIDATES)
                list.push_back(static_cast<uint32_t>(s));
        }
    }
    struct Candidate {
        uint64_t score;
        uint32_t removed;
        uint32_t added;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, gone] : removed) {
        auto found = added.find(id);
        if (found == added.end())
            continue;
        candidates.clear();
        for (uint32_t s : gone)
            for (uint32_t t : found->second)
                if (const uint64_t score = contentScore(p.script[s].old, p.script[t].now))
                    candidates.push_back({score, s, t});
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        for (const Candidate& c : candidates)
            if (p.partner[c.removed] == Pairing::NONE && p.partner[c.added] == Pairing::NONE)
                p.Pair(c.removed, c.added);
    }
}

// In the same place, a chunk of the same id under another name: renamed.
void PairRenamed(Pairing& p)
{
    const size_t steps = p.script.size();
    for (size_t s = 0; s < steps;) {
        size_t e = s;
        while (e < steps && p.gap[e] == p.gap[s])
            ++e;
        for (size_t i = s; i < e; ++i) {
            if (p.script[i].kind != Step::DELETE || p.partner[i] != Pairing::NONE || !p.old[p.script[i].old].chunk)
                continue;
            for (size_t j = s; j < e; ++j)
                if (p.script[j].kind == Step::INSERT && p.partner[j] == Pairing::NONE && p.now[p.script[j].now].chunk &&
                    p.now[p.script[j].now].id == p.old[p.script[i].old].id) {
                    p.partner[i] = static_cast<uint32_t>(j);
                    p.partner[j] = static_cast<uint32_t>(i);
                    break;
                }
        }
        s = e;
    }
}

// In the same place, a colour or a percentage written in another encoding: the same value,
// perhaps, and compared as such. One of the same gamma first (of a 24-bit colour and its
// gamma-corrected twin, the float colour that came instead stands for the first).
void PairReencoded(Pairing& p)
{
    const size_t steps = p.script.size();
    for (size_t s = 0; s < steps;) {
        size_t e = s;
        while (e < steps && p.gap[e] == p.gap[s])
            ++e;
        for (const int affinity : {2, 1})
            for (size_t i = s; i < e; ++i) {
                if (p.script[i].kind != Step::DELETE || p.partner[i] != Pairing::NONE || !p.old[p.script[i].old].chunk)
                    continue;
                for (size_t j = s; j < e; ++j)
                    if (p.script[j].kind == Step::INSERT && p.partner[j] == Pairing::NONE && p.now[p.script[j].now].chunk &&
                        EncodingAffinity(p.old[p.script[i].old].id, p.now[p.script[j].now].id) == affinity) {
                        p.partner[i] = static_cast<uint32_t>(j);
                        p.partner[j] = static_cast<uint32_t>(i);
                        break;
                    }
            }
        s = e;
    }
    // What is left, elsewhere among the siblings: moved as well (a writer that puts a map's
    // strength after its file name).
    for (const int affinity : {2, 1})
        for (size_t i = 0; i < steps; ++i) {
            if (p.script[i].kind != Step::DELETE || p.partner[i] != Pairing::NONE || !p.old[p.script[i].old].chunk)
                continue;
            for (size_t j = 0; j < steps; ++j)
                if (p.script[j].kind == Step::INSERT && p.partner[j] == Pairing::NONE && p.now[p.script[j].now].chunk &&
                    EncodingAffinity(p.old[p.script[i].old].id, p.now[p.script[j].now].id) == affinity) {
                    p.Pair(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
                    break;
                }
        }
}

// The moves that cross the equal pairs as shifted: whether each still stands in another place.
void WeighMovesAgain(Pairing& p, const std::vector<uint32_t>& equalOld, const std::vector<uint32_t>& equalNew)
{
    std::vector<uint32_t> olds, news;
    for (size_t e = 0; e < p.script.size(); ++e)
        if (p.script[e].kind == Step::EQUAL) {
            olds.push_back(equalOld[e]);
            news.push_back(equalNew[e]);
        }
    std::sort(olds.begin(), olds.end());
    std::sort(news.begin(), news.end());
    for (size_t t = 0; t < p.script.size(); ++t)
        if (p.script[t].kind == Step::INSERT && p.partner[t] != Pairing::NONE && p.moved[t]) {
            const uint32_t o = p.pairOld[t] != Pairing::NONE ? p.pairOld[t] : p.script[p.partner[t]].old;
            p.moved[t] = std::lower_bound(olds.begin(), olds.end(), o) - olds.begin() !=
                         std::lower_bound(news.begin(), news.end(), p.script[t].now) - news.begin();
        }
}

// A move past identical siblings only looks like one: where the equal pairs between the two
// places hold copies of the moved item, each of them pairs with its neighbour instead and the
// item stays where it was (of two empty materials, the first emptied by a repair). The pair
// compares the same, being with a copy, and goes out in the order of the new list: at the
// first of those equal steps, or at the insert where that comes first. Those equal pairs
// shifted, the other pairs are weighed again: one that the shifted pairs no longer cross
// stays where it was too.
void UndoMovesPastCopies(Pairing& p)
{
    const size_t steps = p.script.size();
    std::vector<bool> taken(steps, false);                   // an equal step shifted already
    std::vector<uint32_t> equalOld(steps), equalNew(steps);  // an equal step's pair, as shifted
    for (size_t e = 0; e < steps; ++e) {
        equalOld[e] = p.script[e].old;
        equalNew[e] = p.script[e].now;
    }
    bool anyShifted = false;
    std::vector<size_t> between;
    for (size_t t = 0; t < steps; ++t) {
        if (p.script[t].kind != Step::INSERT || p.partner[t] == Pairing::NONE || !p.moved[t])
            continue;
        const size_t d = p.partner[t];
        between.clear();
        bool copies = true;
        for (size_t e = std::min(d, t) + 1; e < std::max(d, t) && copies; ++e)
            if (p.script[e].kind == Step::EQUAL) {
                copies = !taken[e] && (d < t ? Same(p.now[p.script[e].now], p.now[p.script[t].now])
                                             : Same(p.old[p.script[e].old], p.old[p.script[d].old]));
                between.push_back(e);
            }
        if (!copies || between.empty())
            continue;
        p.moved[t] = false;
        anyShifted = true;
        for (size_t k = 0; k < between.size(); ++k) {
            taken[between[k]] = true;
            if (d < t)
                equalNew[between[k]] = k + 1 < between.size() ? p.script[between[k + 1]].now : p.script[t].now;
            else
                equalOld[between[k]] = k + 1 < between.size() ? p.script[between[k + 1]].old : p.script[d].old;
        }
        if (d < t) {
            p.pairedAt[between[0]] = static_cast<uint32_t>(d);
            p.shifted[t] = true;
        } else {
            p.pairOld[t] = p.script[between[0]].old;
        }
    }
    if (anyShifted)
        WeighMovesAgain(p, equalOld, equalNew);
}

// The operations, in the order of the new list.
void Emit(const Pairing& p, Alignment& result)
{
    for (size_t s = 0; s < p.script.size(); ++s) {
        const Step& step = p.script[s];
        if (step.kind == Step::EQUAL && p.pairedAt[s] != Pairing::NONE)
            result.ops.push_back({AlignOp::PAIR, p.script[p.pairedAt[s]].old, step.now});
        else if (step.kind == Step::DELETE && p.partner[s] == Pairing::NONE)
            result.ops.push_back({AlignOp::REMOVED, step.old, 0});
        else if (step.kind == Step::INSERT && p.partner[s] == Pairing::NONE)
            result.ops.push_back({AlignOp::ADDED, 0, step.now});
        else if (step.kind == Step::INSERT && !p.shifted[s])
            result.ops.push_back({p.moved[s] ? AlignOp::MOVED : AlignOp::PAIR,
                                  p.pairOld[s] != Pairing::NONE ? p.pairOld[s] : p.script[p.partner[s]].old, step.now});
    }
}

} // namespace

Alignment Align(const std::vector<Sibling>& old, const std::vector<Sibling>& now, const PairScore& pairScore,
                const ContentScore& contentScore)
{
    Alignment result;
    uint32_t start = 0;
    const uint32_t n = static_cast<uint32_t>(old.size()), m = static_cast<uint32_t>(now.size());
    while (start < n && start < m && Same(old[start], now[start]))
        ++start;
    uint32_t endOld = n, endNew = m;
    while (endOld > start && endNew > start && Same(old[endOld - 1], now[endNew - 1])) {
        --endOld;
        --endNew;
    }
    if (endOld == start && endNew == start)
        return result;
    std::vector<Step> script;
    if (!MiddleScript(old, now, start, endOld, endNew, script)) {
        PairByPosition(start, endOld - start, endNew - start, result);
        return result;
    }
    Pairing pairing(old, now, std::move(script));
    PairWeighed(pairing, pairScore);
    PairByKey(pairing);
    PairByContent(pairing, contentScore);
    PairRenamed(pairing);
    PairReencoded(pairing);
    UndoMovesPastCopies(pairing);
    Emit(pairing, result);
    return result;
}
