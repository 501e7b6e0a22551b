#include "diff/Align.h"

#include <algorithm>
#include <unordered_map>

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

} // namespace

Alignment Align(const std::vector<Sibling>& old, const std::vector<Sibling>& now, const Likeness& likeness)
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
    const uint32_t midOld = endOld - start, midNew = endNew - start;
    if (midOld == 0 && midNew == 0)
        return result;

    std::vector<Step> script;
    if (midOld == 0 || midNew == 0) {
        for (uint32_t i = start; i < endOld; ++i)
            script.push_back({Step::DELETE, i, 0});
        for (uint32_t j = start; j < endNew; ++j)
            script.push_back({Step::INSERT, 0, j});
    } else if (!Myers(old, start, midOld, now, start, midNew, MAX_EDITS, script)) {
        // Too far apart to align in bounded memory: pair them in order.
        result.byPosition = true;
        for (uint32_t k = 0; k < std::max(midOld, midNew); ++k) {
            if (k < midOld && k < midNew)
                result.ops.push_back({AlignOp::PAIR, start + k, start + k});
            else if (k < midOld)
                result.ops.push_back({AlignOp::REMOVED, start + k, 0});
            else
                result.ops.push_back({AlignOp::ADDED, 0, start + k});
        }
        return result;
    }

    // The gap each unmatched item stands in: the equal pairs before it.
    const size_t steps = script.size();
    std::vector<uint32_t> gap(steps);
    uint32_t g = 0;
    for (size_t s = 0; s < steps; ++s) {
        if (script[s].kind == Step::EQUAL)
            ++g;
        gap[s] = g;
    }
    constexpr uint32_t NONE = UINT32_MAX;
    std::vector<uint32_t> partner(steps, NONE);  // for a delete or an insert, its pair's step
    std::vector<bool> moved(steps, false);
    // By key: the same item elsewhere (or here, changed), the one in the same gap first.
    std::unordered_map<uint64_t, std::vector<uint32_t>> inserts, deletes;
    for (size_t s = 0; s < steps; ++s) {
        if (script[s].kind == Step::INSERT)
            inserts[now[script[s].now].key].push_back(static_cast<uint32_t>(s));
        else if (script[s].kind == Step::DELETE)
            deletes[old[script[s].old].key].push_back(static_cast<uint32_t>(s));
    }
    auto pair = [&](uint32_t s, uint32_t t) {
        partner[s] = t;
        partner[t] = s;
        moved[t] = gap[t] != gap[s];
    };
    // Several of one key on either side: the pairs most alike first, each in its own gap before
    // one in another, in order where they are as alike.
    for (const auto& [key, removed] : deletes) {
        auto found = inserts.find(key);
        if (!likeness || found == inserts.end() || removed.size() * found->second.size() < 2 ||
            removed.size() * found->second.size() > MAX_WEIGHED_PAIRS)
            continue;
        const std::vector<uint32_t>& added = found->second;
        std::vector<uint64_t> alike(removed.size() * added.size());
        for (size_t i = 0; i < removed.size(); ++i)
            for (size_t j = 0; j < added.size(); ++j)
                alike[i * added.size() + j] = likeness(script[removed[i]].old, script[added[j]].now);
        // clang 14 lets no lambda name a structured binding: a reference to it instead.
        const std::vector<uint32_t>& gone = removed;
        // A pair's score: in its own gap before one in another, then as alike as it is; a total
        // of pairs adds both (at most 8 pairs of 2^43 at most: no overflow).
        using Score = std::pair<uint64_t, uint64_t>;
        auto score = [&](size_t k) {
            return Score{gap[gone[k / added.size()]] == gap[added[k % added.size()]], alike[k]};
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
                if (partner[removed[k / added.size()]] == NONE && partner[added[k % added.size()]] == NONE &&
                    (best == alike.size() || score(k) > score(best)))
                    best = k;
            greedy.emplace_back(removed[best / added.size()], added[best % added.size()]);
            add(greedyTotal, score(best));
            pair(removed[best / added.size()], added[best % added.size()]);
        }
        // As many on either side: paired in their order where that is as alike in all as the
        // pairs taken most alike first (two groups of one material, both renumbered, are the
        // first and the second still, though one's length came near the other's).
        if (removed.size() == added.size()) {
            Score orderTotal{0, 0};
            for (size_t i = 0; i < removed.size(); ++i)
                add(orderTotal, score(i * added.size() + i));
            if (orderTotal >= greedyTotal) {
                for (const auto& [s, t] : greedy)
                    partner[s] = partner[t] = NONE;
                for (size_t i = 0; i < removed.size(); ++i)
                    pair(removed[i], added[i]);
            }
        }
    }
    for (size_t s = 0; s < steps; ++s) {
        if (script[s].kind != Step::DELETE || partner[s] != NONE)
            continue;
        auto found = inserts.find(old[script[s].old].key);
        if (found == inserts.end())
            continue;
        std::vector<uint32_t>& list = found->second;
        uint32_t pick = NONE;
        for (uint32_t t : list)
            if (partner[t] == NONE && (pick == NONE || (gap[t] == gap[s] && gap[pick] != gap[s])))
                pick = t;
        if (pick == NONE)
            continue;
        pair(static_cast<uint32_t>(s), pick);
    }
    // In the same place, a chunk of the same id under another name: renamed.
    for (size_t s = 0; s < steps;) {
        size_t e = s;
        while (e < steps && gap[e] == gap[s])
            ++e;
        for (size_t i = s; i < e; ++i) {
            if (script[i].kind != Step::DELETE || partner[i] != NONE || !old[script[i].old].chunk)
                continue;
            for (size_t j = s; j < e; ++j)
                if (script[j].kind == Step::INSERT && partner[j] == NONE && now[script[j].now].chunk &&
                    now[script[j].now].id == old[script[i].old].id) {
                    partner[i] = static_cast<uint32_t>(j);
                    partner[j] = static_cast<uint32_t>(i);
                    break;
                }
        }
        s = e;
    }
    // A move past identical siblings only looks like one: where the equal pairs between the two
    // places hold copies of the moved item, each of them pairs with its neighbour instead and the
    // item stays where it was (of two empty materials, the first emptied by a repair). The pair
    // compares the same, being with a copy, and goes out in the order of the new list: at the
    // first of those equal steps, or at the insert where that comes first. Those equal pairs
    // shifted, the other pairs are weighed again: one that the shifted pairs no longer cross
    // stays where it was too.
    std::vector<uint32_t> pairedAt(steps, NONE);  // an equal step: the delete whose pair goes out there
    std::vector<bool> shifted(steps, false);      // an insert whose pair went to an equal step
    std::vector<uint32_t> pairOld(steps, NONE);   // an insert: the old item it pairs with instead
    std::vector<bool> taken(steps, false);        // an equal step shifted already
    std::vector<uint32_t> equalOld(steps), equalNew(steps);  // an equal step's pair, as shifted
    for (size_t e = 0; e < steps; ++e) {
        equalOld[e] = script[e].old;
        equalNew[e] = script[e].now;
    }
    std::vector<size_t> between;
    for (size_t t = 0; t < steps; ++t) {
        if (script[t].kind != Step::INSERT || partner[t] == NONE || !moved[t])
            continue;
        const size_t d = partner[t];
        between.clear();
        bool copies = true;
        for (size_t e = std::min(d, t) + 1; e < std::max(d, t) && copies; ++e)
            if (script[e].kind == Step::EQUAL) {
                copies = !taken[e] && (d < t ? Same(now[script[e].now], now[script[t].now])
                                             : Same(old[script[e].old], old[script[d].old]));
                between.push_back(e);
            }
        if (!copies || between.empty())
            continue;
        moved[t] = false;
        for (size_t k = 0; k < between.size(); ++k) {
            taken[between[k]] = true;
            if (d < t)
                equalNew[between[k]] = k + 1 < between.size() ? script[between[k + 1]].now : script[t].now;
            else
                equalOld[between[k]] = k + 1 < between.size() ? script[between[k + 1]].old : script[d].old;
        }
        if (d < t) {
            pairedAt[between[0]] = static_cast<uint32_t>(d);
            shifted[t] = true;
        } else {
            pairOld[t] = script[between[0]].old;
        }
    }
    if (std::find(taken.begin(), taken.end(), true) != taken.end()) {
        std::vector<uint32_t> olds, news;
        for (size_t e = 0; e < steps; ++e)
            if (script[e].kind == Step::EQUAL) {
                olds.push_back(equalOld[e]);
                news.push_back(equalNew[e]);
            }
        std::sort(olds.begin(), olds.end());
        std::sort(news.begin(), news.end());
        for (size_t t = 0; t < steps; ++t)
            if (script[t].kind == Step::INSERT && partner[t] != NONE && moved[t]) {
                const uint32_t o = pairOld[t] != NONE ? pairOld[t] : script[partner[t]].old;
                moved[t] = std::lower_bound(olds.begin(), olds.end(), o) - olds.begin() !=
                           std::lower_bound(news.begin(), news.end(), script[t].now) - news.begin();
            }
    }
    for (size_t s = 0; s < steps; ++s) {
        const Step& step = script[s];
        if (step.kind == Step::EQUAL && pairedAt[s] != NONE)
            result.ops.push_back({AlignOp::PAIR, script[pairedAt[s]].old, step.now});
        else if (step.kind == Step::DELETE && partner[s] == NONE)
            result.ops.push_back({AlignOp::REMOVED, step.old, 0});
        else if (step.kind == Step::INSERT && partner[s] == NONE)
            result.ops.push_back({AlignOp::ADDED, 0, step.now});
        else if (step.kind == Step::INSERT && !shifted[s])
            result.ops.push_back({moved[s] ? AlignOp::MOVED : AlignOp::PAIR,
                                  pairOld[s] != NONE ? pairOld[s] : script[partner[s]].old, step.now});
    }
    return result;
}
